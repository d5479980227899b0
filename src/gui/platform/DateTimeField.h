#pragma once
// A date or time field that can be empty. While empty it shows no text but keeps a value, which is
// where the calendar or the arrows start once the user picks: any pick, step or typed digit makes it
// filled again (typed digits fill it from its first section on). The program sets a value with setValue
// and empties the field with markEmpty. A time field holds hours and minutes only, as it shows them.
// The field holds a wall time without zone (in UTC), so that every time exists on every day; the wheel
// turns it only while it has the focus (takeWheelOnlyWithFocus).
#include "core/platform/DateTime.h"

#include <QDateTimeEdit>

namespace qtplatform {

class DateTimeField : public QDateTimeEdit {
    Q_OBJECT
public:
    enum class Kind { Date, Time };
    explicit DateTimeField(QWidget* parent = nullptr, Kind kind = Kind::Date);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    bool isEmpty() const { return m_empty; }
    // Sets the value and fills the field.
    void setValue(const QDateTime& value);
    // Keeps the value and shows no text.
    void markEmpty();

protected:
    QString textFromDateTime(const QDateTime& value) const override;
    void stepBy(int steps) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setEmpty(bool empty);

    Kind m_kind = Kind::Date;
    bool m_empty = false;
    bool m_calendarConnected = false;
};

// The program's date-time values as Qt's and back (to the millisecond). The program's values are wall times
// without zone; Qt's are made in UTC, where every wall time exists.
QDateTime toQDateTime(const platform::DateTime& value);
platform::DateTime fromQDateTime(const QDateTime& value);

} // namespace qtplatform
