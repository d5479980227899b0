/*
 * Builds the sort pop-up from its form and fills the column combo with each caption shown and its
 * name kept as item data. It reads the choices back as those stored names. PickSortOrder opens the
 * dialog over the main window, preselects the first column, runs it modally and turns OK into a
 * TSortChoice.
 */
#include "gui/report/frm_Sort.h"

#include "core/platform/Services.h"
#include "core/screens/DialogRules.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/WheelOnlyWithFocus.h"
#include "gui/report/DialogWidgets.h"
#include "ui_frm_Sort.h"

using qtplatform::toQString;
using qtplatform::toStdString;

namespace {
std::string nameOf(const QComboBox* combo)
{
    // With no current item (index -1), this returns an empty name instead of reading item data,
    // which is how SelectedColumn reports that nothing is chosen.
    return combo->currentIndex() < 0 ? std::string() : toStdString(combo->currentData().toString());
}
} // namespace

TfrmSort::TfrmSort(QWidget* parent) : PopUpDialog(parent), ui(std::make_unique<Ui::TfrmSort>())
{
    setUpPopUp({.panel = panelFrom(*ui), .ok = ui->btnOk, .cancel = ui->btnCancel, .margin = 12});
    // The stored direction items and their names.
    ui->cbSortAscDesc->setItemData(0, QStringLiteral("asc"));
    // The names are attached to the two items the form already holds, at indexes 0 and 1.
    ui->cbSortAscDesc->setItemData(1, QStringLiteral("desc"));
    ui->cbSortAscDesc->setCurrentIndex(0);
    qtplatform::takeWheelOnlyWithFocus({ui->cbMainSort, ui->cbSortAscDesc});
    qtplatform::connectHandler(ui->btnOk, &QPushButton::clicked, this, &TfrmSort::btnOkClick);
}

TfrmSort::~TfrmSort() = default;

QComboBox* TfrmSort::cbMainSort() const
{
    return ui->cbMainSort;
}

QComboBox* TfrmSort::cbSortAscDesc() const
{
    return ui->cbSortAscDesc;
}

void TfrmSort::AddSortColumns(const std::vector<TSortColumn>& columns)
{
    for (const TSortColumn& column : columns)
        addComboItem(ui->cbMainSort, toQString(column.Text), toQString(column.Name));
}

std::string TfrmSort::SelectedColumn() const
{
    return nameOf(ui->cbMainSort);
}

std::string TfrmSort::SelectedDirection() const
{
    return nameOf(ui->cbSortAscDesc);
}

void TfrmSort::backKeyReleased()
{
    cancelOnBackKey();
}

void TfrmSort::btnOkClick()
{
    // Closing with OK is tied to a column being current; with an empty column list the index stays
    // -1.
    closeWithOk(this, TPickDialog::Sort, ui->cbMainSort->currentIndex() >= 0);
}

std::optional<TSortChoice> PickSortOrder(const std::vector<TSortColumn>& columns)
{
    TfrmSort dialog(qtplatform::PopUpDialog::mainWindow());
    dialog.AddSortColumns(columns);
    // Filling chooses nothing, so the first column is made current here.
    if (!columns.empty())
        dialog.cbMainSort()->setCurrentIndex(0);

    std::optional<TSortChoice> choice;
    platform::modalRunner().run(dialog, [&](int result) {
        // The column is checked again, so an OK result without a chosen column still returns
        // nothing.
        if (result == platform::mrOK && !dialog.SelectedColumn().empty())
            choice = TSortChoice{dialog.SelectedColumn(), dialog.SelectedDirection()};
    });
    return choice;
}
