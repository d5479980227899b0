/*
 * Edits the current profile's connection settings. The constructor wires up the back button, the
 * input filters and the key handling, loads the stored values, and arranges for the screen to
 * close before a profile change. LoadValues remembers which profile database it read from.
 * UnusableValue, screenCanClose and FormClose compare against it, so values are checked and stored
 * only while that profile is still open.
 */
#include "gui/admin/frm_ConnectionSettings.h"

#include "core/admin/ProfileSettings.h"
#include "core/data/ConnectionValues.h"
#include "core/data/Profiles.h"
#include "core/platform/Services.h"
#include "gui/admin/ProfileBinding.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/DigitsOnly.h"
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
    qtplatform::takeDigitsOnly({ui->edtAccount, ui->edtDevice, ui->edtPort});
    m_keyboard = new qtplatform::KeyboardAvoidance(this, ui->vertScroll, ui->layMain, false);
    qtplatform::connectHandler(ui->btnTestConnection, &QPushButton::clicked, this,
                               &TfrmConnectionSettings::btnTestConnectionClick);
    // Enter and Page Down in these four edits are caught by eventFilter.
    for (QLineEdit* edit : {ui->edtAccount, ui->edtDevice, ui->edtHost, ui->edtPort})
        edit->installEventFilter(this);
    // A load failure shows a message and leaves the screen open with its designed defaults.
    platform::reportErrors([&] { LoadValues(); });
    // Makes a profile change close the screen first, which runs FormClose and stores into the old
    // profile.
    closeBeforeProfileChange();
}

TfrmConnectionSettings::~TfrmConnectionSettings() = default;

void TfrmConnectionSettings::LoadValues()
{
    m_profileDatabase = openProfileDatabase();
    // With no open profile, m_profileDatabase stays empty, and nothing is validated or stored
    // later.
    if (m_profileDatabase.empty())
        return;
    const TConnectionSettings values = loadConnectionSettings();
    // As stored, also a value that the screen will not store again.
    qtplatform::showStoredText(ui->edtAccount, toQString(values.account));
    qtplatform::showStoredText(ui->edtDevice, toQString(values.device));
    ui->edtHost->setText(toQString(values.host));
    qtplatform::showStoredText(ui->edtPort, toQString(values.port));
    // The combo's item texts, the stored transport and the present index go to transportIndex,
    // which picks the entry to show.
    std::vector<std::string> items;
    for (int i = 0; i < ui->cbTransport->count(); ++i)
        items.push_back(toStdString(ui->cbTransport->itemText(i)));
    ui->cbTransport->setCurrentIndex(
        transportIndex(items, values.transport, ui->cbTransport->currentIndex()));
}

void TfrmConnectionSettings::btnTestConnectionClick()
{
    // Tests with the texts as typed, not the stored values.
    platform::prompts().showMessage(
        ConnectionTestMessage(toStdString(ui->edtAccount->text()), toStdString(ui->edtDevice->text()),
                              toStdString(ui->edtHost->text()), toStdString(ui->edtPort->text())));
}

std::optional<TConnectionValue> TfrmConnectionSettings::UnusableValue() const
{
    // Only the profile the screen was opened for, while it is still the open one, gets the values.
    if (m_profileDatabase.empty() || openProfileDatabase() != m_profileDatabase)
        return std::nullopt;
    return UnusableOfficeNumber(toStdString(ui->edtAccount->text()), toStdString(ui->edtDevice->text()));
}

bool TfrmConnectionSettings::screenCanClose()
{
    if (const std::optional<TConnectionValue> unusable = UnusableValue()) {
        // Shows the rule for the offending field and keeps the screen open.
        platform::prompts().showMessage(ConnectionValueRule(*unusable));
        return false;
    }
    return true;
}

void TfrmConnectionSettings::FormClose()
{
    // Stores nothing unless the screen's profile is still open and both numbers are usable; the
    // transport is stored as the combo's shown text.
    if (m_profileDatabase.empty() || openProfileDatabase() != m_profileDatabase || UnusableValue())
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
            // Returning true consumes the key, so the edit itself never sees it.
            return true;
        }
    }
    return TAdminScreen::eventFilter(watched, event);
}
