#include "gui/report/frm_VisitReport.h"

#include "core/data/CommonFunctions.h"
#include "core/data/ConnectionValues.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "core/reports/dm_Data.h"
#include "core/screens/PickItems.h"
#include "core/screens/ReportStatus.h"
#include "core/screens/VisitReportLayout.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/DateTimeField.h"
#include "gui/platform/KeyboardAvoidance.h"
#include "gui/platform/ListUpdate.h"
#include "gui/platform/LongTapRecognizer.h"
#include "gui/platform/StoredText.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/VirtualKeyboard.h"
#include "gui/report/AppointmentView.h"
#include "gui/report/DialogWidgets.h"
#include "gui/report/GroupView.h"
#include "gui/report/Image64.h"
#include "gui/report/SignatureArea.h"
#include "gui/report/VisitReportLook.h"
#include "gui/report/frm_Appointment.h"
#include "gui/report/frm_CreateGroup.h"
#include "gui/report/frm_Group.h"
#include "gui/report/frm_Relation.h"
#include "gui/report/frm_SelectDocumentType.h"
#include "gui/report/frm_Signature.h"
#include "gui/report/frm_Sort.h"
#include "ui_frm_VisitReport.h"

#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <string>
#include <utility>

using qtplatform::connectHandler;
using qtplatform::toQString;
using qtplatform::toStdString;

namespace {

TdmData& reportData()
{
    if (!dmData)
        throw platform::Error("Geen rapportgegevens geopend");
    return *dmData;
}

// What a signature image contributes to the report row: its picture while it is signed, else empty text.
std::string signatureText(TkzImage64* image)
{
    return image->SignatureSet() ? image->GetStringBase64() : std::string();
}

QDate toQDate(const platform::DateTime& value)
{
    return qtplatform::toQDateTime(value).date();
}

} // namespace

TFrmVisitReport::TFrmVisitReport(QWidget* parent)
    : Screen(parent), ui(std::make_unique<Ui::TFrmVisitReport>())
{
    ui->setupUi(this);
    FormCreate();
}

TFrmVisitReport::~TFrmVisitReport() = default;

TFrmVisitReport* TFrmVisitReport::Open(qtplatform::ScreenStack& stack, std::int64_t documentId, bool phone)
{
    // The report row takes this device's number when the editor closes: without a usable one the editor
    // could not store what it holds, so it does not open.
    RefuseUnusableDeviceNumber("Het verslag kan niet worden geopend.");
    const bool signController = GetConfigOption("signController") == "true";
    auto editor = std::make_unique<TFrmVisitReport>();
    if (stack.width() > 0)
        editor->resize(stack.size());
    editor->SetDocumentId(documentId);
    editor->SetSignControllerAvailable(signController);
    editor->SetPhone(phone);
    editor->LoadDocument();
    TFrmVisitReport* shown = editor.release();
    stack.push(shown);
    return shown;
}

void TFrmVisitReport::FormCreate()
{
    fGroupAdded = fInitialTap = fInitialEnter = false;
    fOpenedGroup.reset();
    ui->tc_bezoekverslag->setCurrentWidget(ui->ti_details);
    fSignControllerAvailable = true;
    fLocationSensorActive = true; // its readings are not used: the row's coordinates are written back
    fMainOrder = "vas_id";
    fAscDesc = "asc";
    // A field that takes the focus no longer brings up the on-screen keyboard, for the rest of the run.
    qtplatform::setVKAutoShowMode(qtplatform::VKAutoShowMode::Never);
    setUpVisitReportLook(*ui);

    connectHandler(ui->btn_save, &QAbstractButton::clicked, this, &TFrmVisitReport::btn_saveClick);
    connectHandler(ui->btnEditRelation, &QAbstractButton::clicked, this,
                   &TFrmVisitReport::btnEditRelationClick);
    connectHandler(ui->btnEditDocument, &QAbstractButton::clicked, this,
                   &TFrmVisitReport::btnEditDocumentClick);
    connectHandler(ui->sb_concept, &QAbstractButton::clicked, this, &TFrmVisitReport::sb_conceptClick);
    connectHandler(ui->sb_gereed, &QAbstractButton::clicked, this, &TFrmVisitReport::sb_gereedClick);
    connectHandler(ui->sb_notPossible, &QAbstractButton::clicked, this,
                   &TFrmVisitReport::sb_notPossibleClick);
    connectHandler(ui->btnAddGroup, &QAbstractButton::clicked, this, &TFrmVisitReport::btnAddGroupClick);
    connectHandler(ui->btnAddAppointment, &QAbstractButton::clicked, this,
                   &TFrmVisitReport::btnAddAppointmentClick);
    connectHandler(ui->btnEditAppointment, &QAbstractButton::clicked, this,
                   &TFrmVisitReport::btnEditAppointmentClick);
    connectHandler(ui->btnOrderAppointments, &QAbstractButton::clicked, this,
                   &TFrmVisitReport::btnOrderAppointmentsClick);
    connectHandler(ui->btnClearSignCustomer, &QAbstractButton::clicked, this,
                   &TFrmVisitReport::btnClearSignCustomerClick);
    connectHandler(ui->btnClearSignController, &QAbstractButton::clicked, this,
                   &TFrmVisitReport::btnClearSignControllerClick);
    connect(ui->edtContact, &QLineEdit::returnPressed, ui->edtContact, &QWidget::clearFocus);
    // The contact and the conversation report are stored when they are left, a signature on a tablet when
    // a stroke on it ends.
    ui->edtContact->installEventFilter(this);
    for (TkzImage64* image : {ui->signCustomer, ui->signController})
        connectHandler(image, &TkzImage64::strokeEnded, this, [this, image] { StoreSignature(image); });
    // The images show a signature undistorted also where it was drawn in another shape (the signature
    // form, the other orientation).
    ui->signCustomer->SetKeepAspectRatio(true);
    ui->signController->SetKeepAspectRatio(true);
    // On a phone a tap on an image opens the signature form (SetPhoneSignatures).
    connectHandler(ui->signCustomer, &TkzImage64::clicked, this, [this] {
        if (fPhone)
            sgnCustomerClick();
    });
    connectHandler(ui->signController, &TkzImage64::clicked, this, [this] {
        if (fPhone && fSignControllerAvailable)
            sgnControllerClick();
    });

    // Long taps on the lists' items; a press on an item (on any part of it) selects it and allows the
    // next gesture to act. A press beside the items takes that right away again, so that a long tap
    // there never deletes the item that an earlier tap selected.
    auto pressOn = [this](QListWidget* list) {
        return [this, list](const QPoint& pos) {
            if (qtplatform::selectRowUnderPress(list, pos))
                ListBoxItemMouseDown();
            else
                fInitialTap = false;
        };
    };
    fGroupTaps = new qtplatform::LongTapRecognizer(ui->lstQuestionlistGroups);
    connectHandler(fGroupTaps, &qtplatform::LongTapRecognizer::pressed, this,
                   pressOn(ui->lstQuestionlistGroups));
    connectHandler(fGroupTaps, &qtplatform::LongTapRecognizer::gestured, this,
                   &TFrmVisitReport::lstQuestionlistGroupsGesture);
    // Appointment rows may be dragged to another place; the list keeps that place only until it is
    // built again, and nothing is stored.
    ui->lstAppointments->setDragDropMode(QAbstractItemView::InternalMove);
    ui->lstAppointments->setDefaultDropAction(Qt::MoveAction);
    fAppointmentTaps = new qtplatform::LongTapRecognizer(ui->lstAppointments);
    connectHandler(fAppointmentTaps, &qtplatform::LongTapRecognizer::pressed, this,
                   pressOn(ui->lstAppointments));
    connectHandler(fAppointmentTaps, &qtplatform::LongTapRecognizer::gestured, this,
                   &TFrmVisitReport::lstAppointmentsGesture);

    // The conversation report above the on-screen keyboard, while "Details" is the active tab.
    fKeyboard = new qtplatform::KeyboardAvoidance(this, ui->vertScrollDetails, ui->layMainDetails, true);
    fKeyboard->setOnKeyboardShown([this] { FormVirtualKeyboardShown(); });
    connectHandler(ui->tc_bezoekverslag, &QTabWidget::currentChanged, this, [this] {
        const bool details = ui->tc_bezoekverslag->currentWidget() == ui->ti_details;
        fKeyboard->setScrollBox(details ? ui->vertScrollDetails : nullptr,
                                details ? ui->layMainDetails : nullptr);
    });
    ui->memConversationReport->installEventFilter(this);
    ui->laySignature->installEventFilter(this);
    ApplyStyleLookups();
}

// ---- Title, document type and relation ----

void TFrmVisitReport::SetDocumentId(std::int64_t value)
{
    fDocumentId = value;
    ui->lb_mainToolbar->setText(toQString(VisitReportTitle(translatestr("Bezoekverslag"), value)));
}

void TFrmVisitReport::SetDocumentKind(std::int64_t value)
{
    fDocumentKind = value;
    auto qry = reportData().LoadDocumentKind(value);
    // A kind that is no longer on the device shows its stored id, marked as not found.
    ui->edtDocument->setText(
        toQString(qry->eof() ? NotFoundFieldText(value) : qry->field("adk_description").asString()));
}

void TFrmVisitReport::SetRelation(std::int64_t value)
{
    fRelation = value;
    auto qry = reportData().LoadRelation(value);
    if (!qry || qry->eof()) {
        // No relation table holds it: the field shows the stored id, marked as not found; the id is kept
        // and written back by saving, until another relation is chosen.
        ui->edtRelation->setText(toQString(NotFoundFieldText(value)));
        ui->lbRelation->setText(toQString(translatestr("Relatie:")));
        return;
    }
    const std::int64_t kind = qry->field("rel_kind_id").asInteger();
    auto part = [&qry](const char* column) {
        return qry->hasField(column) ? qry->field(column).asString() : std::string();
    };
    ui->edtRelation->setText(toQString(RelationFieldText(kind, part("cn_more_id"), part("cn_firstname"),
                                                         part("pe_voorvoegsels"), part("cn_lastname"))));
    ui->lbRelation->setText(toQString(reportData().GetRelationKindDescription(kind) + ":"));
}

// ---- Loading ----

void TFrmVisitReport::LoadDocument()
{
    {
        platform::ActivityScope activity(translatestr("Laden algemeen"));
        const auto qry = reportData().LoadVisitReport(fDocumentId);
        try {
            FillGeneral(*qry);
            activity.show(translatestr("Laden handtekeningen"));
            LoadSignatures(*qry);
        } catch (const std::exception& e) {
            throw platform::Error(translatestr("Error laden document") + " " + e.what());
        }
    }
    // The lists show and hide their own messages.
    CreateAppointments();
    CreateGroups();
}

void TFrmVisitReport::FillGeneral(const platform::Query& qry)
{
    qtplatform::showStoredText(ui->edtContact, qry.field("vrs_contact").asString());
    qtplatform::showStoredText(ui->memConversationReport, qry.field("vrs_conversation_report").asString());
    SetRelation(qry.field("vrs_relation").asInteger());
    SetDocumentKind(qry.field("vrs_document_kind").asInteger());
    // Only a report made on the device may get another relation or document type.
    const bool localMade = qry.field("vrs_local_made").asInteger() == 1;
    ui->btnEditRelation->setVisible(localMade);
    ui->btnEditDocument->setVisible(localMade);
    fReadyDate =
        UTCStringToDateTime(qry.field("vrs_datetime_ready").asString(), platform::clock().now().datePart());
    ui->ed_gereedDatum->setDate(toQDate(fReadyDate));
    fStatus = qry.field("vrs_state").asInteger();
    ShowStatus();
    fLongitude = qry.field("vrs_longitude").asString();
    fLatitude = qry.field("vrs_latitude").asString();
}

// ---- Changing the relation or the document type ----

void TFrmVisitReport::btnEditRelationClick()
{
    const std::optional<std::int64_t> relation = PickRelation(reportData(), fDocumentKind);
    if (!relation)
        return;
    SetRelation(*relation);
    StoreDocument();
}

void TFrmVisitReport::btnEditDocumentClick()
{
    platform::prompts().showMessage(translatestr("Als u het documenttype wijzigt dan worden alle aangemaakte "
                                                 "groepen verwijderd en opnieuw aangemaakt voor het nieuwe "
                                                 "documenttype!"));
    // The picker sizes its panel to the kinds: 48 per kind plus 132, at most its client height less 24.
    const std::optional<std::int64_t> kind = PickDocumentType(DocumentTypeItems(reportData()), std::nullopt);
    if (!kind)
        return;
    std::optional<std::int64_t> relation;
    if (!reportData().CheckRelationAvailableForDocumentKind(fRelation, *kind)) {
        relation = PickRelation(reportData(), *kind);
        if (!relation)
            return;
    }
    const std::int64_t oldKind = fDocumentKind, oldRelation = fRelation;
    try {
        // The old groups go and the row with the new kind is written together, so that the default groups
        // made next belong to the kind that the row holds.
        reportData().ChangeDocumentKind(fDocumentId, [&] {
            SetDocumentKind(*kind);
            if (relation)
                SetRelation(*relation);
            StoreDocument();
        });
    } catch (const std::exception& e) {
        // Nothing was deleted: the form shows the report as it is stored.
        platform::prompts().showMessage(e.what());
        SetDocumentKind(oldKind);
        SetRelation(oldRelation);
    }
    CreateGroups();
}

// ---- Status ----

void TFrmVisitReport::ShowStatus()
{
    ui->sb_concept->setChecked(fStatus == rsConcept);
    ui->sb_gereed->setChecked(fStatus == rsReady);
    ui->sb_notPossible->setChecked(fStatus == rsNotFeasible);
}

void TFrmVisitReport::PressStatus(std::int64_t button)
{
    const TStatusPress press = PressStatusButton(fStatus, button);
    // A report goes to the office only with what the user sees in it: a status that the upload takes is
    // refused while a field holds what is not stored.
    if (UploadTakes(press.Status)) {
        if (const std::string fields = notStoredFields(); !fields.empty()) {
            ShowStatus(); // a checkable button has already turned itself
            throw platform::Error(translatestr("Het bezoekverslag kan pas worden afgerond als alles is "
                                               "opgeslagen. Niet opgeslagen:") +
                                  " " + fields);
        }
    }
    // A status that the upload does not take is stored at once: a report taken back from "Gereed" must
    // never be sent with what is typed afterwards, also when the program ends before the editor closes.
    // When that store fails, nothing changes and the buttons keep showing the status as it was.
    if (!UploadTakes(press.Status)) {
        try {
            reportData().UpdateVisitReportStatus(fDocumentId, press.Status);
        } catch (const std::exception& e) {
            ShowStatus(); // a checkable button has already turned itself
            throw platform::Error(translatestr("De status is niet opgeslagen:") + " " + e.what());
        }
    }
    fStatus = press.Status;
    if (press.ReadyDateNow) {
        fReadyDate = platform::clock().now();
        ui->ed_gereedDatum->setDate(toQDate(fReadyDate));
    }
    if (press.ClearCoordinates) {
        fLongitude.clear();
        fLatitude.clear();
    }
    ShowStatus();
}

void TFrmVisitReport::sb_conceptClick()
{
    PressStatus(rsConcept);
}

void TFrmVisitReport::sb_gereedClick()
{
    PressStatus(rsReady);
}

void TFrmVisitReport::sb_notPossibleClick()
{
    PressStatus(rsNotFeasible);
}

// ---- Saving and closing ----

void TFrmVisitReport::StoreDocument()
{
    // A text that the user did not change is written back as it was stored.
    const std::string contact = qtplatform::textToStore(ui->edtContact);
    const std::string conversationReport = qtplatform::textToStore(ui->memConversationReport);
    try {
        // A device number that was made unusable while the editor was open leaves the row's own: the editor
        // never keeps what it holds because of a setting that cannot be reached from it.
        const std::optional<int> deviceID = OfficeNumber(GetConfigOption("mobiledeviceid"));
        reportData().UpdateVisitReport(fDocumentId, fRelation, fDocumentKind, fStatus, contact,
                                       conversationReport, fLongitude, fLatitude,
                                       signatureText(ui->signCustomer), signatureText(ui->signController),
                                       fReadyDate, deviceID);
    } catch (const std::exception& e) {
        for (QWidget* field : textFields()) {
            if (qtplatform::textChanged(field))
                qtplatform::markNotStored(field, e.what());
        }
        throw;
    }
    qtplatform::textStored(ui->edtContact, contact);
    qtplatform::textStored(ui->memConversationReport, conversationReport);
    qtplatform::clearNotStoredMark(ui->signCustomer);
    qtplatform::clearNotStoredMark(ui->signController);
}

// ---- Inputs stored when the user finishes them ----

std::array<QWidget*, 2> TFrmVisitReport::textFields() const
{
    return {ui->edtContact, ui->memConversationReport};
}

std::string TFrmVisitReport::notStoredFields() const
{
    const std::pair<const QWidget*, const QLabel*> fields[] = {
        {ui->edtContact, ui->lbContact},
        {ui->memConversationReport, ui->lbConversationReport},
        {ui->signCustomer, ui->lblSignCustomer},
        {ui->signController, ui->lblSignController},
    };
    std::string names;
    for (const auto& [field, label] : fields) {
        if (!qtplatform::isMarkedNotStored(field))
            continue;
        QString name = label->text().trimmed();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        names += (names.empty() ? "" : ", ") + toStdString(name);
    }
    return names;
}

bool TFrmVisitReport::StoreInput(QWidget* field, const std::function<void()>& write)
{
    const bool marked = qtplatform::isMarkedNotStored(field);
    try {
        write();
    } catch (const std::exception& e) {
        qtplatform::markNotStored(field, e.what());
        if (!marked)
            throw;
        return false; // the mark already says so; it now gives this reason
    }
    qtplatform::clearNotStoredMark(field);
    return true;
}

void TFrmVisitReport::StoreTextField(QWidget* field)
{
    if (!qtplatform::textChanged(field) && !qtplatform::isMarkedNotStored(field))
        return;
    const std::string text = qtplatform::textToStore(field);
    const bool stored = StoreInput(field, [&] {
        if (field == ui->edtContact)
            reportData().UpdateVisitReportContact(fDocumentId, text);
        else
            reportData().UpdateVisitReportConversationReport(fDocumentId, text);
    });
    if (stored)
        qtplatform::textStored(field, text);
}

void TFrmVisitReport::StoreSignature(TkzImage64* image)
{
    const std::string text = signatureText(image);
    StoreInput(image, [&] {
        if (image == ui->signCustomer)
            reportData().UpdateVisitReportSignCustomer(fDocumentId, text);
        else
            reportData().UpdateVisitReportSignController(fDocumentId, text);
    });
}

bool TFrmVisitReport::screenCanClose()
{
    try {
        FormClose();
    } catch (const std::exception& e) {
        platform::prompts().showMessage(e.what());
        return false;
    }
    return true;
}

void TFrmVisitReport::FormClose()
{
    StoreDocument();
    fLocationSensorActive = false;
}

void TFrmVisitReport::screenClosing()
{
    fLocationSensorActive = false;
}

void TFrmVisitReport::btn_saveClick()
{
    if (auto* stack = qobject_cast<qtplatform::ScreenStack*>(parentWidget())) {
        stack->pop(this);
        return;
    }
    if (screenCanClose()) {
        screenClosing();
        hide();
    }
}

// ---- Activation and style ----

void TFrmVisitReport::screenActivated()
{
    platform::reportErrors([this] { FormActivate(); });
}

void TFrmVisitReport::FormActivate()
{
    ApplyStyleLookups();
    if (fOpenedGroup) {
        if (TGroupView* view = groupView(*fOpenedGroup))
            UpdateGroupItem(view);
    }
    if (fGroupAdded) {
        // Cleared first, so that a rebuild that fails is reported once.
        fGroupAdded = false;
        CreateGroups();
    }
}

void TFrmVisitReport::ApplyStyleLookups()
{
    // The style lookups of the current colour style.
    setStyleSheet(visitReportStyleSheet(qtplatform::barColour(qtplatform::currentColourStyle())));
}

// ---- Layout ----

void TFrmVisitReport::resizeEvent(QResizeEvent* event)
{
    Screen::resizeEvent(event);
    platform::reportErrors([this] { FormResize(); });
}

bool TFrmVisitReport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->laySignature && event->type() == QEvent::Resize)
        platform::reportErrors([this] { CheckOrientation(); });
    else if (watched == ui->memConversationReport && event->type() == QEvent::FocusIn)
        memConversationReportEnter();
    else if (watched == ui->memConversationReport && event->type() == QEvent::FocusOut)
        memConversationReportExit();
    // A field is left when the focus goes elsewhere, also to another window; a pop-up over it (its context
    // menu) does not leave it.
    if ((watched == ui->edtContact || watched == ui->memConversationReport) &&
        event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        platform::reportErrors([this, watched] { StoreTextField(static_cast<QWidget*>(watched)); });
    return Screen::eventFilter(watched, event);
}

void TFrmVisitReport::FormResize()
{
    // The three status buttons share their row in equal thirds by the row's own layout.
    CheckOrientation();
}

void TFrmVisitReport::setPortraitOverride(std::optional<bool> value)
{
    fPortraitOverride = value;
    platform::reportErrors([this] { CheckOrientation(); });
}

bool TFrmVisitReport::portrait() const
{
    if (fPortraitOverride)
        return *fPortraitOverride;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const Qt::ScreenOrientation o = screen->orientation();
        return o == Qt::PortraitOrientation || o == Qt::InvertedPortraitOrientation;
    }
    return height() >= width();
}

void TFrmVisitReport::CheckOrientation()
{
    try {
        const QWidget* area = ui->laySignature;
        const TSignatureLayoutPlan plan = SignatureLayoutPlan(
            {fPhone, fSignControllerAvailable, portrait(), area->width(), area->height()});
        const TSignatureArea signatures{.layLabels = ui->layLabels,
                                        .layImages = ui->layImages,
                                        .layButtons = ui->layButtons,
                                        .layExtra = ui->layExtra,
                                        .lblSignCustomer = ui->lblSignCustomer,
                                        .lblSignController = ui->lblSignController,
                                        .signCustomer = ui->signCustomer,
                                        .signController = ui->signController,
                                        .btnClearSignCustomer = ui->btnClearSignCustomer,
                                        .btnClearSignController = ui->btnClearSignController};
        signatures.Place(plan);
    } catch (const std::exception& e) {
        throw platform::Error(translatestr("Error orientatie controleren") + " " + e.what());
    }
}

// ---- Conversation report and the on-screen keyboard ----

void TFrmVisitReport::memConversationReportExit()
{
    ui->memConversationReport->setMaximumHeight(QWIDGETSIZE_MAX);
}

void TFrmVisitReport::FormVirtualKeyboardShown()
{
    QPlainTextEdit* memo = ui->memConversationReport;
    if (!memo->hasFocus())
        return;
    // The memo keeps its top and ends above the keyboard.
    const int height = this->height() - static_cast<int>(fKeyboard->FKBBounds().height() + 48);
    memo->setMaximumHeight(std::max(0, height));
    if (fInitialEnter) {
        memo->moveCursor(QTextCursor::End);
        fInitialEnter = false;
    }
}

// ---- Signatures ----

void TFrmVisitReport::SetPhone(bool value)
{
    fPhone = value;
    fAllowDraw = !value;
    // "Niet uitvoerbaar" fits a third of a phone's width in a smaller font.
    for (QToolButton* b : {ui->sb_concept, ui->sb_gereed, ui->sb_notPossible}) {
        QFont f = b->font();
        f.setPixelSize(value ? 11 : 14);
        b->setFont(f);
    }
    if (fPhone)
        SetPhoneSignatures();
    FormResize();
}

void TFrmVisitReport::SetPhoneSignatures()
{
    // The images only open the signature form; the clear buttons are hidden by the layout plan.
    ui->signCustomer->SetAllowDraw(fAllowDraw);
    if (fSignControllerAvailable)
        ui->signController->SetAllowDraw(fAllowDraw);
    ui->btnClearSignCustomer->hide();
    ui->btnClearSignController->hide();
}

void TFrmVisitReport::sgnCustomerClick()
{
    EditSignatureOf(ui->signCustomer, fSignCustomer, "Handtekening klant");
}

void TFrmVisitReport::sgnControllerClick()
{
    EditSignatureOf(ui->signController, fSignController, "Handtekening controleur");
}

void TFrmVisitReport::EditSignatureOf(TkzImage64* image, std::string& field, const char* title)
{
    const std::optional<TSignatureResult> signed_ =
        EditSignature(translatestr(title), field, image->SignatureSet());
    if (!signed_)
        return;
    field = signed_->Text;
    image->SetStringBase64(field);
    image->SetSignatureSet(signed_->SignatureSet);
    StoreSignature(image);
}

void TFrmVisitReport::FillSignCustomer(const std::string& text)
{
    fSignCustomer = text;
    ui->signCustomer->SetStringBase64(fSignCustomer);
}

void TFrmVisitReport::FillSignController(const std::string& text)
{
    fSignController = text;
    ui->signController->SetStringBase64(fSignController);
}

void TFrmVisitReport::btnClearSignCustomerClick()
{
    ClearSignature(ui->signCustomer);
}

void TFrmVisitReport::btnClearSignControllerClick()
{
    ClearSignature(ui->signController);
}

void TFrmVisitReport::ClearSignature(TkzImage64* image)
{
    // The confirmed text stays; an image that is not signed is stored as empty text.
    bool cleared = false;
    platform::prompts().question(translatestr("Handtekening verwijderen?"), platform::Buttons::YesNo,
                                 [image, &cleared](int answer) {
                                     if (answer == platform::mrYes) {
                                         image->Clear();
                                         cleared = true;
                                     }
                                 });
    if (cleared)
        StoreSignature(image);
}

void TFrmVisitReport::LoadSignatures(const platform::Query& qry)
{
    try {
        ui->signCustomer->Clear();
        fSignCustomer = qry.field("vrs_signcustomer").asString();
        ui->signCustomer->SetSignatureSet(!fSignCustomer.empty());
        FillSignCustomer(fSignCustomer);

        ui->signController->Clear();
        fSignController = qry.field("vrs_signcontroller").asString();
        ui->signController->SetSignatureSet(!fSignController.empty());
        FillSignController(fSignController);
    } catch (const std::exception& e) {
        throw platform::Error(translatestr("Error laden handtekeningen") + " " + e.what());
    }
}

// ---- Groups ----

TGroupView* TFrmVisitReport::groupView(std::int64_t groupId) const
{
    return qobject_cast<TGroupView*>(rowView(ui->lstQuestionlistGroups, groupId));
}

void TFrmVisitReport::CreateGroups()
{
    platform::ActivityScope activity(translatestr("Laden groepen"));
    QListWidget* list = ui->lstQuestionlistGroups;
    list->clear();
    fOpenedGroup.reset();
    auto qry = reportData().LoadVisitreportGroups(fDocumentId);
    qtplatform::ListUpdate update(list);
    for (; !qry->eof(); qry->next()) {
        const std::int64_t tag = qry->field("dgs_id").asInteger();
        auto* view = new TGroupView(tag, fPhone);
        CreateGroupItem(view, *qry);
        connectHandler(view, &TGroupView::openClicked, this, &TFrmVisitReport::ClickOpenGroupButton);
        addRowView(list, tag, view, 48);
    }
}

void TFrmVisitReport::CreateGroupItem(TGroupView* item, const platform::Query& row)
{
    item->setStatus(row.field("dgs_state").asInteger());
    const std::string name = row.field("dgs_name").asString();
    const std::string kind = row.field("dgk_name").asString();
    // A group that still carries its kind's name shows no kind beside it.
    item->lbGroupKind->setText(kind != name ? toQString(kind) : QString());
    item->lbGroupName->setText(toQString(name));
}

void TFrmVisitReport::UpdateGroupItem(TGroupView* item)
{
    try {
        auto group = reportData().LoadGroup(item->Tag());
        item->setStatus(group->field("dgs_state").asInteger());
        item->lbGroupName->setText(toQString(group->field("dgs_name").asString()));
        auto kind = reportData().LoadGroupKind(group->field("dgs_group_kind").asInteger());
        item->lbGroupKind->setText(kind->eof() ? QString() : toQString(kind->field("dgk_name").asString()));
    } catch (const std::exception& e) {
        throw platform::Error(translatestr("Error update groep item") + e.what());
    }
}

void TFrmVisitReport::ClickOpenGroupButton(std::int64_t groupId)
{
    // The tapped row is the one that is refreshed when the group editor closes.
    fOpenedGroup = groupId;
    selectTag(ui->lstQuestionlistGroups, groupId);
    OpenGroup(groupId);
}

void TFrmVisitReport::OpenGroup(std::int64_t groupId)
{
    // The group editor lies above this editor until it closes; this editor's activation then refreshes
    // the opened group's row.
    auto* stack = qobject_cast<qtplatform::ScreenStack*>(parentWidget());
    if (!stack)
        stack = qtplatform::ScreenStack::instance();
    if (!stack)
        throw platform::Error("Geen scherm voor de groep");
    TfrmGroup::Open(*stack, fDocumentId, fDocumentKind, groupId, fPhone);
}

void TFrmVisitReport::btnAddGroupClick()
{
    // The group is stored before the dialog closes: a store that fails keeps the dialog with what was typed.
    std::int64_t id = 0;
    const auto store = [&](const TNewGroup& group) {
        try {
            id = reportData().AddDocumentGroup(fDocumentId, group.GroupKind, group.Name);
        } catch (const std::exception& e) {
            throw platform::Error(translatestr("Error toevoegen groep") + " " + e.what());
        }
    };
    if (!PickNewGroup(GroupKindItems(reportData(), fDocumentKind), store))
        return;
    // The list is rebuilt when the editor is active again, so the new group is listed once its editor
    // has closed.
    fGroupAdded = true;
    OpenGroup(id);
}

void TFrmVisitReport::lstQuestionlistGroupsGesture(int gestureId)
{
    // The group goes with its answers, so no later group can take them over.
    DeleteOnLongTap(gestureId, ui->lstQuestionlistGroups, "Groep verwijderen?", [this](std::int64_t id) {
        reportData().DeleteGroup(id);
        CreateGroups();
    });
}

void TFrmVisitReport::DeleteOnLongTap(int gestureId, const QListWidget* list, const char* question,
                                      const std::function<void(std::int64_t)>& deleteAndRebuild)
{
    if (!fInitialTap)
        return;
    fInitialTap = false; // one press asks at most one question
    if (gestureId != qtplatform::LongTapRecognizer::kLongTap)
        return;
    const std::optional<std::int64_t> tag = selectedTag(list);
    if (!tag)
        return;
    platform::prompts().question(translatestr(question), platform::Buttons::YesNo, [&](int answer) {
        if (answer == platform::mrYes)
            deleteAndRebuild(*tag);
    });
}

// ---- Appointments ----

void TFrmVisitReport::CreateAppointments()
{
    platform::ActivityScope activity(translatestr("Laden afspraken"));
    QListWidget* list = ui->lstAppointments;
    list->clear();
    auto qry = reportData().LoadVisitreportAppointments(fDocumentId, fMainOrder, fAscDesc);
    qtplatform::ListUpdate update(list);
    const platform::DateTime now = platform::clock().now();
    for (; !qry->eof(); qry->next()) {
        const std::int64_t tag = qry->field("vas_id").asInteger();
        auto* view = new TAppointmentView(tag, fPhone);
        const int height = CreateAppointmentItem(view, *qry, now);
        addRowView(list, tag, view, height);
    }
}

int TFrmVisitReport::CreateAppointmentItem(TAppointmentView* item, const platform::Query& row,
                                           const platform::DateTime& now)
{
    item->SetPerson(toQString(row.field("vas_person").asString()));
    item->lblDate->setText(toQString(AppointmentDateLabel(row.field("vas_date").asString(), now)));
    const std::string description = row.field("vas_description").asString();
    item->memDescription->setPlainText(toQString(description));
    // The row is as high as the description's lines need.
    return AppointmentRowHeight(description);
}

void TFrmVisitReport::btnAddAppointmentClick()
{
    // Stored before the dialog closes: an insert that fails keeps the dialog with what was typed.
    const auto store = [this](const TAppointmentEntry& entry) {
        const std::int64_t id = GetMinColumn("tbl_visitreport_appointments", "vas_id") - 1;
        reportData().AddAppointment(id, fDocumentId, entry.Description, entry.Person,
                                    AppointmentMoment(*entry.Date, entry.Time));
    };
    if (EditAppointment(translatestr("Afspraak aanmaken"), {}, store))
        CreateAppointments();
}

void TFrmVisitReport::btnEditAppointmentClick()
{
    const std::optional<std::int64_t> id = selectedTag(ui->lstAppointments);
    if (!id) {
        platform::prompts().showMessage(translatestr("Selecteer een afspraak om te wijzigen!"));
        return;
    }
    TAppointmentEntry stored;
    {
        auto qry = reportData().LoadAppointment(*id);
        const TAppointmentMoment moment =
            AppointmentFields(qry->field("vas_date").asString(), platform::clock().now());
        stored = {qry->field("vas_description").asString(), qry->field("vas_person").asString(), moment.Date,
                  moment.Time};
    }
    const auto store = [&](const TAppointmentEntry& entry) {
        reportData().UpdateAppointment(*id, entry.Description, entry.Person,
                                       AppointmentMoment(*entry.Date, entry.Time));
    };
    if (EditAppointment(translatestr("Afspraak wijzigen"), stored, store))
        CreateAppointments();
}

void TFrmVisitReport::btnOrderAppointmentsClick()
{
    const std::optional<TSortChoice> order = PickSortOrder({{"vas_id", translatestr("Nummer")},
                                                            {"vas_date", translatestr("Datum")},
                                                            {"vas_person", translatestr("Persoon")}});
    if (!order)
        return;
    // The order lasts while the editor is open.
    fAscDesc = order->Direction;
    fMainOrder = order->Column;
    CreateAppointments();
}

void TFrmVisitReport::lstAppointmentsGesture(int gestureId)
{
    DeleteOnLongTap(gestureId, ui->lstAppointments, "Afspraak verwijderen?", [this](std::int64_t id) {
        reportData().DeleteAppointment(id);
        CreateAppointments();
    });
}
