/*
 * Implements the new-group dialog and its driver. The constructor ties the search box to the kind
 * list, limits the name and connects OK and Cancel. AddGroupKinds fills the list; the selection
 * and the typed name then feed holdsInput, OK and PickNewGroup. PickNewGroup runs the dialog
 * modally and returns a kind and name only after OK with a kind selected.
 */
#include "gui/report/frm_CreateGroup.h"

#include "core/platform/Services.h"
#include "core/screens/DialogRules.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/LengthLimit.h"
#include "gui/platform/ListSearchBox.h"
#include "gui/platform/PopUpDialog.h"
#include "gui/platform/StringConversion.h"
#include "gui/report/DialogWidgets.h"
#include "ui_frm_CreateGroup.h"

using qtplatform::toStdString;

TfrmCreateGroup::TfrmCreateGroup(QWidget* parent)
    : FullScreenDialog(parent), ui(std::make_unique<Ui::TfrmCreateGroup>())
{
    ui->setupUi(this);
    setUpForm();
    qtplatform::connectSearchBox(ui->SearchBox1, ui->lstGroupkinds);
    qtplatform::holdToLength(ui->edtGroupName, kGroupNameMaxLength);
    qtplatform::connectHandler(ui->btnOk, &QPushButton::clicked, this, &TfrmCreateGroup::btnOkClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmCreateGroup::reject);
}

TfrmCreateGroup::~TfrmCreateGroup() = default;

void TfrmCreateGroup::AddGroupKinds(const std::vector<TPickItem>& kinds)
{
    // The ListFilling object lives for the whole loop and is given the search text as it is now.
    const ListFilling filling(ui->lstGroupkinds, ui->SearchBox1->text());
    for (const TPickItem& kind : kinds)
        addItem(ui->lstGroupkinds, kind);
}

std::optional<std::int64_t> TfrmCreateGroup::SelectedGroupKind() const
{
    return selectedTag(ui->lstGroupkinds);
}

std::string TfrmCreateGroup::GroupName() const
{
    return toStdString(ui->edtGroupName->text());
}

bool TfrmCreateGroup::holdsInput() const
{
    // Either a selected kind or a non-empty name counts as input; an untouched dialog holds none.
    return SelectedGroupKind().has_value() || !ui->edtGroupName->text().isEmpty();
}

void TfrmCreateGroup::pressOk()
{
    ui->btnOk->click();
}

void TfrmCreateGroup::btnOkClick()
{
    closeWithOk(this, TPickDialog::GroupKind, SelectedGroupKind().has_value(), fStore);
}

std::optional<TNewGroup> PickNewGroup(const std::vector<TPickItem>& groupKinds,
                                      const std::function<void(const TNewGroup&)>& store)
{
    TfrmCreateGroup dialog(qtplatform::PopUpDialog::mainWindow());
    dialog.AddGroupKinds(groupKinds);
    if (store)
        dialog.SetStore([&] { store(TNewGroup{*dialog.SelectedGroupKind(), dialog.GroupName()}); });

    std::optional<TNewGroup> group;
    platform::modalRunner().run(dialog, [&](int result) {
        const auto kind = dialog.SelectedGroupKind();
        // The kind is read again after the run, so a result needs both OK and a kind still
        // selected.
        if (result == platform::mrOK && kind)
            group = TNewGroup{*kind, dialog.GroupName()};
    });
    return group;
}
