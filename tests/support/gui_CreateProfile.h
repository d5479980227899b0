#pragma once
// Filling the create-profile dialog by object name in GUI tests.
#include "core/platform/Services.h"
#include "support/FakeServices.h"
#include "support/gui_Widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QToolButton>

namespace testing_support {

// What goes into the create-profile dialog, in the order it is filled in. A null field keeps what the
// dialog shows; by default every field is filled: "Noord", 2017, green, account 1234, device 17,
// host office.local, port 8096.
struct CreateProfileInput {
    const char* name = "Noord";
    const char* year = "2017";
    const char* colourButton = "sbGreen";
    const char* account = "1234";
    const char* device = "17";
    const char* host = "office.local";
    const char* port = "8096";
};

inline void fillCreateProfile(QWidget* dlg, const CreateProfileInput& input = {})
{
    const auto setText = [dlg](const char* field, const char* text) {
        if (text)
            child<QLineEdit>(dlg, field)->setText(QString::fromUtf8(text));
    };
    setText("edtProfileName", input.name);
    if (input.year) {
        auto* year = child<QComboBox>(dlg, "cbProfileYear");
        year->setCurrentIndex(year->findText(QString::fromUtf8(input.year)));
    }
    if (input.colourButton)
        child<QToolButton>(dlg, input.colourButton)->click();
    setText("edtAccount", input.account);
    setText("edtDevice", input.device);
    setText("edtHost", input.host);
    setText("edtPort", input.port);
}

// A modal-runner script that fills the create-profile dialog and presses OK.
inline FakeModalRunner::Script createProfileScript(const CreateProfileInput& input = {})
{
    return [input](platform::ModalForm& form) {
        fillCreateProfile(dialogOf(form), input);
        return click(form, "mbOk");
    };
}

} // namespace testing_support
