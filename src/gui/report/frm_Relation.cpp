/*
 * Lets the user pick a relation for a document kind. SetDocumentKind fills the kind combo with its
 * signals blocked, then either selects the only kind or drops the kind list open. Selecting that
 * kind goes through cbRelationTypeChange, which stores its id and lists its relations. A drop
 * asked for before the dialog is visible is put off: showEvent clears m_dropOnShow and queues
 * dropKindList. PickRelation builds the dialog over the main window, runs it modally and reads the
 * selected tag only when the result is OK.
 */
#include "gui/report/frm_Relation.h"

#include "core/platform/Services.h"
#include "core/screens/DialogRules.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/ListSearchBox.h"
#include "gui/platform/PopUpDialog.h"
#include "gui/platform/WheelOnlyWithFocus.h"
#include "gui/report/DialogWidgets.h"
#include "ui_frm_Relation.h"

#include <QTimer>

TfrmRelation::TfrmRelation(TdmData& dataModule, QWidget* parent)
    : FullScreenDialog(parent), ui(std::make_unique<Ui::TfrmRelation>()), m_data(dataModule)
{
    ui->setupUi(this);
    setUpForm();
    qtplatform::connectSearchBox(ui->SearchBox1, ui->lstRelations);
    qtplatform::takeWheelOnlyWithFocus(ui->cbRelationType);
    qtplatform::connectHandler(ui->cbRelationType, &QComboBox::currentIndexChanged, this,
                               &TfrmRelation::cbRelationTypeChange);
    qtplatform::connectHandler(ui->btnOk, &QPushButton::clicked, this, &TfrmRelation::btnOkClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmRelation::reject);
}

TfrmRelation::~TfrmRelation() = default;

void TfrmRelation::SetDocumentKind(std::int64_t kind)
{
    fDocumentKind = kind;
    CreateRelationKinds();
}

void TfrmRelation::SetRelationType(std::int64_t kind)
{
    fRelationType = kind;
    // When several items carry the same id, the last one wins. With no match fRelationType still
    // changes, but the combo keeps its current item and the relations are not listed again.
    const int index = lastIndexOfTag(ui->cbRelationType, kind);
    if (index >= 0)
        ui->cbRelationType->setCurrentIndex(index);
}

void TfrmRelation::CreateRelationKinds()
{
    QComboBox* kinds = ui->cbRelationType;
    {
        // Filling chooses nothing by itself.
        const QSignalBlocker quiet(kinds);
        kinds->clear();
        CreateRelationKindItems(m_data, fDocumentKind,
                                [kinds](const TPickItem& item) { addItem(kinds, item); });
        kinds->setCurrentIndex(-1);
    }
    // This selection is made after the blocker is gone, so currentIndexChanged fires and lists the
    // relations. With zero kinds or several kinds the list drops open instead.
    if (kinds->count() == 1)
        kinds->setCurrentIndex(0);
    else
        dropKindList();
}

void TfrmRelation::dropKindList()
{
    // The popup is opened only on a visible dialog; before that the request is remembered until
    // showEvent.
    if (isVisible()) {
        ui->cbRelationType->showPopup();
        m_kindListDropped = true;
    } else {
        m_dropOnShow = true;
    }
}

void TfrmRelation::showEvent(QShowEvent* event)
{
    FullScreenDialog::showEvent(event);
    if (m_dropOnShow) {
        m_dropOnShow = false;
        // This runs once control is back in the event loop, after this show event has been
        // handled.
        QTimer::singleShot(0, this, [this] { dropKindList(); });
    }
}

void TfrmRelation::cbRelationTypeChange(int index)
{
    // Index -1 means no current kind, so there is nothing to list.
    if (index < 0)
        return;
    fRelationType = ui->cbRelationType->itemData(index).toLongLong();
    CreateRelations();
}

void TfrmRelation::CreateRelations()
{
    QListWidget* list = ui->lstRelations;
    // The list is cleared first, so a new kind replaces the old relations. The filling gets the
    // current search text, and the relation items get the clock's present time.
    list->clear();
    const ListFilling filling(list, ui->SearchBox1->text());
    CreateRelationItems(m_data, fRelationType, platform::clock().now(),
                        [list](const TPickItem& item) { addItem(list, item); });
}

std::optional<std::int64_t> TfrmRelation::SelectedRelation() const
{
    return selectedTag(ui->lstRelations);
}

void TfrmRelation::btnOkClick()
{
    // The dialog kind and whether a relation is selected are handed to closeWithOk, which decides
    // what OK does.
    closeWithOk(this, TPickDialog::Relation, SelectedRelation().has_value());
}

std::optional<std::int64_t> PickRelation(TdmData& data, std::int64_t documentKind)
{
    TfrmRelation picker(data, qtplatform::PopUpDialog::mainWindow());
    try {
        picker.SetDocumentKind(documentKind);
    } catch (const std::exception& e) {
        platform::prompts().showMessage(e.what());
        return std::nullopt;
    }
    std::optional<std::int64_t> relation;
    // The picker lives on this stack frame, so the selection is copied out inside the result
    // callback, while the picker still exists.
    platform::modalRunner().run(picker, [&](int result) {
        if (result == platform::mrOK)
            relation = picker.SelectedRelation();
    });
    return relation;
}
