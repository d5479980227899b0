/*
 * Builds and drives the create-profile dialog. CreateNewProfile fills in the years, the current
 * year and the given connection values, runs the dialog modally and, after OK, hands the typed
 * values to MakeProfile. mbOkClick checks completeness, the office numbers and the name in that
 * order, and the first failure leaves the dialog open with its text. StyleGridSizer lays the
 * colour buttons out by hand, outside the grid's layout.
 */
#include "gui/profiles/frm_CreateProfile.h"

#include "core/data/ConnectionValues.h"
#include "core/data/Profiles.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/DigitsOnly.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/WheelOnlyWithFocus.h"
#include "ui_frm_CreateProfile.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLayout>
#include <algorithm>

using qtplatform::toQString;
using qtplatform::toStdString;

namespace {

// Places the colour buttons of a style grid side by side from its left edge, each as wide as the item
// width and as high as the grid, and again whenever the grid is resized. The buttons are out of the
// grid's layout, so their widths never hold the grid wider than its place.
class StyleGridSizer : public QObject {
public:
    // Owned by the grid, so it lives and filters as long as the grid does; only the grid's direct
    // button children are taken.
    explicit StyleGridSizer(QWidget* grid) : QObject(grid), m_grid(grid)
    {
        m_buttons = grid->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
        if (QLayout* row = grid->layout())
            for (QAbstractButton* button : m_buttons)
                row->removeWidget(button);
        grid->installEventFilter(this);
    }
    void apply(int itemWidth)
    {
        // A negative width, from a grid narrower than the margin, lays the buttons out zero wide.
        const int width = std::max(0, itemWidth);
        for (int i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setGeometry(i * width, 0, width, m_grid->height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_grid && event->type() == QEvent::Resize)
            apply((m_grid->width() - 10) / 3);
        return false;
    }

private:
    QWidget* m_grid;
    QList<QAbstractButton*> m_buttons;
};
} // namespace

// A client width of 558 gives (558 − 198) / 3 = 120 per button until the first resize recomputes
// it from the grid.
void SizeStyleGrid(QWidget* grid, int clientWidth)
{
    (new StyleGridSizer(grid))->apply((clientWidth - 198) / 3);
}

std::string StyleOfButtons(bool red, bool blue, bool green)
{
    // Red wins over blue and blue over green when more than one is pressed.
    if (red)
        return "red";
    if (blue)
        return "blue";
    if (green)
        return "green";
    return "red";
}

TfrmCreateProfile::TfrmCreateProfile(QWidget* parent)
    : PopUpDialog(parent), ui(std::make_unique<Ui::TfrmCreateProfile>())
{
    setUpPopUp({.panel = panelFrom(*ui),
                .ok = ui->mbOk,
                .cancel = ui->mbCancel,
                .keyboardAvoidance = true,
                .enterAsTab = true,
                .escapePressesOk = true});
    // The rows lie on the white panel.
    ui->vertScrollDetails->viewport()->setAutoFillBackground(false);
    ui->vertScrollDetailsContent->setAutoFillBackground(false);
    qtplatform::takeWheelOnlyWithFocus({ui->cbProfileYear, ui->cbTransport});
    qtplatform::takeDigitsOnly({ui->edtAccount, ui->edtDevice, ui->edtPort});
    qtplatform::connectHandler(ui->mbOk, &QPushButton::clicked, this, &TfrmCreateProfile::mbOkClick);
    qtplatform::connectHandler(ui->btnTestConnection, &QPushButton::clicked, this,
                               &TfrmCreateProfile::btnTestConnectionClick);
    // Uses the dialog's width as it is while being made; later resizes of the grid replace it.
    SizeStyleGrid(ui->GridLayout1, width());
    ui->edtProfileName->setFocus();
}

TfrmCreateProfile::~TfrmCreateProfile() = default;

int TfrmCreateProfile::panelHeight() const
{
    // Capped at 588; a dialog 500 high gives 476.
    return std::min(588, height() - 24);
}

void TfrmCreateProfile::backKeyReleased()
{
    endProgramOnBackKey(fStartUp);
}

void TfrmCreateProfile::AddYearItems(const std::vector<THXVersion>* versions)
{
    // Each item carries the major version as its data; a null list adds nothing.
    if (versions)
        for (const THXVersion& v : *versions)
            ui->cbProfileYear->addItem(QString::number(v.MajorVersion()), v.MajorVersion());
}

void TfrmCreateProfile::SelectYear(int year)
{
    // The last item is the fallback when no item matches; on an empty combo this sets index -1,
    // which mbOkClick counts as incomplete.
    ui->cbProfileYear->setCurrentIndex(ui->cbProfileYear->count() - 1);
    // The loop does not stop at a match, so the last item whose text equals the year stays
    // selected.
    for (int i = 0; i < ui->cbProfileYear->count(); ++i)
        if (ui->cbProfileYear->itemText(i) == QString::number(year))
            ui->cbProfileYear->setCurrentIndex(i);
}

void TfrmCreateProfile::SetConnection(const std::string& Port, const std::string& Device,
                                      const std::string& Host, const std::string& Transport)
{
    // The current profile's values show as they are stored, also when OK would refuse them.
    qtplatform::showStoredText(ui->edtPort, toQString(Port));
    qtplatform::showStoredText(ui->edtDevice, toQString(Device));
    ui->edtHost->setText(toQString(Host));
    // A transport with no exactly matching item leaves the current selection as it was.
    for (int i = 0; i < ui->cbTransport->count(); ++i)
        if (ui->cbTransport->itemText(i) == toQString(Transport))
            ui->cbTransport->setCurrentIndex(i);
}

std::string TfrmCreateProfile::ProfileName() const
{
    return toStdString(ui->edtProfileName->text());
}
int TfrmCreateProfile::ProfileYear() const
{
    // No selection gives empty text, which toInt turns into 0.
    return ui->cbProfileYear->currentText().toInt();
}
std::string TfrmCreateProfile::ProfileStyle() const
{
    return StyleOfButtons(ui->sbRed->isChecked(), ui->sbBlue->isChecked(), ui->sbGreen->isChecked());
}
std::string TfrmCreateProfile::Account() const
{
    return toStdString(ui->edtAccount->text());
}
std::string TfrmCreateProfile::DeviceId() const
{
    return toStdString(ui->edtDevice->text());
}
std::string TfrmCreateProfile::Host() const
{
    return toStdString(ui->edtHost->text());
}
std::string TfrmCreateProfile::Port() const
{
    return toStdString(ui->edtPort->text());
}
std::string TfrmCreateProfile::Transport() const
{
    return toStdString(ui->cbTransport->currentText());
}

void TfrmCreateProfile::mbOkClick()
{
    // Blanks count as filled in.
    const bool complete = ui->cbProfileYear->currentIndex() >= 0 && !ui->edtProfileName->text().isEmpty() &&
                          !ui->edtAccount->text().isEmpty() && !ui->edtDevice->text().isEmpty() &&
                          !ui->edtHost->text().isEmpty() && !ui->edtPort->text().isEmpty() &&
                          ui->cbTransport->currentIndex() >= 0;
    // Every field must be non-empty and both combos must have a selection before the office
    // numbers are checked.
    if (!complete) {
        platform::prompts().showMessage(translatestr("Niet alle velden zijn ingevuld!"));
        return;
    }
    // Account and device are checked together; the rule for the unusable value is shown and the
    // dialog stays open.
    if (const std::optional<TConnectionValue> unusable = UnusableOfficeNumber(Account(), DeviceId())) {
        platform::prompts().showMessage(ConnectionValueRule(*unusable));
        return;
    }
    // A name that cannot be a file here keeps the dialog open with everything that was typed.
    if (!AcceptProfileName(ProfileName(), ProfileYear()))
        return;
    done(platform::mrOK);
}

void TfrmCreateProfile::btnTestConnectionClick()
{
    // Tests with the fields as typed, empty or not; nothing is checked first.
    platform::prompts().showMessage(ConnectionTestMessage(Account(), DeviceId(), Host(), Port()));
}

bool CreateNewProfile(bool StartUp, const std::string& Port, const std::string& Device,
                      const std::string& Host, const std::string& Transport)
{
    TdmDatabaseConnection& connection = CurrentDatabaseConnection();
    TfrmCreateProfile dialog(qtplatform::PopUpDialog::mainWindow());
    dialog.AddYearItems(connection.HXVersionsNumbers());
    dialog.SelectYear(platform::clock().now().year());
    dialog.setStartUp(StartUp);
    dialog.SetConnection(Port, Device, Host, Transport);

    // At start-up there is no profile to fall back on: an existing database file opens the dialog again
    // with what was typed, until a profile is made or the user cancels.
    bool made = false;
    bool again = true;
    // The loop repeats only when the callback set again: after a failed make at start-up, with the
    // same dialog and so with everything typed still in it.
    while (again) {
        again = false;
        platform::modalRunner().run(dialog, [&](int result) {
            if (result == platform::mrOK) {
                made = MakeProfile(dialog.ProfileName(), dialog.ProfileYear(), dialog.ProfileStyle(),
                                   ProfileConnectionValues(dialog.DeviceId(), dialog.Host(), dialog.Port(),
                                                           dialog.Transport(), dialog.Account()));
                // Outside start-up a failed make ends the loop and the function returns false.
                again = !made && dialog.StartUp();
            } else if (dialog.StartUp()) {
                // Cancelling at start-up ends the program; again stays false, so the loop ends
                // too.
                platform::terminator().terminate();
            }
        });
    }
    return made;
}
