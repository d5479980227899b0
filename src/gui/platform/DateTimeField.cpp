#include "gui/platform/DateTimeField.h"

#include "gui/platform/WheelOnlyWithFocus.h"

#include <QCalendarWidget>
#include <QKeyEvent>

namespace qtplatform {

namespace {

// The part of a value that a field of the kind shows, as a wall time without zone: a time field holds no
// seconds, so that what is read back is the time shown.
QDateTime shownPart(DateTimeField::Kind kind, const QDateTime& value)
{
    const QTime t = value.time();
    return QDateTime(value.date(), kind == DateTimeField::Kind::Date ? t : QTime(t.hour(), t.minute()),
                     Qt::UTC);
}

} // namespace

DateTimeField::DateTimeField(QWidget* parent, Kind kind) : QDateTimeEdit(QDateTime::currentDateTime(), parent)
{
    takeWheelOnlyWithFocus(this);
    // Without a zone every time exists on every day, also on the days the clocks change: a typed time is
    // the time on the field's day, whatever day today is.
    setTimeSpec(Qt::UTC);
    setKind(kind);
}

void DateTimeField::setKind(Kind kind)
{
    m_kind = kind;
    if (kind == Kind::Date) {
        setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        setCalendarPopup(true);
        if (!m_calendarConnected) {
            // A day picked in the calendar fills the field, also the day it already holds.
            connect(calendarWidget(), &QCalendarWidget::clicked, this, [this] { setEmpty(false); });
            connect(calendarWidget(), &QCalendarWidget::activated, this, [this] { setEmpty(false); });
            m_calendarConnected = true;
        }
    } else {
        setDisplayFormat(QStringLiteral("HH:mm"));
        setCalendarPopup(false);
    }
    setDateTime(shownPart(kind, dateTime()));
}

void DateTimeField::setValue(const QDateTime& value)
{
    setDateTime(shownPart(m_kind, value));
    setEmpty(false);
}

void DateTimeField::markEmpty()
{
    setEmpty(true);
}

void DateTimeField::setEmpty(bool empty)
{
    if (m_empty == empty)
        return;
    m_empty = empty;
    setDisplayFormat(displayFormat()); // shows the text again
}

QString DateTimeField::textFromDateTime(const QDateTime& value) const
{
    return m_empty ? QString() : QDateTimeEdit::textFromDateTime(value);
}

void DateTimeField::stepBy(int steps)
{
    // The first step out of an empty field shows the value it keeps.
    if (m_empty) {
        setEmpty(false);
        return;
    }
    QDateTimeEdit::stepBy(steps);
}

void DateTimeField::keyPressEvent(QKeyEvent* event)
{
    // A digit typed into an empty field starts the first section with that digit; the rest of the
    // value is the one the field keeps until the user types over it.
    if (m_empty && !event->text().isEmpty() && event->text().at(0).isDigit()) {
        setEmpty(false);
        setSelectedSection(sectionAt(0));
    }
    QDateTimeEdit::keyPressEvent(event);
}

QDateTime toQDateTime(const platform::DateTime& value)
{
    const platform::DateParts p = value.parts();
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec), Qt::UTC);
}

platform::DateTime fromQDateTime(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return platform::DateTime::fromParts(
        {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()});
}

} // namespace qtplatform
