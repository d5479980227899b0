#pragma once
// The info screen: the program's name and version, the back-office version that suits the profile's
// year and the device id. Read-only; the side menu fills it.
#include "gui/admin/AdminScreen.h"

#include <memory>
#include <string>

namespace Ui {
class TfrmInfo;
}

class TfrmInfo : public TAdminScreen {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget* parent = nullptr);
    ~TfrmInfo() override;

    void setTexts(const std::string& appName, const std::string& appVersion, const std::string& hxVersion,
                  const std::string& udid);

private:
    std::unique_ptr<Ui::TfrmInfo> ui;
};
