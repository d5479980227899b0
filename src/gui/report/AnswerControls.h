#pragma once
// The answer controls of the question list. Each carries the ids its question list's handlers read; the
// list builds them, gives them their stored values and only then connects their events, so that building
// writes nothing.
//
// Qt's number, date and time edits have no empty state of their own: the boxes here add one (an empty box
// shows no text), and their ranges are always set explicitly. A number box reports a change once its editing
// is committed (a step, Enter or leaving the box); an open text once it loses its focus. Combo boxes,
// number, date and time boxes turn the mouse wheel only while they have the focus.
#include "core/screens/QuestionlistRules.h"
#include "gui/platform/StoredText.h"
#include "gui/platform/StringConversion.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One answer of a row of buttons. Checked by hand: a click does not toggle it, the list's handler decides.
class TAnswerButton : public QPushButton {
    Q_OBJECT
public:
    explicit TAnswerButton(QWidget* parent = nullptr);
    std::int64_t AnswerId = 0;
    double AnswerValue = 0;
    std::int64_t AnswerGroupId = 0;
    std::int64_t QuestionId = 0;

protected:
    void nextCheckState() override {}
};

// The row of buttons of one question; its buttons share the width equally and exclude each other.
class TButtonAnswerLayout : public QWidget {
    Q_OBJECT
public:
    explicit TButtonAnswerLayout(QWidget* parent = nullptr);
    std::int64_t QuestionId = 0;
    std::int64_t AnswerGroupId = 0;
    void addButton(TAnswerButton* button);
    const std::vector<TAnswerButton*>& buttons() const { return m_buttons; }
    // Shows this button pressed and every other button of the row released; null releases all.
    void press(TAnswerButton* button);

private:
    std::vector<TAnswerButton*> m_buttons;
};

// One answer of a combo box.
struct TAnswerItem {
    std::int64_t AnswerGroupId = 0;
    std::int64_t AnswerId = 0;
    double AnswerValue = 0;
    std::string Text;
};

class TAnswerComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TAnswerComboBox(QWidget* parent = nullptr);
    std::int64_t QuestionId = 0;
    std::int64_t AnswerGroupId = 0;
    // Adds an item without selecting it.
    void addAnswer(const TAnswerItem& item);
    // The selected item; null while none is selected.
    const TAnswerItem* selectedItem() const;
    const TAnswerItem& answerAt(int index) const { return m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<TAnswerItem> m_items;
};

// A number box with an empty state. While empty it shows no text and holds a value (its start value) that
// a step starts from.
//
// What is typed is read by the marks of the user's locale (platform::readTypedNumber: "1.000" is a
// thousand and "0.500" a half under a Dutch locale) and shown, once stored, in the locale's own form with
// the box's decimals ("1000,00" under a Dutch or French locale, "1000.00" under C or English); it is
// stored with a point (valueText). committed() follows a step, Enter or leaving the box when the box then
// holds what is not stored: a new value, or typed text that cannot be taken (refusal says why: no
// number, no whole number, outside the range). Whoever stores it calls stored() once it is stored, or
// notStored() when it is not: what was typed then stays as typed, marked as not stored
// (qtplatform::markNotStored), and the next Enter, leave or settlePending gives it again. Typed text that
// is empty brings back what is stored.
class TNumberBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent = nullptr);
    std::int64_t QuestionId = 0;
    std::int64_t AnswerGroupId = 0;
    // Decimal digits (0 for whole numbers), range and step, in that order.
    void configure(bool decimal, int decimals, double minimum, double maximum, double step);
    bool isEmpty() const { return m_empty; }
    // Shows that nothing is stored. Emits nothing.
    void setEmpty();
    // Shows the stored value. Emits nothing.
    void showValue(double value);
    // The value as its text is stored, with a point ("21.50"): empty while the box is empty.
    std::string valueText() const;
    // Why the text typed last cannot be taken; nothing while it can.
    const std::optional<std::string>& refusal() const { return m_refusal; }
    // Ends an editing in progress as leaving the box would, without reporting it. True when the box then
    // holds what is not stored.
    bool settlePending();
    // What the box holds is stored: it shows the value in the locale's form, without a mark.
    void stored();
    // What the box holds could not be stored, for the reason: it keeps what was typed, marked. True when
    // the mark is new or gives another reason.
    bool notStored(const std::string& reason);
    // Forgets what was typed and not stored, without reporting it: the box counts as showing what is
    // stored.
    void discardPending();

signals:
    void committed();

protected:
    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Takes the focus away without reporting the end of the editing again (Enter reported it).
    void leaveQuietly();

private:
    void finishEditing();
    void refreshText();
    // Shows what is stored again, without a mark.
    void showStoredState();
    // The value as the user's locale writes it, with the box's decimals.
    QString localText(double value) const;
    std::optional<double> read(const QString& text) const;
    std::optional<std::string> refusalOf(const QString& text) const;

    bool m_empty = false;
    bool m_decimal = true;
    bool m_quiet = false;                 // the end of an editing is not reported now
    std::optional<double> m_storedValue;  // nothing while nothing is stored
    std::optional<QString> m_editedText;  // the text typed since the editing began, until it ends
    std::optional<QString> m_typedText;   // the text of what the box holds, until it is stored
    bool m_showTyped = false;             // the box shows m_typedText as typed
    std::optional<std::string> m_refusal; // why m_typedText cannot be taken
};

// A numeric answer. Return ends its editing: the box gives up the focus.
class TAnswerSpinBox : public TNumberBox {
    Q_OBJECT
public:
    using TNumberBox::TNumberBox;
    double StartValue = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The amount beside a question's text: whole numbers from 0 (lower when a stored amount is lower).
class TAmountBox : public TNumberBox {
    Q_OBJECT
public:
    explicit TAmountBox(QWidget* parent = nullptr); // its AnswerGroupId stays 0
};

// An open answer. editingFinished() follows the loss of focus while typed text is pending (a dialog of the
// program that comes over the field, or the field's context menu, does not count as leaving it); its
// handler clears the pending state once the text is written. A text that could not be written stays
// pending. A limit of 0 or less means none.
class TAnswerMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TAnswerMemo(QWidget* parent = nullptr);
    std::int64_t QuestionId = 0;
    std::int64_t AnswerGroupId = 0;
    int MaxCharacters = 0;
    // What was typed, every character kept.
    std::string text() const { return qtplatform::toStdString(qtplatform::typedText(this)); }
    // True while typed text has not been reported by editingFinished().
    bool pending() const { return m_pending; }
    void setPending(bool pending) { m_pending = pending; }

signals:
    void editingFinished();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_pending = false;
};

// A date or time answer with an empty state. The value shown is a date (the date edit) or a time (the
// time edit) in the program's short formats. From the empty state a step, a typed digit or the calendar
// start at today or now. answerChanged() follows every change the user makes to a whole date or time: a
// step, a pick, a typed section that completes a value; and leaving the edit while its value is pending
// (not stored: whoever stores it sets and clears that). Typing that is left half done (a day "1" of
// "1/06/2021") goes back, when the edit is left or Enter is pressed, to the value it showed before, or to
// empty when the typing started in an empty edit.
class TDateTimeAnswer : public QDateTimeEdit {
    Q_OBJECT
public:
    enum class Kind { Date, Time };
    TDateTimeAnswer(Kind kind, QWidget* parent);
    std::int64_t QuestionId = 0;
    std::int64_t AnswerGroupId = 0;
    Kind kind() const { return m_kind; }
    bool isEmpty() const;
    // Emits nothing.
    void setEmpty();
    // Shows the value of a stored text; an unreadable text leaves the edit empty. Emits nothing.
    void setShownText(const std::string& text);
    // The text shown: empty while the edit is empty.
    std::string shownText() const;
    // True while the value shown is not stored.
    bool pending() const { return m_pending; }
    void setPending(bool pending) { m_pending = pending; }

signals:
    void answerChanged();

protected:
    void stepBy(int steps) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Leaves the empty state at today (date) or now (time), emitting nothing.
    void startFromNow();
    QDateTime valueFor(const platform::DateParts& parts) const;
    // The text shown is not that of a whole value: the user is half-way typing one.
    bool halfTyped() const;
    // The typing is over: half-typed text goes back to what was shown before.
    void finishTyping();

    Kind m_kind;
    bool m_typedFromEmpty = false; // typing started in the empty edit and no whole value came yet
    bool m_pending = false;
};

class TAnswerDate : public TDateTimeAnswer {
    Q_OBJECT
public:
    explicit TAnswerDate(QWidget* parent = nullptr) : TDateTimeAnswer(Kind::Date, parent) {}
};

class TAnswerTime : public TDateTimeAnswer {
    Q_OBJECT
public:
    explicit TAnswerTime(QWidget* parent = nullptr) : TDateTimeAnswer(Kind::Time, parent) {}
};

// The clear button beside a combo box, number box, date or time edit.
class TAnswerClearButton : public QToolButton {
    Q_OBJECT
public:
    explicit TAnswerClearButton(QWidget* parent = nullptr);
    std::int64_t AnswerGroupId = 0;
    std::int64_t QuestionId = 0;
    QPointer<QWidget> OwnerComponent;
};
