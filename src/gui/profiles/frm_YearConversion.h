#pragma once
// The year-conversion dialog and its driver YearConversion: a new profile for another back-office year
// next to the current one, with the current profile's connection values and the next account.
#include "gui/platform/PopUpDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TfrmYearConversion;
}
class THXVersion;

class TfrmYearConversion : public qtplatform::PopUpDialog {
    Q_OBJECT
public:
    explicit TfrmYearConversion(QWidget* parent = nullptr);
    ~TfrmYearConversion() override;

    // Appends one year item per back-office version and selects the last item.
    void AddYearItems(const std::vector<THXVersion>* versions);
    void SetProfileName(const std::string& name);

    std::string ProfileName() const;
    int ProfileYear() const;
    std::string ProfileStyle() const;

protected:
    int panelHeight() const override;

private:
    void btnOkClick();

    std::unique_ptr<Ui::TfrmYearConversion> ui;
};

// Asks for the name, year and style of the converted profile and, after OK, makes it and makes it
// current, storing Device, Host, Port and Transport as given and Account + 1 as its account. When
// Account + 1 is no account number (above 2147483647) it says so and shows no dialog. Returns true when
// a new profile became current. Errors after OK pass on.
bool YearConversion(const std::string& Port, const std::string& Device, const std::string& Host,
                    const std::string& Transport, int Account);
