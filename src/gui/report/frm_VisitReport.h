#pragma once
// The report editor: one visit report on four tabs along the bottom. "Details" holds the relation, the
// document type, the contact person and the conversation report; "Groepen" the report's groups, each
// opened in the group editor; "Afspraken" the follow-up appointments; "Status" the status buttons, the
// ready date and the customer's and controller's signatures.
//
// How the main screen opens a report (an existing one from its row, or a new one once it is stored):
//
//     fOpenedDocument = id;   // or fNewDocument = true for a new report
//     if (auto* stack = qtplatform::ScreenStack::instance())
//         TFrmVisitReport::Open(*stack, id, fPhone);
//
// in a handler connected with qtplatform::connectHandler, which shows the error of a failed opening.
// Open makes the editor at the stack's size, offers the controller's signature when the configuration
// value "signController" is "true", loads the report and pushes the editor. A report that cannot be
// loaded ("Error laden document ...", or an error of the appointment or group list) raises to the caller
// and no editor is shown; so does a device number in the connection settings that cannot be used (the
// message names it), as the editor could not store the report. When the editor closes, the screen below is
// activated again (the main screen then refreshes the report's row, or rebuilds its list after a new report).
//
// Saving: the contact and the conversation report are stored, each in its own column, when their field is
// left; a signature when it is confirmed in the signature form (phone), when a stroke on it ends (tablet)
// and when it is cleared; "Concept", and a press that releases a status, in the status column the moment
// it is pressed (the upload does not take such a report, so what is typed after it is never sent before
// the user marks the report ready again). The whole report row (with the status, the ready date and the
// coordinates) is written when the editor closes and after a change of relation or document type; groups,
// answers and appointments are written at once by their own actions, so closing never discards anything. An
// input whose store fails stays as it is, marked as not stored (qtplatform::markNotStored), and is stored
// again when it is finished again or when the editor closes; its error is shown, unless it was marked
// already. While one is marked, "Gereed" and "Niet uitvoerbaar" are refused with a message that names it,
// so that a report never goes to the office without what the user sees in it. When the row cannot be
// written on close, the error is shown and the editor stays open with everything typed. A text that the
// user did not change is written back as it was stored.
#include "core/platform/DateTime.h"
#include "gui/platform/ScreenStack.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TFrmVisitReport;
}
namespace platform {
class Query;
}
namespace qtplatform {
class KeyboardAvoidance;
class LongTapRecognizer;
} // namespace qtplatform
class QListWidget;
class QListWidgetItem;
class QToolButton;
class TAppointmentView;
class TGroupView;
class TkzImage64;

class TFrmVisitReport : public qtplatform::Screen {
    Q_OBJECT
public:
    // FormCreate: the "Details" tab, the appointment order by number ascending, the controller's
    // signature offered.
    explicit TFrmVisitReport(QWidget* parent = nullptr);
    ~TFrmVisitReport() override;

    // Makes an editor for the report, sized to the stack, with the controller's signature offered when
    // the configuration value "signController" is "true"; loads the report and pushes the editor. Errors
    // of the load pass to the caller; the editor is then freed and the stack is unchanged. Without a
    // usable device number (ConnectionValues.h) it raises before it makes the editor.
    static TFrmVisitReport* Open(qtplatform::ScreenStack& stack, std::int64_t documentId, bool phone);

    std::int64_t DocumentId() const { return fDocumentId; }
    // Stores the id and sets the title.
    void SetDocumentId(std::int64_t value);
    std::int64_t DocumentKind() const { return fDocumentKind; }
    // Stores the kind and shows its description; a kind that is not on the device shows its id marked
    // "(niet gevonden)".
    void SetDocumentKind(std::int64_t value);
    std::int64_t Relation() const { return fRelation; }
    // Stores the relation and shows it with its kind; a relation that no relation table holds shows its
    // id marked "(niet gevonden)" under the label "Relatie:".
    void SetRelation(std::int64_t value);
    bool Phone() const { return fPhone; }
    // Stores the layout and wires the signature images: on a phone they open the signature form.
    // SignControllerAvailable must be set first.
    void SetPhone(bool value);
    bool SignControllerAvailable() const { return fSignControllerAvailable; }
    void SetSignControllerAvailable(bool value) { fSignControllerAvailable = value; }

    // Loads the report DocumentId into the form. Errors of the row or the signatures are raised as
    // "Error laden document <message>"; those of the appointment and group lists unchanged.
    void LoadDocument();
    // Writes the whole report row with this device's number.
    void StoreDocument();
    // Stores the contact or the conversation report in its column when it differs from what is stored or
    // is marked as not stored.
    void StoreTextField(QWidget* field);
    // Stores a signature image's text in its column (empty text while it is not signed).
    void StoreSignature(TkzImage64* image);

    // The orientation the signature rows are laid out for: the screen's own unless set.
    void setPortraitOverride(std::optional<bool> portrait);

    // ---- Event handlers ----
    void FormActivate();
    void screenActivated() override;
    // FormClose: stores the report row; false (with the error shown) keeps the editor open.
    bool screenCanClose() override;
    void screenClosing() override;
    void FormResize();
    // Closes the editor (through the screen stack, which asks screenCanClose).
    void btn_saveClick();
    void btnEditRelationClick();
    void btnEditDocumentClick();
    void sb_conceptClick();
    void sb_gereedClick();
    void sb_notPossibleClick();

    // Signatures: a tap on an image on a phone opens the signature form; on a tablet the images take the
    // strokes and the clear buttons ask "Handtekening verwijderen?".
    void sgnCustomerClick();
    void sgnControllerClick();
    void btnClearSignCustomerClick();
    void btnClearSignControllerClick();

    void btnAddGroupClick();
    void btnAddAppointmentClick();
    void btnEditAppointmentClick();
    void btnOrderAppointmentsClick();
    // A press on an item of either list.
    void ListBoxItemMouseDown() { fInitialTap = true; }
    // Gestures of the lists: only a long tap (264) right after a press on an item, with a selected item,
    // asks to delete it.
    void lstQuestionlistGroupsGesture(int gestureId);
    void lstAppointmentsGesture(int gestureId);
    void ClickOpenGroupButton(std::int64_t groupId);

    // ---- Lists ----
    void CreateGroups();
    void UpdateGroupItem(TGroupView* item);
    void CreateAppointments();
    TGroupView* groupView(std::int64_t groupId) const;

    // ---- State ----
    std::int64_t Status() const { return fStatus; }
    const std::string& Longitude() const { return fLongitude; }
    const std::string& Latitude() const { return fLatitude; }
    platform::DateTime ReadyDate() const { return fReadyDate; }
    const std::string& MainOrder() const { return fMainOrder; }
    const std::string& AscDesc() const { return fAscDesc; }
    std::optional<std::int64_t> OpenedGroup() const { return fOpenedGroup; }
    bool GroupAdded() const { return fGroupAdded; }
    bool LocationSensorActive() const { return fLocationSensorActive; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void FillGeneral(const platform::Query& qry);
    void LoadSignatures(const platform::Query& qry);
    void SetPhoneSignatures();
    void FillSignCustomer(const std::string& text);
    void FillSignController(const std::string& text);
    // The signature form for one image; field is the image's confirmed signature text.
    void EditSignatureOf(TkzImage64* image, std::string& field, const char* title);
    void ClearSignature(TkzImage64* image);
    // The contact and the conversation report.
    std::array<QWidget*, 2> textFields() const;
    // The fields that hold what is not stored (marked), named by their labels: "Contactpersoon, Handtekening
    // klant"; empty when every field is stored. The group editor's answers need no place here: it does
    // not close while one of them is not stored.
    std::string notStoredFields() const;
    // Runs the store of one input: true when it succeeded (the input's mark goes). When it fails the
    // input is marked with the error, which is raised unless the input was marked already.
    bool StoreInput(QWidget* field, const std::function<void()>& write);
    void ShowStatus();
    void PressStatus(std::int64_t button);
    void CheckOrientation();
    bool portrait() const;
    void ApplyStyleLookups();
    void CreateGroupItem(TGroupView* item, const platform::Query& row);
    // Fills an appointment row from the query's row; returns the row's height.
    int CreateAppointmentItem(TAppointmentView* item, const platform::Query& row,
                              const platform::DateTime& now);
    void OpenGroup(std::int64_t groupId);
    // A gesture of a list: after a press on an item, a long tap with a selected item asks the question
    // and on Yes deletes that item's record and rebuilds the list.
    void DeleteOnLongTap(int gestureId, const QListWidget* list, const char* question,
                         const std::function<void(std::int64_t)>& deleteAndRebuild);
    void memConversationReportEnter() { fInitialEnter = true; }
    void memConversationReportExit();
    void FormVirtualKeyboardShown();

    std::unique_ptr<Ui::TFrmVisitReport> ui;
    qtplatform::KeyboardAvoidance* fKeyboard = nullptr;
    qtplatform::LongTapRecognizer* fGroupTaps = nullptr;
    qtplatform::LongTapRecognizer* fAppointmentTaps = nullptr;

    std::string fLongitude, fLatitude;
    std::int64_t fStatus = 0;
    std::int64_t fDocumentId = 0;
    std::string fSignCustomer, fSignController;
    bool fSignControllerAvailable = true;
    bool fPhone = false;
    bool fAllowDraw = true;
    std::int64_t fRelation = 0;
    std::int64_t fDocumentKind = 0;
    std::optional<std::int64_t> fOpenedGroup;
    std::string fMainOrder = "vas_id";
    std::string fAscDesc = "asc";
    bool fGroupAdded = false;
    bool fInitialTap = false;
    bool fInitialEnter = false;
    platform::DateTime fReadyDate;
    bool fLocationSensorActive = false;
    std::optional<bool> fPortraitOverride;
};
