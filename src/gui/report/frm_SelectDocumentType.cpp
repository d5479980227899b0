/*
 * A pop-up list from which one document type is picked. AddDocumentTypes appends one item per
 * type, in order, and then recomputes the panel. panelHeight takes that size from ListPanelHeight,
 * using the item count and the dialog's height. OK goes through closeWithOk with whether a type is
 * selected, and the back key cancels. PickDocumentType runs the picker modally over the main
 * window and returns the selected tag only on OK.
 */
#include "gui/report/frm_SelectDocumentType.h"

#include "core/platform/Services.h"
#include "core/screens/DialogRules.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/VirtualKeyboard.h"
#include "gui/report/DialogWidgets.h"
#include "ui_frm_SelectDocumentType.h"

TfrmSelectDocumentType::TfrmSelectDocumentType(QWidget* parent)
    : PopUpDialog(parent), ui(std::make_unique<Ui::TfrmSelectDocumentType>())
{
    setUpPopUp({.panel = panelFrom(*ui),
                .ok = ui->mbOk,
                .cancel = ui->mbCancel,
                .margin = 12,
                .escapePressesOk = true});
    qtplatform::connectHandler(ui->mbOk, &QPushButton::clicked, this, &TfrmSelectDocumentType::mbOkClick);
    qtplatform::setVKAutoShowMode(qtplatform::VKAutoShowMode::Never);
}

TfrmSelectDocumentType::~TfrmSelectDocumentType() = default;

QListWidget* TfrmSelectDocumentType::lstDocumentTypes() const
{
    return ui->lstDocumentTypes;
}

void TfrmSelectDocumentType::AddDocumentTypes(const std::vector<TPickItem>& types)
{
    for (const TPickItem& type : types)
        addItem(ui->lstDocumentTypes, type);
    // The height depends on the item count, so it is applied again after the items are added.
    applyPanelHeight();
}

std::optional<std::int64_t> TfrmSelectDocumentType::SelectedDocumentType() const
{
    return selectedTag(ui->lstDocumentTypes);
}

int TfrmSelectDocumentType::panelHeight() const
{
    return ListPanelHeight(ui->lstDocumentTypes->count(), height());
}

void TfrmSelectDocumentType::backKeyReleased()
{
    cancelOnBackKey();
}

void TfrmSelectDocumentType::mbOkClick()
{
    closeWithOk(this, TPickDialog::DocumentType, SelectedDocumentType().has_value());
}

std::optional<std::int64_t> PickDocumentType(const std::vector<TPickItem>& types,
                                             std::optional<std::size_t> selectIndex)
{
    TfrmSelectDocumentType picker(qtplatform::PopUpDialog::mainWindow());
    picker.AddDocumentTypes(types);
    // Rows match the types one to one, so an index past the end is ignored. For example, 3 types
    // with selectIndex 3 leave nothing preselected.
    if (selectIndex && *selectIndex < types.size())
        picker.lstDocumentTypes()->setCurrentRow(static_cast<int>(*selectIndex));

    std::optional<std::int64_t> chosen;
    platform::modalRunner().run(picker, [&](int result) {
        if (result == platform::mrOK)
            chosen = picker.SelectedDocumentType();
    });
    return chosen;
}
