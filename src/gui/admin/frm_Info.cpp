#include "gui/admin/frm_Info.h"

#include "ui_frm_Info.h"

TfrmInfo::TfrmInfo(QWidget* parent) : TAdminScreen(parent), ui(std::make_unique<Ui::TfrmInfo>())
{
    ui->setupUi(this);
    setUpBackButton(ui->Button1);
}

TfrmInfo::~TfrmInfo() = default;

void TfrmInfo::setTexts(const std::string& appName, const std::string& appVersion,
                        const std::string& hxVersion, const std::string& udid)
{
    ui->edtAppName->setText(QString::fromStdString(appName));
    ui->edtAppVersion->setText(QString::fromStdString(appVersion));
    ui->edtHxVersion->setText(QString::fromStdString(hxVersion));
    ui->edtUDID->setText(QString::fromStdString(udid));
}
