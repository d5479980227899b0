#pragma once
// A row of the report editor's appointment list: the description on the left, then the date and the
// person on the right. The row carries the appointment's id (vas_id) as its tag; presses go through
// its parts to the list, which selects the row.
#include <QWidget>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TAppointmentView : public QWidget {
    Q_OBJECT
public:
    // phone: the person is 100 wide on a phone and 150 on a tablet.
    TAppointmentView(std::int64_t tag, bool phone, QWidget* parent = nullptr);

    std::int64_t Tag() const { return m_tag; }
    // Shows the person from the start: a name too long for its field is cut on the right.
    void SetPerson(const QString& person);

    QLineEdit* edtPerson = nullptr;
    QLabel* lblDate = nullptr;
    QPlainTextEdit* memDescription = nullptr;

private:
    std::int64_t m_tag;
};
