#include "gui/platform/ListSearchBox.h"

#include <QItemSelectionModel>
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
        const bool hide = !item->text().contains(filter, Qt::CaseInsensitive);
        item->setHidden(hide);
        if (hide && item->isSelected())
            item->setSelected(false);
    }
    // Nor does the current item stay on a hidden one, where the arrow keys would start from it.
    if (const QListWidgetItem* current = list->currentItem(); current && current->isHidden())
        list->selectionModel()->clearCurrentIndex();
}

} // namespace qtplatform
