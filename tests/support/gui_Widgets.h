#pragma once
// Finding and working the widgets of a form by object name in GUI tests.
#include "core/platform/Services.h"

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>
#include <stdexcept>
#include <string>

namespace testing_support {

// The named child of a form; raises when the form has none of that name and type.
template <typename W = QWidget> W* child(QWidget* form, const char* name)
{
    W* w = form ? form->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    if (!w)
        throw std::runtime_error(std::string("no widget named ") + name);
    return w;
}

// The dialog behind a form handed to a modal-runner script.
inline QDialog* dialogOf(platform::ModalForm& form)
{
    auto* dlg = dynamic_cast<QDialog*>(&form);
    if (!dlg)
        throw std::runtime_error("the form is no dialog");
    return dlg;
}

// Clicks the named button of a dialog and returns the dialog's modal result (0 while it stays open).
inline int click(platform::ModalForm& form, const char* button)
{
    QDialog* dlg = dialogOf(form);
    child<QAbstractButton>(dlg, button)->click();
    return dlg->result();
}

} // namespace testing_support
