#pragma once
// The begin and end of a list's update: while the guard lives the list does not repaint; when it ends,
// also after a failure half-way through the rebuilding, the list paints again.
#include <QWidget>

namespace qtplatform {

class ListUpdate {
public:
    explicit ListUpdate(QWidget* list) : m_list(list) { m_list->setUpdatesEnabled(false); }
    ~ListUpdate() { m_list->setUpdatesEnabled(true); }
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

private:
    QWidget* m_list;
};

} // namespace qtplatform
