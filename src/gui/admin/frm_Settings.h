#pragma once
// The settings screen: the photo size, photos in files and the controller's signature of the current
// profile, stored when the screen closes, and the home-screen switches, each stored the moment it
// changes together with "SettingsChanged". Everything is read when the screen opens, from the profile
// it stores into: a change of profile closes the screen first.
#include "gui/admin/AdminScreen.h"

#include <memory>
#include <string>

namespace Ui {
class TfrmSettings;
}
class QCheckBox;
class QListWidget;
struct THomeScreenSwitch;

class TfrmSettings : public TAdminScreen {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 48;
    // The tag (switch id) of a home-screen item and of its check box.
    static constexpr int TagRole = Qt::UserRole + 1;

    explicit TfrmSettings(QWidget* parent = nullptr);
    ~TfrmSettings() override;

    // Builds the switch list and fills the three settings from the current profile.
    void LoadValues();
    void CreateHomescreenSettings();
    QListWidget* lstHomeScreenSettings() const;
    // The check box of the switch list's item at row.
    QCheckBox* switchBox(int row) const;

protected:
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateHomescreenSettingItem(const THomeScreenSwitch& row);
    void checkHomescreenSettingChange(QCheckBox* sender);

    std::unique_ptr<Ui::TfrmSettings> ui;
    std::string m_profileDatabase;
};
