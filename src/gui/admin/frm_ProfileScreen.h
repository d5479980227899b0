#pragma once
// The profile screen: the current profile's name, year and database file and its colour style, and the
// actions for a new profile, the deletion of another profile and the conversion to another back-office
// year. It refreshes what it shows at every activation and after each of its actions, which may make
// another profile current.
#include "gui/admin/AdminScreen.h"

#include <memory>
#include <string>

namespace Ui {
class TfrmProfileScreen;
}

class TfrmProfileScreen : public TAdminScreen {
    Q_OBJECT
public:
    explicit TfrmProfileScreen(QWidget* parent = nullptr);
    ~TfrmProfileScreen() override;

    void screenActivated() override;
    // Shows the current profile (empty fields without one), presses its style button and reads its
    // connection values.
    void FormActivate();
    // Reads the current profile's device, host, port and transport.
    void SetOldConnectionSettings();

    const std::string& DeviceId() const { return fDeviceId; }
    const std::string& Host() const { return fHost; }
    const std::string& Port() const { return fPort; }
    const std::string& Transport() const { return fTransport; }

private:
    void FormCreate();
    void storeStyle(const std::string& style);
    void btnNewProfileClick();
    void btnDeleteProfileClick();
    void btnYearConversionClick();
    // Runs a profile action, shows its error in a message and refreshes the screen afterwards.
    template <typename Action> void runAction(Action action);

    std::unique_ptr<Ui::TfrmProfileScreen> ui;
    std::string fDeviceId, fHost, fPort, fTransport;
};
