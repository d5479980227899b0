/*
 * Fills the picker list from the connection module's profiles, each item tagged with its id, and
 * sizes the panel to the list. SelectProfile and SelectProfileToDelete run the picker modally and
 * act on SelectedProfileId after OK. mbOkClick refuses OK without a selection, so after that
 * button the id is never -1.
 */
#include "gui/profiles/frm_SelectProfile.h"

#include "core/data/Profiles.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/ListUpdate.h"
#include "gui/platform/StringConversion.h"
#include "ui_frm_SelectProfile.h"

#include <algorithm>

using qtplatform::toQString;

namespace {
constexpr int ItemHeight = 48;

} // namespace

TfrmSelectProfile::TfrmSelectProfile(QWidget* parent)
    : PopUpDialog(parent), ui(std::make_unique<Ui::TfrmSelectProfile>())
{
    setUpPopUp({.panel = panelFrom(*ui), .ok = ui->mbOk, .cancel = ui->mbCancel, .escapePressesOk = true});
    qtplatform::connectHandler(ui->mbOk, &QPushButton::clicked, this, &TfrmSelectProfile::mbOkClick);
}

TfrmSelectProfile::~TfrmSelectProfile() = default;

int TfrmSelectProfile::panelHeight() const
{
    // Five profiles give 48 × 5 + 132 = 372, unless the dialog is under 396 high, when height − 24
    // wins.
    return std::min(ItemHeight * ui->lstProfiles->count() + 132, height() - 24);
}

void TfrmSelectProfile::backKeyReleased()
{
    endProgramOnBackKey(fStartUp);
}

void TfrmSelectProfile::CreateProfileList()
{
    QListWidget* list = ui->lstProfiles;
    // Cleared first so a second call lists each profile once.
    list->clear();
    {
        // The update's scope ends at the closing brace, before the panel height is worked out from
        // the new count.
        const qtplatform::ListUpdate update(list);
        try {
            for (const auto& profile : CurrentDatabaseConnection().Profiles()) {
                auto* item = new QListWidgetItem(
                    QString::number(profile->Year()) + ": " + toQString(profile->Name()), list);
                item->setData(Qt::UserRole, profile->Id());
                item->setSizeHint(QSize(list->width(), ItemHeight));
            }
        } catch (const std::exception& e) {
            // Any standard exception becomes a platform error with a prefix; items added before it
            // stay in the list.
            throw platform::Error(std::string("Error creating profile view ") + e.what());
        }
    }
    applyPanelHeight();
}

void TfrmSelectProfile::SelectFirst()
{
    if (ui->lstProfiles->count() > 0)
        ui->lstProfiles->setCurrentRow(0);
}

int TfrmSelectProfile::SelectedProfileId() const
{
    const auto selected = ui->lstProfiles->selectedItems();
    // Only the first selected item counts; none gives -1.
    return selected.isEmpty() ? -1 : selected.front()->data(Qt::UserRole).toInt();
}

void TfrmSelectProfile::mbOkClick()
{
    if (ui->lstProfiles->selectedItems().isEmpty()) {
        platform::prompts().showMessage("Geen profiel geselecteerd!");
        return;
    }
    done(platform::mrOK);
}

bool SelectProfile(bool StartUp)
{
    TdmDatabaseConnection& con = CurrentDatabaseConnection();
    TfrmSelectProfile picker(qtplatform::PopUpDialog::mainWindow());
    picker.setStartUp(StartUp);
    picker.CreateProfileList();
    // SelectFirst on an empty list selects nothing, so OK then only shows the message.
    picker.SelectFirst();

    bool selected = false;
    platform::modalRunner().run(picker, [&](int result) {
        if (result == platform::mrOK) {
            con.SetProfile(con.GetProfileById(picker.SelectedProfileId()));
            selected = true;
        } else if (picker.StartUp()) {
            // Cancelling at start-up ends the program; otherwise false is returned and no profile
            // was set here.
            platform::terminator().terminate();
        }
    });
    return selected;
}

bool SelectProfileToDelete()
{
    CurrentDatabaseConnection();
    TfrmSelectProfile picker(qtplatform::PopUpDialog::mainWindow());
    // No start-up flag and no preselection: cancelling just returns false.
    picker.CreateProfileList();

    bool deleted = false;
    platform::modalRunner().run(picker, [&](int result) {
        if (result == platform::mrOK)
            deleted = DeleteProfileAndDatabase(picker.SelectedProfileId());
    });
    return deleted;
}
