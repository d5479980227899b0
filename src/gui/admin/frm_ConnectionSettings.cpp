#include "gui/admin/frm_ConnectionSettings.h"

#include "core/admin/ProfileSettings.h"
#include "core/data/Profiles.h"
#include "core/language/dm_Language.h"
#include "core/platform/Services.h"
#include "gui/admin/ProfileBinding.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/KeyboardAvoidance.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/WheelOnlyWithFocus.h"
#include "ui_frm_ConnectionSettings.h"

#include <QKeyEvent>

using qtplatform::toQString;
using qtplatform::toStdString;

TfrmConnectionSettings::TfrmConnectionSettings(QWidget* parent)
    : TAdminScreen(parent), ui(std::make_unique<Ui::TfrmConnectionSettings>())
{
    ui->setupUi(this);
    setUpBackButton(ui->Button1);
    qtplatform::takeWheelOnlyWithFocus(ui->cbTransport);
    m_keyboard = new qtplatform::KeyboardAvoidance(this, ui->vertScroll, ui->layMain, false);
    qtplatform::connectHandler(ui->btnTestConnection, &QPushButton::clicked, this,
                               &TfrmConnectionSettings::btnTestConnectionClick);
    for (QLineEdit* edit : {ui->edtAccount, ui->edtDevice, ui->edtHost, ui->edtPort})
        edit->installEventFilter(this);
    platform::reportErrors([&] { LoadValues(); });
    closeBeforeProfileChange();
}

TfrmConnectionSettings::~TfrmConnectionSettings() = default;

void TfrmConnectionSettings::LoadValues()
{
    m_profileDatabase = openProfileDatabase();
    if (m_profileDatabase.empty())
        return;
    const TConnectionSettings values = loadConnectionSettings();
    ui->edtAccount->setText(toQString(values.account));
    ui->edtDevice->setText(toQString(values.device));
    ui->edtHost->setText(toQString(values.host));
    ui->edtPort->setText(toQString(values.port));
    std::vector<std::string> items;
    for (int i = 0; i < ui->cbTransport->count(); ++i)
        items.push_back(toStdString(ui->cbTransport->itemText(i)));
    ui->cbTransport->setCurrentIndex(
        transportIndex(items, values.transport, ui->cbTransport->currentIndex()));
}

void TfrmConnectionSettings::btnTestConnectionClick()
{
    const bool reached = TestConnection(toStdString(ui->edtHost->text()), toStdString(ui->edtPort->text()));
    platform::prompts().showMessage(translatestr(reached ? "Test succesvol!" : "Geen Connectie met host!"));
}

void TfrmConnectionSettings::FormClose()
{
    // Only into the profile the screen was opened for, while it is still the open one.
    if (m_profileDatabase.empty() || openProfileDatabase() != m_profileDatabase)
        return;
    storeConnectionSettings({toStdString(ui->edtAccount->text()), toStdString(ui->edtDevice->text()),
                             toStdString(ui->edtHost->text()), toStdString(ui->edtPort->text()),
                             toStdString(ui->cbTransport->currentText())});
}

bool TfrmConnectionSettings::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and Page Down move to the next field.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_PageDown) {
            focusNextChild();
            return true;
        }
    }
    return TAdminScreen::eventFilter(watched, event);
}
