#pragma once
// The lists, combo boxes and text fields of the report's dialogs and of the report editor's lists: items
// carry their id (tag) or name in the user-data role, items are 48 pixels high, filling a combo box chooses
// nothing by itself.
#include "core/screens/DialogRules.h"
#include "core/screens/PickItems.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QDialog;
class QListWidget;
class QWidget;

constexpr int kPickItemHeight = 48;

// Appends an item with the pick item's text and tag; a struck-out item is shown struck through.
void addItem(QListWidget* list, const TPickItem& item);
void addItem(QComboBox* combo, const TPickItem& item);
// Appends an item with a text and data, keeping the current choice (none stays none).
void addComboItem(QComboBox* combo, const QString& text, const QVariant& data);

// Appends a row shown by a view widget (a row of the report editor's lists), carrying the record id.
void addRowView(QListWidget* list, std::int64_t tag, QWidget* view, int height);
// The view of the first row with the tag; null when no row has it.
QWidget* rowView(const QListWidget* list, std::int64_t tag);
// Makes the row with the tag the current row.
void selectTag(QListWidget* list, std::int64_t tag);
// The tag of the list's selected item; nothing while none is selected.
std::optional<std::int64_t> selectedTag(const QListWidget* list);
// The index of the last combo item with the tag; -1 when none has it.
int lastIndexOfTag(const QComboBox* combo, std::int64_t tag);

// OK of a dialog whose OK needs a choice: closes it with modal result 1 when the choice is made, else
// shows the dialog's message and leaves it open. A dialog that stores what it shows runs store first:
// when that raises, the dialog stays open with everything in it, and the error passes on.
void closeWithOk(QDialog* dialog, TPickDialog kind, bool choiceMade, const std::function<void()>& store = {});

// While it lives the list does not repaint; when it ends, the list repaints and its search text is applied
// to the items, also when filling failed halfway.
class ListFilling {
public:
    ListFilling(QListWidget* list, QString searchText);
    ~ListFilling();
    ListFilling(const ListFilling&) = delete;
    ListFilling& operator=(const ListFilling&) = delete;

private:
    QListWidget* m_list;
    QString m_searchText;
};
