#pragma once
// A row of the report editor's group list: the group's name on the left, its kind's name on the right
// and a button that opens the group, over a background that turns yellow-green once the group is ready.
// The row carries the group's id (dgs_id) as its tag.
#include <QWidget>
#include <cstdint>

class QFrame;
class QLabel;
class QToolButton;

class TGroupView : public QWidget {
    Q_OBJECT
public:
    // phone: the kind's label is 150 wide on a phone and 200 on a tablet.
    TGroupView(std::int64_t tag, bool phone, QWidget* parent = nullptr);

    std::int64_t Tag() const { return m_tag; }
    // The group's dgs_state; 1 (ready) fills the row yellow-green (FF9ACD32), anything else white.
    std::int64_t Status() const { return fStatus; }
    void setStatus(std::int64_t value);

    QFrame* rec = nullptr;
    QLabel* lbGroupName = nullptr;
    QLabel* lbGroupKind = nullptr;
    QToolButton* btnOpenGroup = nullptr;

signals:
    void openClicked(std::int64_t tag);

private:
    std::int64_t m_tag;
    std::int64_t fStatus = 0;
};
