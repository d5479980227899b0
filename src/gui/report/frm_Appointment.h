#pragma once
// The appointment dialog and its driver EditAppointment: a pop-up with a description, a person (cut to 150
// characters while typing or pasting), a date and a time. OK needs a date; the time may stay empty. The
// panel is 402 high, at most the client height less 24, computed again whenever the dialog is resized; it
// keeps the focused field above the on-screen keyboard. It holds input once a field differs from what it
// showed when it opened: a request to end the program then runs its OK.
#include "core/platform/DateTime.h"
#include "gui/platform/InputHoldingDialog.h"
#include "gui/platform/PopUpDialog.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TfrmAppointment;
}

struct TAppointmentEntry {
    std::string Description;
    std::string Person;
    std::optional<platform::DateTime> Date; // the day; nothing for an empty date field
    std::optional<platform::DateTime> Time; // the time of day; nothing for an empty time field
    bool operator==(const TAppointmentEntry&) const = default;
};

class TfrmAppointment : public qtplatform::PopUpDialog, public qtplatform::InputHoldingDialog {
    Q_OBJECT
public:
    explicit TfrmAppointment(QWidget* parent = nullptr);
    ~TfrmAppointment() override;

    void SetTitle(const std::string& title);
    // The description as typed (every character kept), or the text set as it was while it is unchanged.
    std::string Description() const;
    void SetDescription(const std::string& text);
    std::string Person() const;
    void SetPerson(const std::string& text);
    // The date (its day only); nothing while the date field is empty. Setting nothing shows the field
    // empty with now as the value where the calendar starts.
    std::optional<platform::DateTime> Date() const;
    void SetDate(const std::optional<platform::DateTime>& date);
    // The time of day (as a time without date); nothing while the time field is empty. Setting nothing
    // shows the field empty with the time now as its value.
    std::optional<platform::DateTime> Time() const;
    void SetTime(const std::optional<platform::DateTime>& time);
    // Run by OK once a date is given, before the dialog closes; when it raises, its message is shown and
    // the dialog stays open with what was typed.
    void SetStore(std::function<void()> store) { fStore = std::move(store); }
    // The four fields as they are now.
    TAppointmentEntry Entry() const;

    bool holdsInput() const override;
    void pressOk() override;

protected:
    int panelHeight() const override;
    int panelWidth() const override { return width() - 20; }
    void backKeyReleased() override;
    void showEvent(QShowEvent* event) override;

private:
    void btnOkClick();

    std::unique_ptr<Ui::TfrmAppointment> ui;
    std::function<void()> fStore;
    TAppointmentEntry m_shown; // what the fields held when the dialog opened
};

// Shows the dialog with the given (translated) title and values, and returns the values after OK (always
// with a date), nothing after Cancel. A new appointment passes no date and no time: both fields then show
// empty. OK hands the values to store before the dialog closes: when store raises, its message is shown
// and the dialog stays open with what was typed, for another OK or Cancel.
std::optional<TAppointmentEntry>
EditAppointment(const std::string& title, const TAppointmentEntry& entry,
                const std::function<void(const TAppointmentEntry&)>& store = {});
