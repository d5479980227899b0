#pragma once
// The group editor: one group of a report on its own screen, with its name, its group kind, the questions
// of the kind's question list with their answers, and a remark. Answers are written by the question list
// the moment they change; the group row (name, kind, ready state, remark) is written when the editor
// closes. btnReady closes it as ready (state 1); btnNotReady, the back key and every other way of closing
// store state 0, also for a group that was ready before.
//
// How the report editor opens a group:
//
//     TfrmGroup* editor = TfrmGroup::Open(stack, documentId, documentKindId, groupId, phone);
//
// makes the editor at the stack's size, sets DocumentId and Phone, then GroupId, fills the kind combo
// with the currently valid group kinds of the report's document kind, loads the group and pushes the
// editor on the stack. A failing load raises to the caller and nothing is pushed. When the editor closes,
// it writes the group row and emits groupClosed(groupId); the screen below then becomes the top screen
// again, and its screenActivated is the place to refresh that group's row from the database.
//
// A write that fails while the editor closes by its own buttons keeps it open and shows the error, so
// nothing typed is lost.
#include "gui/platform/ScreenStack.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TfrmGroup;
}
namespace qtplatform {
class KeyboardAvoidance;
}
class TNewQuestionlist;

class TfrmGroup : public qtplatform::Screen {
    Q_OBJECT
public:
    explicit TfrmGroup(QWidget* parent = nullptr);
    ~TfrmGroup() override;

    static TfrmGroup* Open(qtplatform::ScreenStack& stack, std::int64_t documentId,
                           std::int64_t documentKindId, std::int64_t groupId, bool phone);

    std::int64_t GroupId() const { return fGroupId; }
    // Also sets the title: "Groep:" (translated), a blank and the id without its sign.
    void SetGroupId(std::int64_t value);
    std::int64_t DocumentId() const { return fDocumentId; }
    void setDocumentId(std::int64_t value) { fDocumentId = value; }
    std::int64_t GroupKind() const { return fGroupKind; }
    // Records the kind and its question list. After the load it first deletes every answer of the group,
    // without a question, and then rebuilds the question list; when the answers cannot be deleted, the
    // kind stays as it was.
    void SetGroupKind(std::int64_t value);
    bool Phone() const { return fPhone; }
    void setPhone(bool value) { fPhone = value; }
    bool Ready() const { return fReady; }
    std::int64_t QuestionlistGroupId() const { return fQuestionlistGroupId; }

    // Fills the kind combo with the currently valid group kinds of a document kind (text the name, tag the
    // id), selecting none.
    void FillGroupKinds(std::int64_t documentKindId);
    // Reads the group and builds its question list; the load's own choice of the stored kind only records
    // it. A stored kind that is not offered (ended, or no longer on the device) is added to the combo as
    // the current choice, with its questions, until the user chooses another. A question whose answer
    // group is not found is left out with a message that names it, and the group opens with the other
    // questions.
    void LoadGroup();
    void LoadGeneral();
    void LoadQuestionList();
    void StoreGroup();

    void btnReadyClick();
    void btnNotReadyClick();
    // Writes pending answer text and the group row and leaves the stack; true when it closed. A failing
    // write shows its message and keeps the editor open.
    bool CloseEditor();
    // The window closes over the editor: pending answer text and the group row are written first; a
    // failing write shows its message and keeps the editor (and the window) open.
    bool screenCanClose() override;
    void screenClosing() override;

    TNewQuestionlist* lstGroupQuestions() const;
    qtplatform::KeyboardAvoidance* keyboardAvoidance() const { return fKeyboard; }

signals:
    void groupClosed(qint64 groupId);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // A kind chosen by the user in the combo.
    void cbGroupKindsChange(int index);
    // The combo's item of the kind now in use; the stored kind's own item goes when it is not that one.
    void kindChanged(int index);
    // The name of the group's stored kind, or its id marked "(niet gevonden)" when the device lacks it.
    static std::string StoredKindName(std::int64_t kind);
    void memRemarksEnter();
    void memRemarksExit();
    // The keyboard came up: a focused remarks memo is sized to the room above it.
    void keyboardShown();
    void tabChanged();

    std::unique_ptr<Ui::TfrmGroup> ui;
    qtplatform::KeyboardAvoidance* fKeyboard = nullptr;
    std::int64_t fGroupId = 0;
    std::int64_t fDocumentId = 0;
    std::int64_t fGroupKind = 0;
    std::int64_t fQuestionlistGroupId = 0;
    bool fPhone = false;
    bool fReady = false;
    bool fStartUp = true;
    bool fInitialEnter = false;
    bool fClosed = false;
    int m_kindIndex = -1;       // the combo item of the kind in use
    int m_storedKindIndex = -1; // the item added for a stored kind that is not offered
};
