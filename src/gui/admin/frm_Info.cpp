/*
 * Fills the read-only info screen: the constructor builds the designed form and wires its back
 * button, and setTexts converts four given strings to Qt strings and puts them in the four fields.
 */
#include "gui/admin/frm_Info.h"

#include "gui/platform/StringConversion.h"
#include "ui_frm_Info.h"

using qtplatform::toQString;

TfrmInfo::TfrmInfo(QWidget* parent) : TAdminScreen(parent), ui(std::make_unique<Ui::TfrmInfo>())
{
    ui->setupUi(this);
    setUpBackButton(ui->Button1);
}

TfrmInfo::~TfrmInfo() = default;

// Each call overwrites all four fields, and nothing here reads them back.
void TfrmInfo::setTexts(const std::string& appName, const std::string& appVersion,
                        const std::string& hxVersion, const std::string& udid)
{
    ui->edtAppName->setText(toQString(appName));
    ui->edtAppVersion->setText(toQString(appVersion));
    ui->edtHxVersion->setText(toQString(hxVersion));
    ui->edtUDID->setText(toQString(udid));
}
