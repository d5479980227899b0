#pragma once
// The question list: the questions of one question list for one report and one report group, one row per
// question with an answer control chosen by the question's answer group, and an amount box where the
// question asks for one. Every answer is written the moment it changes (there is nothing to save): a
// button, combo box, date or time at once, a number or an amount when its editing is committed, an open
// text when it loses its focus; what is still being typed when the screen closes is written by its
// CommitPendingInput. A choice (a button, a combo box, a clear button) shows only what is stored: when its
// write fails, it shows the stored answer again. A typed answer (a number, an amount, an open text, a date
// or a time) keeps what was typed: when its write fails, or a typed number cannot be read, it stays,
// marked as not stored (markNotStored), and is written again when it is left again and when the screen
// closes (CommitPendingInput), which fails while one cannot be written. The handlers raise a failure when
// the mark goes up or gives another reason; while the mark says it, a failure only renews it.
//
// The list knows no table by itself: its user sets every column name (Fields), hands it the statements
// (Statements, which the list owns), DocumentId, ExtraId, QuestionGroupId, Phone, MaxWidth and MaxHeight,
// and then calls CreateItems.
#include "core/reports/QuestionlistStatements.h"

#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class QVBoxLayout;
class TAnswerButton;
class TAnswerComboBox;
class TAnswerSpinBox;
class TAnswerMemo;
class TAnswerDate;
class TAnswerTime;
class TAnswerClearButton;
class TAmountBox;
class TNumberBox;
class TButtonAnswerLayout;
class TDateTimeAnswer;

class TNewQuestionlist : public QWidget {
    Q_OBJECT
public:
    explicit TNewQuestionlist(QWidget* parent = nullptr);
    ~TNewQuestionlist() override;

    TQuestionlistFields& Fields() { return m_data.Fields; }
    TQuestionlistStatements& Statements() { return m_data; }

    std::int64_t DocumentId() const { return m_data.DocumentId; }
    void setDocumentId(std::int64_t id) { m_data.DocumentId = id; }
    // The extra key: the report group.
    std::int64_t ExtraId() const { return m_data.ExtraId; }
    void setExtraId(std::int64_t id) { m_data.ExtraId = id; }
    // The question list shown.
    std::int64_t QuestionGroupId() const { return fQuestionGroupId; }
    void setQuestionGroupId(std::int64_t id) { fQuestionGroupId = id; }
    // Phone layout: rows of 120 and question texts of 72; otherwise rows of 96 and texts of 48.
    bool Phone() const { return fPhone; }
    void SetPhone(bool value);
    float TextHeight() const { return fTextHeight; }
    // The room on the screen, for the choice between buttons and a combo box.
    float MaxWidth() const { return fMaxWidth; }
    void setMaxWidth(float value) { fMaxWidth = value; }
    float MaxHeight() const { return fMaxHeight; }
    void setMaxHeight(float value) { fMaxHeight = value; }
    // When set, choosing a button whose caption contains "nee" (any case) shows NoMessage.
    bool CheckNo() const { return fCheckNo; }
    void setCheckNo(bool value) { fCheckNo = value; }
    const std::string& NoMessage() const { return fNoMessage; }
    void setNoMessage(const std::string& value) { fNoMessage = value; }

    // Rebuilds every row from the statements. A failure raises "Error maken lijst " followed by its
    // message; the rows of the questions before it stay.
    void CreateItems();
    // Builds the rows of questions already read, after the rows there are. A row that cannot be built
    // raises "Error maken lijst " followed by its message (for its label or amount box "Error maken tekst"
    // and the cause); the rows before it stay.
    void BuildItems(const std::vector<TQuestionPlan>& plans);
    // Writes the typed answers (numbers, amounts, open texts, dates, times) that are not written yet, each of
    // them; the first failure passes to the caller once all were tried, also when the field was marked
    // already. Each that failed keeps what was typed, marked and pending.
    void CommitPendingInput();

    // The rows, in the list's order, and the row of a question (null when it has none).
    int count() const { return static_cast<int>(m_rows.size()); }
    QWidget* itemAt(int index) const { return m_rows.at(static_cast<size_t>(index)); }
    QWidget* itemOf(std::int64_t questionId) const;

    // The answer handlers, each for the control whose event it takes. A database error passes to the
    // caller; the row stays as it was. A choice then shows it again; a typed answer keeps what was typed,
    // marked as not stored and pending. An open answer with MaxCharacters takes no more than that many
    // characters (code points) as it is typed or pasted (qtplatform::holdToLength).
    void SpeedButtonOnClick(TAnswerButton* button);
    void SpinBoxOnChange(TAnswerSpinBox* box);
    void MemoOnChange(TAnswerMemo* memo);
    void ComboBoxOnChange(TAnswerComboBox* box);
    void TimeEditOnChange(TAnswerTime* edit);
    void DateEditOnChange(TAnswerDate* edit);
    void ClearButtonOnClick(TAnswerClearButton* button);
    void OnAmountEdit(TAmountBox* box);
    // The id for a new answer row.
    std::int64_t GetElementId();

private:
    void clearItems();
    void CreateItem(const TQuestionPlan& plan);
    // The answer control of the question's answer group, one function per control.
    void AnswerElement(QWidget* answerLayout, const TQuestionPlan& plan);
    void comboBoxElement(QWidget* answerLayout, const TQuestionPlan& plan);
    void buttonRowElement(QWidget* answerLayout, const TQuestionPlan& plan);
    void spinBoxElement(QWidget* answerLayout, const TQuestionPlan& plan);
    void memoElement(QWidget* answerLayout, const TQuestionPlan& plan);
    // The date edit or the time edit.
    void dateTimeElement(QWidget* answerLayout, const TQuestionPlan& plan);
    void AmountField(QWidget* captionLayout, const TQuestionPlan& plan);
    void TextElement(QWidget* captionLayout, const TQuestionPlan& plan);
    bool CheckComboBoxGroup(const std::vector<TAnswerRow>& answers) const;
    void CreateComboBoxItems(TAnswerComboBox* box, const TQuestionPlan& plan);
    void CreateButtonGroup(TButtonAnswerLayout* layout, const TQuestionPlan& plan);
    // The control fills the answer row, with its clear button at the right.
    void placeWithClearButton(QWidget* answerLayout, QWidget* control, const TQuestionPlan& plan);
    // The store of a typed answer: its failure, if any, and whether its mark is new or gives another reason
    // (the user has not been told). The field keeps what was typed, marked, when it fails; its mark goes
    // when it succeeds.
    struct TypedStore {
        std::exception_ptr failure;
        bool news = false;
    };
    TypedStore storeNumber(TNumberBox* box);
    TypedStore storeMemo(TAnswerMemo* memo);
    TypedStore storeDateTime(TDateTimeAnswer* edit);
    // Raises a failure that the user has not been told.
    static void tell(const TypedStore& store);
    // Runs the write of a control's answer; when it fails, the control shows the question's stored row
    // again before the failure passes on.
    void writeShowingStored(QWidget* control, std::int64_t questionId, const std::function<void()>& write);
    // Shows the question's stored row in the control, emitting nothing.
    void showStored(QWidget* control, std::int64_t questionId);
    int rowHeight() const { return fPhone ? 120 : 96; }

    TQuestionlistStatements m_data;
    std::int64_t fQuestionGroupId = 0;
    bool fPhone = false;
    float fTextHeight = 48;
    float fMaxWidth = 0;
    float fMaxHeight = 0;
    bool fCheckNo = false;
    std::string fNoMessage;

    QVBoxLayout* m_layout;
    std::vector<QWidget*> m_rows;
    std::vector<TAnswerMemo*> m_memos;
    std::vector<TNumberBox*> m_numbers; // number and amount boxes
    std::vector<TDateTimeAnswer*> m_dates;
};
