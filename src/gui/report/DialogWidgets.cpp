/*
 * Helpers for the report's pick dialogs. Each list row or combo item keeps a 64-bit tag as
 * qlonglong data, under Qt::UserRole for list rows; rows are then found, selected or read back by
 * that tag. Adding to a combo box keeps the current choice and emits no change. closeWithOk shows
 * the refusal OkRefusal gives, or runs the store callback and closes with mrOK. ListFilling holds
 * a list's repaints while it is filled and filters it when it goes out of scope.
 */
#include "gui/report/DialogWidgets.h"

#include "core/platform/Services.h"
#include "gui/platform/ListSearchBox.h"
#include "gui/platform/StringConversion.h"

#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QSignalBlocker>

using qtplatform::toQString;
using qtplatform::toStdString;

void addItem(QListWidget* list, const TPickItem& item)
{
    auto* row = new QListWidgetItem(toQString(item.Text), list);
    row->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(item.Tag));
    row->setSizeHint(QSize(0, kPickItemHeight));
    if (item.StruckOut) {
        QFont font = list->font();
        font.setStrikeOut(true);
        row->setFont(font);
    }
}

void addItem(QComboBox* combo, const TPickItem& item)
{
    addComboItem(combo, toQString(item.Text), QVariant::fromValue<qlonglong>(item.Tag));
}

void addComboItem(QComboBox* combo, const QString& text, const QVariant& data)
{
    const int chosen = combo->currentIndex();
    const QSignalBlocker quiet(combo);
    combo->addItem(text, data);
    combo->setCurrentIndex(chosen); // the first item added is chosen by the combo box itself
}

void addRowView(QListWidget* list, std::int64_t tag, QWidget* view, int height)
{
    auto* item = new QListWidgetItem(list);
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(tag));
    item->setSizeHint(QSize(0, height));
    list->setItemWidget(item, view);
}

QWidget* rowView(const QListWidget* list, std::int64_t tag)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toLongLong() == tag)
            return list->itemWidget(list->item(i));
    }
    return nullptr;
}

void selectTag(QListWidget* list, std::int64_t tag)
{
    // The loop does not stop at a match, so with a duplicated tag the last matching row becomes
    // current; with no match the current row stays as it was.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toLongLong() == tag)
            list->setCurrentRow(i);
    }
}

std::optional<std::int64_t> selectedTag(const QListWidget* list)
{
    const auto selected = list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // Only the first selected item counts.
    return selected.front()->data(Qt::UserRole).toLongLong();
}

int lastIndexOfTag(const QComboBox* combo, std::int64_t tag)
{
    // Searched from the end, so a duplicated tag gives its last index; -1 when no item has the
    // tag.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemData(i).toLongLong() == tag)
            return i;
    return -1;
}

void closeWithOk(QDialog* dialog, TPickDialog kind, bool choiceMade, const std::function<void()>& store)
{
    if (const auto refusal = OkRefusal(kind, choiceMade)) {
        platform::prompts().showMessage(*refusal);
        return;
    }
    if (store)
        store();
    dialog->done(platform::mrOK);
}

ListFilling::ListFilling(QListWidget* list, QString searchText)
    : m_list(list), m_searchText(std::move(searchText))
{
    m_list->setUpdatesEnabled(false);
}

ListFilling::~ListFilling()
{
    m_list->setUpdatesEnabled(true);
    // The filter runs once after the filling, so every row added in between is filtered by the
    // search text.
    qtplatform::filterList(m_list, m_searchText);
}
