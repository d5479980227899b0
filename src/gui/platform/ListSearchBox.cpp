#include "gui/platform/ListSearchBox.h"

#include <QLineEdit>
#include <QListWidget>

namespace qtplatform {

void connectSearchBox(QLineEdit* box, QListWidget* list)
{
    QObject::connect(box, &QLineEdit::textChanged, list,
                     [list](const QString& text) { filterList(list, text); });
}

void filterList(QListWidget* list, const QString& filter)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setHidden(!item->text().contains(filter, Qt::CaseInsensitive));
    }
}

} // namespace qtplatform
