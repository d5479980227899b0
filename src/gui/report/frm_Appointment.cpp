/*
 * Implements the appointment pop-up and its driver. The constructor sets up the panel, the time
 * kind of the time field, the person limit and OK. The getters read the four fields into a
 * TAppointmentEntry, and a copy taken on showing lets holdsInput tell whether anything changed
 * since. EditAppointment fills the dialog, wires an optional store for OK to run, runs the dialog
 * modally and returns the entry only after OK with a date.
 */
#include "gui/report/frm_Appointment.h"

#include "core/platform/Services.h"
#include "core/screens/DialogRules.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/DateTimeField.h"
#include "gui/platform/DigitsOnly.h"
#include "gui/platform/LengthLimit.h"
#include "gui/platform/StoredText.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/VirtualKeyboard.h"
#include "gui/report/DialogWidgets.h"
#include "ui_frm_Appointment.h"

using qtplatform::DateTimeField;
using qtplatform::toQString;
using qtplatform::toStdString;

namespace {

// Fills a field with the value, or marks it empty with now as the value it keeps.
void setField(DateTimeField* field, const std::optional<platform::DateTime>& value)
{
    // Date and Time check isEmpty before reading, so the kept value of an empty field never
    // reaches the entry.
    field->setValue(qtplatform::toQDateTime(value.value_or(platform::clock().now())));
    if (!value)
        field->markEmpty();
}

} // namespace

TfrmAppointment::TfrmAppointment(QWidget* parent)
    : PopUpDialog(parent), ui(std::make_unique<Ui::TfrmAppointment>())
{
    setUpPopUp({.panel = panelFrom(*ui),
                .ok = ui->btnOk,
                .cancel = ui->btnCancel,
                .margin = 12,
                .keyboardAvoidance = true,
                .focusChangeUpdatesKeyboard = true});
    // Only edtTime is switched to time; edtDate keeps the kind it was built with.
    ui->edtTime->setKind(DateTimeField::Kind::Time);
    qtplatform::holdToLength(ui->edtPerson, kAppointmentPersonMaxLength);
    qtplatform::connectHandler(ui->btnOk, &QPushButton::clicked, this, &TfrmAppointment::btnOkClick);
    qtplatform::setVKAutoShowMode(qtplatform::VKAutoShowMode::Never);
}

TfrmAppointment::~TfrmAppointment() = default;

void TfrmAppointment::SetTitle(const std::string& title)
{
    ui->lbToolbar->setText(toQString(title));
}

std::string TfrmAppointment::Description() const
{
    return qtplatform::textToStore(ui->memDescription);
}

void TfrmAppointment::SetDescription(const std::string& text)
{
    qtplatform::showStoredText(ui->memDescription, text);
}

std::string TfrmAppointment::Person() const
{
    return toStdString(ui->edtPerson->text());
}

void TfrmAppointment::SetPerson(const std::string& text)
{
    // A stored person longer than the limit shows whole.
    qtplatform::showStoredText(ui->edtPerson, toQString(text));
}

std::optional<platform::DateTime> TfrmAppointment::Date() const
{
    if (ui->edtDate->isEmpty())
        return std::nullopt;
    const QDate d = ui->edtDate->date();
    // Only the day is taken; whatever time the date field holds is dropped.
    return platform::DateTime::fromDate(d.year(), d.month(), d.day());
}

void TfrmAppointment::SetDate(const std::optional<platform::DateTime>& date)
{
    setField(ui->edtDate, date);
}

std::optional<platform::DateTime> TfrmAppointment::Time() const
{
    if (ui->edtTime->isEmpty())
        return std::nullopt;
    const QTime t = ui->edtTime->time();
    // The time is put on the fixed date 1899-12-30 with zero milliseconds, so equal times of day
    // give equal values whatever day they were set on.
    return platform::DateTime::fromParts({1899, 12, 30, t.hour(), t.minute(), t.second(), 0});
}

void TfrmAppointment::SetTime(const std::optional<platform::DateTime>& time)
{
    setField(ui->edtTime, time);
}

int TfrmAppointment::panelHeight() const
{
    return AppointmentPanelHeight(height());
}

void TfrmAppointment::backKeyReleased()
{
    cancelOnBackKey();
}

void TfrmAppointment::btnOkClick()
{
    // Whether a date is given is the condition handed to closeWithOk; fStore may be empty when
    // EditAppointment got no store.
    closeWithOk(this, TPickDialog::Appointment, Date().has_value(), fStore);
}

TAppointmentEntry TfrmAppointment::Entry() const
{
    return {Description(), Person(), Date(), Time()};
}

void TfrmAppointment::showEvent(QShowEvent* event)
{
    // Taken at each show, after EditAppointment's Set calls, so holdsInput compares the fields
    // with what they held on opening.
    m_shown = Entry();
    PopUpDialog::showEvent(event);
}

bool TfrmAppointment::holdsInput() const
{
    return Entry() != m_shown;
}

void TfrmAppointment::pressOk()
{
    ui->btnOk->click();
}

std::optional<TAppointmentEntry> EditAppointment(const std::string& title, const TAppointmentEntry& entry,
                                                 const std::function<void(const TAppointmentEntry&)>& store)
{
    // The store lambda and the result callback capture dialog and store by reference, so neither
    // may run after this function returns.
    TfrmAppointment dialog(qtplatform::PopUpDialog::mainWindow());
    dialog.SetTitle(title);
    dialog.SetDescription(entry.Description);
    dialog.SetPerson(entry.Person);
    dialog.SetDate(entry.Date);
    dialog.SetTime(entry.Time);
    if (store)
        dialog.SetStore([&] { store(dialog.Entry()); });

    std::optional<TAppointmentEntry> result;
    platform::modalRunner().run(dialog, [&](int modalResult) {
        // The date is checked again here, so a result without a date is never returned.
        if (modalResult == platform::mrOK && dialog.Date())
            result = dialog.Entry();
    });
    return result;
}
