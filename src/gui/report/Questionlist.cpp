/*
 * Builds and runs the question list of one question group. CreateItems reads the plans through
 * m_data, and CreateItem makes one row per question: a caption area with the text and an optional
 * amount box, over an answer area whose control is chosen by the plan's control kind. Each
 * control's signal leads to a handler that stores, replaces or removes the answer through m_data.
 * Choice controls show the stored answer again when a write fails, while typed fields keep what
 * was typed and get a not-stored mark. m_numbers, m_memos and m_dates hold the typed fields, so
 * clearItems can drop their pending input and CommitPendingInput, also run by the destructor, can
 * write it.
 */
#include "gui/report/Questionlist.h"

#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/LengthLimit.h"
#include "gui/platform/ListUpdate.h"
#include "gui/platform/StoredText.h"
#include "gui/platform/StringConversion.h"
#include "gui/report/AnswerControls.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>

using qtplatform::connectHandler;
using qtplatform::toQString;
using qtplatform::toStdString;

namespace {

// The colours of the list: white rows with a light grey line under each answer, and buttons in the bar
// colour of the current style.
QString listStyleSheet()
{
    // The sheet is rebuilt from the current colour style on each build, so a style change shows at
    // the next BuildItems.
    const QString bar = qtplatform::barColour(qtplatform::currentColourStyle()).name();
    return QStringLiteral(
               "TNewQuestionlist, #lstItem, #captionLayout { background-color: white; }"
               "#answerLayout { background-color: white; border: none; border-bottom: 1px solid #D3D3D3; }"
               "#memoFrame { border: 1px solid #D3D3D3; background-color: white; }"
               "TAnswerMemo { border: none; }"
               "TNumberBox, TAnswerComboBox, TDateTimeAnswer { min-height: 28px; }"
               "QLabel[styleLookup=\"listboxitemstyle\"] { color: #212121; font-size: 15px; }"
               "TAnswerButton { border: 1px solid %1; background-color: white; color: %1; padding: 2px 6px; }"
               "TAnswerButton:checked { background-color: %1; color: white; }"
               "TAnswerButton[styleLookup=\"segmentedbuttonleft\"] { border-top-left-radius: 6px;"
               " border-bottom-left-radius: 6px; }"
               "TAnswerButton[styleLookup=\"segmentedbuttonmiddle\"] { border-left: none; }"
               "TAnswerButton[styleLookup=\"segmentedbuttonright\"] { border-left: none;"
               " border-top-right-radius: 6px; border-bottom-right-radius: 6px; }")
        .arg(bar);
}

// A button shows "&" only when it is written twice.
QString buttonText(const std::string& caption)
{
    // For example, the caption "A & B" becomes "A && B" and is shown as "A & B"; captionOf
    // reverses this before the caption is stored.
    return toQString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

std::string captionOf(const QAbstractButton* button)
{
    return toStdString(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
}

bool containsNee(const std::string& caption)
{
    // This is a case-insensitive substring test, so the three letters also match inside a longer
    // word.
    return toQString(caption).contains(QStringLiteral("nee"), Qt::CaseInsensitive);
}

// Asks a Yes/No question; true only for Yes.
bool confirmed(const std::string& question)
{
    bool yes = false;
    // yes stays false unless the callback runs with mrYes before question returns.
    platform::prompts().question(question, platform::Buttons::YesNo,
                                 [&](int answer) { yes = answer == platform::mrYes; });
    return yes;
}

QHBoxLayout* rowLayout(QWidget* w)
{
    // The static_cast relies on every caption and answer area made by CreateItem getting a
    // QHBoxLayout.
    return static_cast<QHBoxLayout*>(w->layout());
}

// Runs one step of building the list; its failure is raised again as the prefix directly followed by
// the failure's message.
template <class F> void buildStep(const char* prefix, F&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // Only std::exception is wrapped; other exceptions pass unchanged. For example, a failing
        // row inside BuildItems gives "Error maken lijst " followed by the inner "Error maken
        // tekst" message.
        throw platform::Error(prefix + std::string(e.what()));
    }
}

} // namespace

TNewQuestionlist::TNewQuestionlist(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_StyledBackground);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch stays last; rows are inserted in front of it, so they are packed at the top.
    m_layout->addStretch(1);
    SetPhone(false);
}

TNewQuestionlist::~TNewQuestionlist()
{
    // Pending input is written before the rows go, and a failure of that write is handed to
    // platform::reportErrors.
    platform::reportErrors([this] { CommitPendingInput(); });
}

void TNewQuestionlist::SetPhone(bool value)
{
    fPhone = value;
    // fTextHeight becomes the caption label's maximum height: 72 on a phone, 48 otherwise.
    fTextHeight = value ? 72 : 48;
}

QWidget* TNewQuestionlist::itemOf(std::int64_t questionId) const
{
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](QWidget* row) {
        // This is a linear search on the "Tag" property; when two rows share a question id, the
        // first one wins.
        return row->property("Tag").toLongLong() == questionId;
    });
    return it == m_rows.end() ? nullptr : *it;
}

// ---- Building ----

void TNewQuestionlist::clearItems()
{
    // The rows go without writing.
    for (TAnswerMemo* memo : m_memos)
        memo->setPending(false);
    m_memos.clear();
    for (TNumberBox* box : m_numbers)
        box->discardPending();
    m_numbers.clear();
    for (TDateTimeAnswer* edit : m_dates)
        edit->setPending(false);
    m_dates.clear();
    for (QWidget* row : m_rows)
        delete row;
    m_rows.clear();
}

void TNewQuestionlist::CreateItems()
{
    clearItems();
    std::vector<TQuestionPlan> plans;
    std::exception_ptr failure;
    try {
        m_data.ReadQuestions(fQuestionGroupId, plans);
    } catch (...) {
        failure = std::current_exception();
    }
    BuildItems(plans);
    if (failure)
        std::rethrow_exception(failure);
}

void TNewQuestionlist::BuildItems(const std::vector<TQuestionPlan>& plans)
{
    const QString sheet = listStyleSheet();
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    // A row that cannot be built ends the build; the rows before it stay.
    const qtplatform::ListUpdate update(this);
    // Nested build steps stack their prefixes, so a failed caption gives "Error maken lijst Error
    // maken tekst" followed by the message.
    buildStep("Error maken lijst ", [&] {
        for (const TQuestionPlan& plan : plans)
            CreateItem(plan);
    });
}

void TNewQuestionlist::CreateItem(const TQuestionPlan& plan)
{
    const int height = rowHeight();
    // The row joins the list only once it is complete.
    auto row = std::make_unique<QFrame>();
    QFrame* item = row.get();
    item->setObjectName(QStringLiteral("lstItem"));
    item->setProperty("Tag", QVariant::fromValue<qlonglong>(plan.questionId));
    item->setFixedHeight(height);
    auto* v = new QVBoxLayout(item);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* caption = new QWidget(item);
    caption->setObjectName(QStringLiteral("captionLayout"));
    auto* ch = new QHBoxLayout(caption);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(0);
    auto* answer = new QFrame(item);
    answer->setObjectName(QStringLiteral("answerLayout"));
    // The answer area takes half the row height, and the caption area gets the rest through its
    // stretch of 1; a row height of 96 gives 48 for each.
    answer->setFixedHeight(height / 2);
    auto* ah = new QHBoxLayout(answer);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(0);
    v->addWidget(caption, 1);
    v->addWidget(answer);

    AnswerElement(answer, plan);
    TextElement(caption, plan);
    if (plan.showAmount)
        AmountField(caption, plan);

    item->setParent(this);
    // Inserting at index m_rows.size() puts the row after the earlier rows and before the trailing
    // stretch.
    m_layout->insertWidget(static_cast<int>(m_rows.size()), row.release());
    m_rows.push_back(item);
}

void TNewQuestionlist::TextElement(QWidget* captionLayout, const TQuestionPlan& plan)
{
    buildStep("Error maken tekst", [&] {
        auto* label = new QLabel(toQString(plan.caption), captionLayout);
        label->setProperty("styleLookup", QStringLiteral("listboxitemstyle"));
        label->setProperty("Tag", QVariant::fromValue<qlonglong>(plan.questionId));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setContentsMargins(5, 5, 5, 5);
        label->setMaximumHeight(static_cast<int>(fTextHeight));
        // The Ignored horizontal policy lets the label shrink to the row's width, so long captions
        // wrap instead of widening the row; fTextHeight limits how many wrapped lines show.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        rowLayout(captionLayout)->addWidget(label, 1);
    });
}

void TNewQuestionlist::AmountField(QWidget* captionLayout, const TQuestionPlan& plan)
{
    buildStep("Error maken tekst", [&] {
        auto* box = new TAmountBox(captionLayout);
        box->setProperty("styleLookup", QStringLiteral("spinboxstyle"));
        box->QuestionId = plan.questionId;
        // For example, a stored amount of -3 lowers the minimum to -3 before showValue; otherwise
        // the box keeps its own minimum.
        if (plan.amount < 0) // a stored amount is shown as it is
            box->setMinimum(static_cast<double>(plan.amount));
        box->showValue(static_cast<double>(plan.amount));
        box->setFixedWidth(110);
        // A commit goes through OnAmountEdit to storeNumber, which writes it with StoreAmount
        // instead of as an answer.
        connectHandler(box, &TNumberBox::committed, this, [this, box] { OnAmountEdit(box); });
        m_numbers.push_back(box);
        auto* l = rowLayout(captionLayout);
        l->addWidget(box);
        l->setContentsMargins(0, 5, 5, 5);
    });
}

void TNewQuestionlist::AnswerElement(QWidget* answerLayout, const TQuestionPlan& plan)
{
    using questionlist::AnswerControl;
    switch (plan.control) {
    case AnswerControl::Choice:
        // A choice becomes a combo box when CheckComboBoxGroup decides the answers should not be
        // laid out as a row of buttons, and a segmented button row otherwise.
        if (CheckComboBoxGroup(plan.answers))
            comboBoxElement(answerLayout, plan);
        else
            buttonRowElement(answerLayout, plan);
        break;
    case AnswerControl::Number:
        spinBoxElement(answerLayout, plan);
        break;
    case AnswerControl::Open:
        memoElement(answerLayout, plan);
        break;
    case AnswerControl::Time:
    case AnswerControl::Date:
        dateTimeElement(answerLayout, plan);
        break;
    }
}

void TNewQuestionlist::comboBoxElement(QWidget* answerLayout, const TQuestionPlan& plan)
{
    auto* box = new TAnswerComboBox(answerLayout);
    box->QuestionId = plan.questionId;
    box->AnswerGroupId = plan.group.id;
    CreateComboBoxItems(box, plan);
    connectHandler(box, &QComboBox::currentIndexChanged, this, [this, box] { ComboBoxOnChange(box); });
    placeWithClearButton(answerLayout, box, plan);
}

void TNewQuestionlist::buttonRowElement(QWidget* answerLayout, const TQuestionPlan& plan)
{
    auto* row = new TButtonAnswerLayout(answerLayout);
    row->QuestionId = plan.questionId;
    row->AnswerGroupId = plan.group.id;
    CreateButtonGroup(row, plan);
    QHBoxLayout* layout = rowLayout(answerLayout);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(row, 1);
}

void TNewQuestionlist::spinBoxElement(QWidget* answerLayout, const TQuestionPlan& plan)
{
    const auto s =
        questionlist::NumberSettingsFor(plan.group.valueType, plan.group.decimals, plan.group.minimum,
                                        plan.group.maximum, plan.group.start, plan.group.increment);
    auto* box = new TAnswerSpinBox(answerLayout);
    box->QuestionId = plan.questionId;
    box->AnswerGroupId = plan.group.id;
    box->StartValue = s.start;
    const std::optional<double> value = plan.stored ? plan.stored->answerValue : std::nullopt;
    // A stored value outside the group's range widens the range, so that it is shown as stored.
    const double low = value ? std::min(s.minimum, *value) : s.minimum;
    const double high = value ? std::max(s.maximum, *value) : s.maximum;
    box->configure(s.decimal, s.decimals, low, high, s.increment);
    box->showValue(value.value_or(s.start));
    if (!value)
        box->setEmpty();
    connectHandler(box, &TNumberBox::committed, this, [this, box] { SpinBoxOnChange(box); });
    m_numbers.push_back(box);
    placeWithClearButton(answerLayout, box, plan);
}

void TNewQuestionlist::memoElement(QWidget* answerLayout, const TQuestionPlan& plan)
{
    auto* frame = new QFrame(answerLayout);
    frame->setObjectName(QStringLiteral("memoFrame"));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(1, 1, 1, 1);
    auto* memo = new TAnswerMemo(frame);
    memo->QuestionId = plan.questionId;
    memo->AnswerGroupId = plan.group.id;
    if (plan.stored && plan.stored->answerText)
        memo->setPlainText(toQString(*plan.stored->answerText));
    // A maximum of zero or less is kept in MaxCharacters but installs no length limit.
    if (const auto max = questionlist::MaxCharactersFor(plan.group.maximum)) {
        memo->MaxCharacters = *max;
        // A stored text stays whole; what is typed or pasted inserts only what fits.
        if (memo->MaxCharacters > 0)
            qtplatform::holdToLength(memo, memo->MaxCharacters);
    }
    // This is connected after setPlainText, so loading the stored text does not mark the memo
    // pending; only later edits do.
    connectHandler(memo, &QPlainTextEdit::textChanged, this, [memo] { memo->setPending(true); });
    connectHandler(memo, &TAnswerMemo::editingFinished, this, [this, memo] { MemoOnChange(memo); });
    inner->addWidget(memo);
    QHBoxLayout* layout = rowLayout(answerLayout);
    layout->setContentsMargins(12, 0, 12, 1);
    layout->addWidget(frame, 1);
    m_memos.push_back(memo);
}

void TNewQuestionlist::dateTimeElement(QWidget* answerLayout, const TQuestionPlan& plan)
{
    TDateTimeAnswer* edit = nullptr;
    if (plan.control == questionlist::AnswerControl::Date)
        edit = new TAnswerDate(answerLayout);
    else
        edit = new TAnswerTime(answerLayout);
    edit->QuestionId = plan.questionId;
    edit->AnswerGroupId = plan.group.id;
    if (plan.stored && plan.stored->answerText)
        edit->setShownText(*plan.stored->answerText);
    // Both date and time controls share one signal; the cast picks the handler, and both handlers
    // end in storeDateTime.
    connectHandler(edit, &TDateTimeAnswer::answerChanged, this, [this, edit] {
        if (auto* date = qobject_cast<TAnswerDate*>(edit))
            DateEditOnChange(date);
        else
            TimeEditOnChange(static_cast<TAnswerTime*>(edit));
    });
    m_dates.push_back(edit);
    placeWithClearButton(answerLayout, edit, plan);
}

void TNewQuestionlist::placeWithClearButton(QWidget* answerLayout, QWidget* control,
                                            const TQuestionPlan& plan)
{
    QHBoxLayout* layout = rowLayout(answerLayout);
    layout->setContentsMargins(12, 6, 0, 6);
    layout->addWidget(control, 1);
    auto* button = new TAnswerClearButton(answerLayout);
    // OwnerComponent lets ClearButtonOnClick find the control and choose its reset by the
    // control's type.
    button->OwnerComponent = control;
    button->QuestionId = plan.questionId;
    button->AnswerGroupId = plan.group.id;
    connectHandler(button, &QAbstractButton::clicked, this, [this, button] { ClearButtonOnClick(button); });
    layout->addWidget(button);
}

bool TNewQuestionlist::CheckComboBoxGroup(const std::vector<TAnswerRow>& answers) const
{
    // Caption widths are measured with the list's font and compared with fMaxWidth and fMaxHeight.
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const TAnswerRow& a : answers)
        widest = std::max(widest, metrics.horizontalAdvance(toQString(a.caption)));
    return questionlist::CheckComboBoxGroup(fMaxWidth, fMaxHeight, answers.size(),
                                            static_cast<float>(widest));
}

void TNewQuestionlist::CreateComboBoxItems(TAnswerComboBox* box, const TQuestionPlan& plan)
{
    // Signals are blocked so that filling and preselecting do not reach ComboBoxOnChange and write
    // an answer.
    const QSignalBlocker block(box);
    box->clear();
    int selected = -1;
    for (const TAnswerRow& a : plan.answers) {
        if (plan.stored && plan.stored->answerId == a.id)
            selected = box->count();
        box->addAnswer({a.answerGroup, a.id, a.value, a.caption});
    }
    box->setCurrentIndex(selected);
}

void TNewQuestionlist::CreateButtonGroup(TButtonAnswerLayout* layout, const TQuestionPlan& plan)
{
    const std::size_t count = plan.answers.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TAnswerRow& a = plan.answers[i];
        auto* button = new TAnswerButton(layout);
        // SegmentStyle receives the 1-based position and the count, and its result is the
        // styleLookup that the sheet uses to round the outer buttons.
        button->setProperty("styleLookup", toQString(questionlist::SegmentStyle(i + 1, count)));
        button->setText(buttonText(a.caption));
        button->AnswerValue = a.value;
        button->AnswerId = a.id;
        button->AnswerGroupId = a.answerGroup;
        button->QuestionId = layout->QuestionId;
        button->setChecked(plan.stored && plan.stored->answerId == a.id);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        connectHandler(button, &QAbstractButton::clicked, this,
                       [this, button] { SpeedButtonOnClick(button); });
        layout->addButton(button);
    }
}

// ---- Storing answers ----

std::int64_t TNewQuestionlist::GetElementId()
{
    return m_data.GetElementId();
}

void TNewQuestionlist::writeShowingStored(QWidget* control, std::int64_t questionId,
                                          const std::function<void()>& write)
{
    // On any exception the control is set back to what m_data holds, and the same exception is
    // raised again.
    try {
        write();
    } catch (...) {
        showStored(control, questionId);
        throw;
    }
}

void TNewQuestionlist::showStored(QWidget* control, std::int64_t questionId)
{
    std::optional<TStoredElement> stored;
    try {
        stored = m_data.LookupStored(questionId);
    } catch (const std::exception&) {
        // When the lookup itself fails, the control is left as it is.
        return; // what is reported is the failure of the write
    }
    const auto isStoredAnswer = [&stored](std::int64_t answerId) {
        return stored && stored->answerId == answerId;
    };
    const std::string text = stored ? stored->answerText.value_or(std::string()) : std::string();
    if (auto* row = qobject_cast<TButtonAnswerLayout*>(control)) {
        TAnswerButton* chosen = nullptr;
        // The last button whose id matches is pressed; if none matches, press receives null.
        for (TAnswerButton* b : row->buttons()) {
            if (isStoredAnswer(b->AnswerId))
                chosen = b;
        }
        row->press(chosen);
    } else if (auto* combo = qobject_cast<TAnswerComboBox*>(control)) {
        int chosen = -1;
        for (int i = 0; i < combo->count(); ++i) {
            if (isStoredAnswer(combo->answerAt(i).AnswerId))
                chosen = i;
        }
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(chosen);
    } else if (auto* spin = qobject_cast<TAnswerSpinBox*>(control)) {
        if (stored && stored->answerValue) {
            spin->showValue(*stored->answerValue);
        } else {
            // With no stored value, the spin box returns to the state it had when built: the start
            // value, marked empty.
            spin->showValue(spin->StartValue);
            spin->setEmpty();
        }
    } else if (auto* edit = qobject_cast<TDateTimeAnswer*>(control)) {
        edit->setShownText(text); // empty text leaves it empty
        edit->setPending(false);
        qtplatform::clearNotStoredMark(edit);
    }
}

void TNewQuestionlist::SpeedButtonOnClick(TAnswerButton* button)
{
    // The button's parent widget is the TButtonAnswerLayout it was created in. The lookup runs
    // inside the write, so its failure also restores the row.
    auto* row = qobject_cast<TButtonAnswerLayout*>(button->parentWidget());
    bool chosen = false;
    writeShowingStored(row, button->QuestionId, [&] {
        const auto stored = m_data.LookupStored(button->QuestionId);
        // Tapping the stored answer again asks whether to remove it; answering No presses the
        // button again, so the row still shows it chosen.
        if (stored && stored->answerId == button->AnswerId) {
            // The chosen answer tapped again.
            if (!confirmed("Weet u zeker dat u het antwoordt wilt verwijderen?")) {
                row->press(button);
                return;
            }
            row->press(nullptr);
            m_data.RemoveAnswer(*stored);
            return;
        }
        row->press(button);
        // stored is passed along so that StoreAnswer can replace an existing answer instead of
        // adding another one.
        m_data.StoreAnswer(button->QuestionId, stored,
                           {button->AnswerId, button->AnswerValue, captionOf(button), button->AnswerGroupId});
        chosen = true;
    });
    // The message shows only after a new answer has been stored; removal, refusal and a failed
    // write leave chosen false.
    if (chosen && fCheckNo && containsNee(captionOf(button)))
        platform::prompts().showMessage(fNoMessage);
}

// ---- Typed answers ----

void TNewQuestionlist::tell(const TypedStore& store)
{
    // The failure is raised only when news is true, a flag that comes from the field's notStored
    // or markNotStored; otherwise this handler drops it.
    if (store.failure && store.news)
        std::rethrow_exception(store.failure);
}

TNewQuestionlist::TypedStore TNewQuestionlist::storeNumber(TNumberBox* box)
{
    try {
        // A refusal from the box is thrown as an Error, so it takes the same path as a failed
        // write.
        if (const auto& refusal = box->refusal())
            throw platform::Error(*refusal);
        if (qobject_cast<TAmountBox*>(box)) {
            m_data.StoreAmount(box->QuestionId, questionlist::AmountOf(box->value()));
        } else {
            const double value = box->value();
            // The answer id is the value rounded half to even, so 2.5 gives 2 and 3.5 gives 4; the
            // unrounded value and the box's text are stored with it.
            m_data.StoreAnswer(box->QuestionId, {questionlist::RoundHalfEven(value), value, box->valueText(),
                                                 box->AnswerGroupId});
        }
    } catch (const std::exception& e) {
        // On failure the box is not told it was stored, so it keeps what was typed.
        const bool news = box->notStored(e.what());
        return {std::current_exception(), news};
    }
    box->stored();
    return {};
}

TNewQuestionlist::TypedStore TNewQuestionlist::storeMemo(TAnswerMemo* memo)
{
    try {
        const auto stored = m_data.LookupStored(memo->QuestionId);
        const std::string text = memo->text();
        // An empty memo removes the stored answer; if nothing was stored, nothing is written.
        if (text.empty()) {
            if (stored)
                m_data.RemoveAnswer(*stored);
        } else {
            m_data.StoreAnswer(memo->QuestionId, stored, {0, 0, text, memo->AnswerGroupId});
        }
    } catch (const std::exception& e) {
        return {std::current_exception(), qtplatform::markNotStored(memo, e.what())};
    }
    memo->setPending(false);
    qtplatform::clearNotStoredMark(memo);
    return {};
}

TNewQuestionlist::TypedStore TNewQuestionlist::storeDateTime(TDateTimeAnswer* edit)
{
    try {
        const auto stored = m_data.LookupStored(edit->QuestionId);
        // An empty date or time writes nothing and leaves any stored answer in place; only the
        // clear button removes it.
        if (!edit->isEmpty())
            m_data.StoreAnswer(edit->QuestionId, stored, {0, 0, edit->shownText(), edit->AnswerGroupId});
    } catch (const std::exception& e) {
        // The field stays pending, so a later CommitPendingInput tries the write again.
        edit->setPending(true);
        return {std::current_exception(), qtplatform::markNotStored(edit, e.what())};
    }
    edit->setPending(false);
    qtplatform::clearNotStoredMark(edit);
    return {};
}

void TNewQuestionlist::SpinBoxOnChange(TAnswerSpinBox* box)
{
    tell(storeNumber(box));
}

void TNewQuestionlist::MemoOnChange(TAnswerMemo* memo)
{
    tell(storeMemo(memo));
}

void TNewQuestionlist::ComboBoxOnChange(TAnswerComboBox* box)
{
    writeShowingStored(box, box->QuestionId, [&] {
        const TAnswerItem* item = box->selectedItem();
        const auto stored = m_data.LookupStored(box->QuestionId);
        // With no item chosen (index -1), nothing is written, even when an answer is stored.
        if (!item)
            return;
        m_data.StoreAnswer(box->QuestionId, stored,
                           {item->AnswerId, item->AnswerValue, item->Text, box->AnswerGroupId});
    });
}

void TNewQuestionlist::TimeEditOnChange(TAnswerTime* edit)
{
    tell(storeDateTime(edit));
}

void TNewQuestionlist::DateEditOnChange(TAnswerDate* edit)
{
    tell(storeDateTime(edit));
}

void TNewQuestionlist::ClearButtonOnClick(TAnswerClearButton* button)
{
    QWidget* owner = button->OwnerComponent;
    std::function<void()> reset;
    // Each branch returns early when its control is already empty, so no question is asked; any
    // other kind of owner has nothing to clear.
    if (auto* spin = qobject_cast<TAnswerSpinBox*>(owner)) {
        if (spin->isEmpty())
            return;
        reset = [spin] {
            spin->showValue(spin->StartValue);
            spin->setEmpty();
        };
    } else if (auto* combo = qobject_cast<TAnswerComboBox*>(owner)) {
        if (combo->currentIndex() < 0)
            return;
        reset = [combo] {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(-1);
        };
    } else if (auto* edit = qobject_cast<TDateTimeAnswer*>(owner)) {
        if (edit->isEmpty())
            return;
        reset = [edit] { edit->setEmpty(); };
    } else {
        return;
    }
    if (!confirmed(translatestr("Weet u zeker dat u het antwoord wilt verwijderen?")))
        return;
    // The reset writes nothing; the row found after it goes (or keeps only its amount). What was typed
    // and not stored goes with it.
    writeShowingStored(owner, button->QuestionId, [&] {
        reset();
        if (const auto stored = m_data.LookupStored(button->QuestionId))
            m_data.RemoveAnswer(*stored);
    });
    // This is reached only when the removal succeeded; the date field is then empty with nothing
    // pending and nothing stored, so its mark is cleared.
    if (auto* edit = qobject_cast<TDateTimeAnswer*>(owner)) {
        edit->setPending(false);
        qtplatform::clearNotStoredMark(edit);
    }
}

void TNewQuestionlist::OnAmountEdit(TAmountBox* box)
{
    tell(storeNumber(box));
}

void TNewQuestionlist::CommitPendingInput()
{
    // Every pending input is tried; the first failure passes on once all were, also when its field says
    // it already.
    std::exception_ptr failure;
    const auto attempt = [&failure](const TypedStore& store) {
        if (!failure)
            failure = store.failure;
    };
    for (TNumberBox* box : m_numbers) {
        // Only boxes whose settlePending returns true are written. A failure does not stop the
        // later fields, and only the first failure is kept.
        if (box->settlePending())
            attempt(storeNumber(box));
    }
    for (TAnswerMemo* memo : m_memos) {
        if (memo->pending())
            attempt(storeMemo(memo));
    }
    for (TDateTimeAnswer* edit : m_dates) {
        if (edit->pending())
            attempt(storeDateTime(edit));
    }
    if (failure)
        std::rethrow_exception(failure);
}
