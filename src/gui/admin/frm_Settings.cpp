/*
 * Backs the settings screen. Construction loads the values and remembers in m_profileDatabase
 * which profile database they came from. FormClose writes the three document settings back only
 * while that same database is still open. Each home-screen check box writes its switch at once
 * through checkHomescreenSettingChange and flips back if the write throws. An empty
 * m_profileDatabase means no profile was open at load: the list and values are then not filled and
 * nothing is stored on close.
 */
#include "gui/admin/frm_Settings.h"

#include "core/admin/ProfileSettings.h"
#include "core/language/dm_Language.h"
#include "core/platform/Services.h"
#include "gui/admin/ProfileBinding.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/ListUpdate.h"
#include "gui/platform/StringConversion.h"
#include "ui_frm_Settings.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QRegularExpressionValidator>

using qtplatform::toQString;
using qtplatform::toStdString;

TfrmSettings::TfrmSettings(QWidget* parent) : TAdminScreen(parent), ui(std::make_unique<Ui::TfrmSettings>())
{
    ui->setupUi(this);
    setUpBackButton(ui->Button1);
    // The filter lets eventFilter see the photo size's key presses.
    ui->edtPhotoSize->installEventFilter(this);
    // The photo size is a whole number: only digits can be typed or pasted. A stored value is shown as
    // it is.
    ui->edtPhotoSize->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->edtPhotoSize));
    platform::reportErrors([&] { LoadValues(); });
    closeBeforeProfileChange();
}

TfrmSettings::~TfrmSettings() = default;

QListWidget* TfrmSettings::lstHomeScreenSettings() const
{
    return ui->lstHomeScreenSettings;
}

QCheckBox* TfrmSettings::switchBox(int row) const
{
    return qobject_cast<QCheckBox*>(
        ui->lstHomeScreenSettings->itemWidget(ui->lstHomeScreenSettings->item(row)));
}

void TfrmSettings::LoadValues()
{
    m_profileDatabase = openProfileDatabase();
    if (m_profileDatabase.empty())
        return;
    CreateHomescreenSettings();
    const TDocumentSettings values = loadDocumentSettings();
    ui->edtPhotoSize->setText(toQString(values.photoSize));
    ui->checkSignController->setChecked(values.signController);
    ui->chkPhotoByFile->setChecked(values.photoByFile);
}

void TfrmSettings::CreateHomescreenSettings()
{
    // The old rows are removed first, so a second call rebuilds the list rather than appending to
    // it.
    ui->lstHomeScreenSettings->clear();
    const qtplatform::ListUpdate update(ui->lstHomeScreenSettings);
    walkHomeScreenSwitches([this](const THomeScreenSwitch& row) { CreateHomescreenSettingItem(row); });
}

void TfrmSettings::CreateHomescreenSettingItem(const THomeScreenSwitch& row)
{
    auto* item = new QListWidgetItem();
    item->setFlags(Qt::ItemIsEnabled);
    // The id is kept both in the item's TagRole and in the check box's tag property; the toggle
    // handler reads the property.
    item->setData(TagRole, row.id);
    item->setSizeHint(QSize(0, kItemHeight));
    auto* box = new QCheckBox(toQString(translatestr(row.description)));
    box->setObjectName(QStringLiteral("chkHomeScreenSetting"));
    box->setChecked(row.enabled);
    // Attached after the state is set, so that building the list writes nothing.
    qtplatform::connectHandler(box, &QCheckBox::toggled, this,
                               [this, box] { checkHomescreenSettingChange(box); });
    box->setProperty("tag", row.id);
    ui->lstHomeScreenSettings->addItem(item);
    ui->lstHomeScreenSettings->setItemWidget(item, box);
}

void TfrmSettings::checkHomescreenSettingChange(QCheckBox* sender)
{
    try {
        changeHomeScreenSwitch(sender->property("tag").toInt(), sender->isChecked());
    } catch (const std::exception& e) {
        // The box goes back to the state that is stored.
        const QSignalBlocker block(sender);
        // The signal blocker keeps this reversal from firing toggled again, which would call
        // changeHomeScreenSwitch with the old state.
        sender->setChecked(!sender->isChecked());
        platform::prompts().showMessage(e.what());
    }
}

void TfrmSettings::FormClose()
{
    // Nothing is stored when no profile was open at load, or when another database is open now, so
    // values read from one profile never land in another.
    if (m_profileDatabase.empty() || openProfileDatabase() != m_profileDatabase)
        return;
    storeDocumentSettings({toStdString(ui->edtPhotoSize->text()), ui->checkSignController->isChecked(),
                           ui->chkPhotoByFile->isChecked()});
}

bool TfrmSettings::eventFilter(QObject* watched, QEvent* event)
{
    // The photo size's return key ends editing.
    if (watched == ui->edtPhotoSize && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui->edtPhotoSize->clearFocus();
            // Returning true consumes the key, so the line edit does not handle it as well.
            return true;
        }
    }
    return TAdminScreen::eventFilter(watched, event);
}
