#include "gui/report/AnswerControls.h"

#include "core/language/dm_Language.h"
#include "core/platform/DateTime.h"
#include "core/platform/NumberText.h"
#include "core/platform/Services.h"
#include "gui/platform/Icons.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/WheelOnlyWithFocus.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <cmath>

using qtplatform::toQString;
using qtplatform::toStdString;

// ---- Buttons ----

TAnswerButton::TAnswerButton(QWidget* parent) : QPushButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

TButtonAnswerLayout::TButtonAnswerLayout(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void TButtonAnswerLayout::addButton(TAnswerButton* button)
{
    m_buttons.push_back(button);
    static_cast<QHBoxLayout*>(layout())->addWidget(button, 1);
}

void TButtonAnswerLayout::press(TAnswerButton* button)
{
    for (TAnswerButton* b : m_buttons)
        b->setChecked(b == button);
}

// ---- Combo box ----

TAnswerComboBox::TAnswerComboBox(QWidget* parent) : QComboBox(parent)
{
    qtplatform::takeWheelOnlyWithFocus(this);
}

void TAnswerComboBox::addAnswer(const TAnswerItem& item)
{
    const QSignalBlocker block(this);
    const int selected = currentIndex();
    m_items.push_back(item);
    addItem(toQString(item.Text));
    setCurrentIndex(selected); // Qt selects the first item added; the selection stays as it was
}

const TAnswerItem* TAnswerComboBox::selectedItem() const
{
    const int i = currentIndex();
    return i < 0 || i >= static_cast<int>(m_items.size()) ? nullptr : &m_items[static_cast<size_t>(i)];
}

// ---- Number boxes ----

namespace {

// The marks with which the user's locale (QLocale's default, which Qt takes from the environment) writes
// numbers.
platform::NumberMarks localeMarks()
{
    const QLocale locale;
    return {toStdString(locale.decimalPoint()), toStdString(locale.groupSeparator())};
}

// A message or dialog over the window takes the focus for a while, and so does a pop-up such as the
// field's context menu: the user is still in the field.
bool leftForAWhile(const QFocusEvent* event)
{
    return event->reason() == Qt::PopupFocusReason ||
           (event->reason() == Qt::ActiveWindowFocusReason && QApplication::activeModalWidget() != nullptr);
}

} // namespace

TNumberBox::TNumberBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly); // the number pad of an on-screen keyboard
    qtplatform::takeWheelOnlyWithFocus(this);
    connect(this, &QAbstractSpinBox::editingFinished, this, &TNumberBox::finishEditing);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        m_empty = false;
        m_showTyped = false;
        m_editedText = text;
    });
}

void TNumberBox::configure(bool decimal, int decimals, double minimum, double maximum, double step)
{
    m_decimal = decimal;
    const QSignalBlocker block(this);
    setDecimals(decimal ? decimals : 0);
    setRange(minimum, maximum);
    setSingleStep(step);
}

void TNumberBox::setEmpty()
{
    m_storedValue.reset();
    showStoredState();
}

void TNumberBox::showValue(double value)
{
    {
        const QSignalBlocker block(this);
        setValue(value);
    }
    m_storedValue = this->value();
    showStoredState();
}

void TNumberBox::showStoredState()
{
    m_editedText.reset();
    m_typedText.reset();
    m_showTyped = false;
    m_refusal.reset();
    m_empty = !m_storedValue;
    if (m_storedValue) {
        const QSignalBlocker block(this);
        setValue(*m_storedValue);
    }
    qtplatform::clearNotStoredMark(this);
    refreshText();
}

std::string TNumberBox::valueText() const
{
    return m_empty ? std::string() : questionlist::FormatNumber(value(), m_decimal, decimals());
}

void TNumberBox::refreshText()
{
    const QSignalBlocker block(this);
    setValue(value()); // shows the text of the current state
}

QString TNumberBox::localText(double value) const
{
    QString text = toQString(questionlist::FormatNumber(value, m_decimal, decimals()));
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

QString TNumberBox::textFromValue(double value) const
{
    if (m_empty)
        return {};
    if (m_showTyped && m_typedText)
        return *m_typedText;
    return localText(value);
}

std::optional<double> TNumberBox::read(const QString& text) const
{
    return platform::readTypedNumber(toStdString(text), localeMarks());
}

double TNumberBox::valueFromText(const QString& text) const
{
    return read(text).value_or(value());
}

std::optional<std::string> TNumberBox::refusalOf(const QString& text) const
{
    const std::string typed = toStdString(text.trimmed());
    const auto v = read(text);
    if (!v)
        return translatestr("%s is geen getal.", typed);
    if (!m_decimal && *v != std::trunc(*v))
        return translatestr("%s is geen geheel getal.", typed);
    if (*v < minimum() || *v > maximum())
        return translatestr("%s ligt buiten het bereik van deze vraag:", typed) + " " +
               toStdString(localText(minimum())) + " \u2013 " + toStdString(localText(maximum()));
    return std::nullopt;
}

QValidator::State TNumberBox::validate(QString& text, int&) const
{
    if (text.trimmed().isEmpty())
        return QValidator::Acceptable;
    // Keys that no number holds are refused; the rest is read when the editing ends.
    const QLocale locale;
    for (const QChar c : text) {
        if (!c.isDigit() && !c.isSpace() && !QStringLiteral("+-.,").contains(c) &&
            !locale.decimalPoint().contains(c) && !locale.groupSeparator().contains(c))
            return QValidator::Invalid;
    }
    return refusalOf(text) ? QValidator::Intermediate : QValidator::Acceptable;
}

void TNumberBox::fixup(QString&) const {}

void TNumberBox::stepBy(int steps)
{
    // Typed text that cannot be taken is not stepped from: it is reported as leaving the box would.
    if (m_editedText && refusalOf(*m_editedText)) {
        finishEditing();
        return;
    }
    m_editedText.reset();
    m_typedText.reset();
    m_showTyped = false;
    m_refusal.reset();
    const bool wasEmpty = m_empty;
    m_empty = false;
    QDoubleSpinBox::stepBy(steps);
    if (wasEmpty)
        refreshText(); // also at a limit, where the step leaves the value as it was
    finishEditing();
}

void TNumberBox::focusOutEvent(QFocusEvent* event)
{
    const bool quiet = m_quiet;
    m_quiet = quiet || leftForAWhile(event);
    QDoubleSpinBox::focusOutEvent(event);
    m_quiet = quiet;
}

void TNumberBox::leaveQuietly()
{
    m_quiet = true;
    clearFocus();
    m_quiet = false;
}

bool TNumberBox::settlePending()
{
    if (m_editedText) {
        const QString typed = *m_editedText;
        m_editedText.reset();
        if (typed.trimmed().isEmpty()) {
            showStoredState();
            return false;
        }
        m_empty = false;
        m_typedText = typed;
        m_refusal = refusalOf(typed);
        if (m_refusal) {
            m_showTyped = true;
            refreshText();
            return true;
        }
        // The typed number becomes the value, as leaving the box makes it.
        const QSignalBlocker block(this);
        setValue(*read(typed));
    }
    if (m_refusal)
        return true;
    const bool pending = !m_empty && (!m_storedValue || localText(value()) != localText(*m_storedValue));
    if (!pending)
        showStoredState(); // typed back to what is stored
    return pending;
}

void TNumberBox::stored()
{
    m_storedValue = value();
    showStoredState();
}

bool TNumberBox::notStored(const std::string& reason)
{
    m_showTyped = true;
    refreshText();
    return qtplatform::markNotStored(this, reason);
}

void TNumberBox::discardPending()
{
    if (!m_empty && !m_refusal)
        m_storedValue = value();
    showStoredState();
}

void TNumberBox::finishEditing()
{
    if (m_quiet)
        return;
    if (settlePending())
        emit committed();
}

void TAnswerSpinBox::keyPressEvent(QKeyEvent* event)
{
    TNumberBox::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        leaveQuietly();
}

TAmountBox::TAmountBox(QWidget* parent) : TNumberBox(parent)
{
    configure(false, 0, 0, 2147483647.0, 1);
    showValue(0);
}

// ---- Open text ----

TAnswerMemo::TAnswerMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void TAnswerMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_pending && !leftForAWhile(event))
        emit editingFinished();
}

// ---- Date and time ----

namespace {

// Serial day 0 at midnight: the value of an empty edit, below every date a user picks.
const QDateTime kEmptyValue(QDate(1899, 12, 30), QTime(0, 0));
// The day that times are kept on.
const QDate kTimeDay(2000, 1, 1);

// The edit's display format for one of the program's short formats: "mm" is the month in a date and
// "nn" the minutes in a time; "/" and ":" stand for the separators of the settings.
QString displayFormatFor(TDateTimeAnswer::Kind kind)
{
    const platform::FormatSettings& fs = platform::formatSettings();
    const bool date = kind == TDateTimeAnswer::Kind::Date;
    QString out;
    for (const char c : date ? fs.shortDateFormat : fs.shortTimeFormat) {
        switch (c) {
        case 'm':
        case 'M':
            out += date ? 'M' : 'm';
            break;
        case 'n':
        case 'N':
            out += 'm';
            break;
        case 'h':
        case 'H':
            out += 'H';
            break;
        case '/':
            out += QChar::fromLatin1(fs.dateSeparator);
            break;
        case ':':
            out += QChar::fromLatin1(fs.timeSeparator);
            break;
        default:
            out += QChar::fromLatin1(c);
        }
    }
    return out;
}

} // namespace

TDateTimeAnswer::TDateTimeAnswer(Kind kind, QWidget* parent) : QDateTimeEdit(parent), m_kind(kind)
{
    setDateTimeRange(kEmptyValue, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    setSpecialValueText(QStringLiteral(" ")); // the empty state's text
    setDisplayFormat(displayFormatFor(kind));
    qtplatform::takeWheelOnlyWithFocus(this);
    if (kind == Kind::Date) {
        setCalendarPopup(true);
        calendarWidget()->window()->installEventFilter(this); // the calendar's pop-up
    }
    setEmpty();
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        m_typedFromEmpty = false;
        emit answerChanged();
    });
}

bool TDateTimeAnswer::isEmpty() const
{
    return dateTime() == kEmptyValue;
}

void TDateTimeAnswer::setEmpty()
{
    m_typedFromEmpty = false;
    const QSignalBlocker block(this);
    setDateTime(kEmptyValue);
}

QDateTime TDateTimeAnswer::valueFor(const platform::DateParts& p) const
{
    if (m_kind == Kind::Date)
        return QDateTime(QDate(p.year, p.month, p.day), QTime(0, 0));
    return QDateTime(kTimeDay, QTime(p.hour, p.minute, p.second));
}

void TDateTimeAnswer::setShownText(const std::string& text)
{
    const auto parts =
        m_kind == Kind::Date ? questionlist::ParseAnswerDate(text) : questionlist::ParseAnswerTime(text);
    if (!parts) {
        setEmpty();
        return;
    }
    m_typedFromEmpty = false;
    const QSignalBlocker block(this);
    setDateTime(valueFor(*parts));
}

std::string TDateTimeAnswer::shownText() const
{
    return isEmpty() ? std::string() : toStdString(text());
}

void TDateTimeAnswer::startFromNow()
{
    const QSignalBlocker block(this);
    setDateTime(valueFor(platform::clock().now().parts()));
}

void TDateTimeAnswer::stepBy(int steps)
{
    if (!isEmpty()) {
        QDateTimeEdit::stepBy(steps);
        return;
    }
    startFromNow();
    emit answerChanged();
}

void TDateTimeAnswer::keyPressEvent(QKeyEvent* event)
{
    if (isEmpty() && !event->text().isEmpty() && event->text().at(0).isDigit()) {
        // The digit starts the first section; the answer comes once a whole value is typed.
        startFromNow();
        setSelectedSection(sectionAt(0));
        m_typedFromEmpty = true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        finishTyping();
    QDateTimeEdit::keyPressEvent(event);
    // A whole value typed from the empty state is an answer, also when it is the value it started at.
    if (m_typedFromEmpty && !halfTyped()) {
        m_typedFromEmpty = false;
        emit answerChanged();
    }
}

bool TDateTimeAnswer::halfTyped() const
{
    return !isEmpty() && text() != textFromDateTime(dateTime());
}

void TDateTimeAnswer::focusOutEvent(QFocusEvent* event)
{
    finishTyping();
    QDateTimeEdit::focusOutEvent(event);
    // Left with a value that is not stored: it is given again.
    if (m_pending && !leftForAWhile(event))
        emit answerChanged();
}

void TDateTimeAnswer::finishTyping()
{
    if (!halfTyped())
        return;
    // What was shown before comes back, without a change.
    if (m_typedFromEmpty) {
        setEmpty();
    } else {
        const QSignalBlocker block(this);
        setDateTime(dateTime());
    }
}

bool TDateTimeAnswer::eventFilter(QObject* watched, QEvent* event)
{
    // The calendar of an empty date edit opens at today. The pop-up takes the edit's (empty) value when it
    // is placed, just before it shows. Its selection is moved silently: a selection that the calendar
    // announced would become the edit's value, an answer the user did not give.
    const bool placed = event->type() == QEvent::Move || event->type() == QEvent::Show;
    if (m_kind == Kind::Date && placed && watched == calendarWidget()->window() && isEmpty() &&
        calendarWidget()->selectedDate() == kEmptyValue.date()) {
        const QSignalBlocker block(calendarWidget());
        calendarWidget()->setSelectedDate(valueFor(platform::clock().now().parts()).date());
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

// ---- Clear button ----

TAnswerClearButton::TAnswerClearButton(QWidget* parent) : QToolButton(parent)
{
    setProperty("styleLookup", QStringLiteral("cleareditbutton"));
    setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Exit, QColor(0x75, 0x75, 0x75), 24));
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(36);
}
