#pragma once
// The connection settings: the office server's account, device, host, port and transport of the current
// profile, with a connection test. The values are read when the screen opens and stored, as typed, when
// it closes, into the profile it was opened for: a change of profile closes the screen first. The account,
// the device number and the port take digits only; while the account or the device number is no number
// from 1 to 2147483647 the screen refuses to close, names the field and stores nothing.
#include "core/data/ConnectionValues.h"
#include "gui/admin/AdminScreen.h"

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TfrmConnectionSettings;
}
namespace qtplatform {
class KeyboardAvoidance;
}

class TfrmConnectionSettings : public TAdminScreen {
    Q_OBJECT
public:
    explicit TfrmConnectionSettings(QWidget* parent = nullptr);
    ~TfrmConnectionSettings() override;

    // Fills the fields with the current profile's stored values.
    void LoadValues();
    // The connection test with the typed host and port; stores nothing.
    void btnTestConnectionClick();
    qtplatform::KeyboardAvoidance* keyboardAvoidance() const { return m_keyboard; }

    bool screenCanClose() override;

protected:
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first of the typed account and device number that cannot be stored; nothing when both can,
    // or when the screen's profile is no longer the open one (then nothing is stored anyway).
    std::optional<TConnectionValue> UnusableValue() const;

    std::unique_ptr<Ui::TfrmConnectionSettings> ui;
    qtplatform::KeyboardAvoidance* m_keyboard = nullptr;
    // The database of the profile the screen was opened for; empty without one.
    std::string m_profileDatabase;
};
