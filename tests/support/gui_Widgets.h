#pragma once
// Finding and working the widgets of a form by object name in GUI tests.
#include "core/platform/Services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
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

// Turns the mouse wheel one notch (delta 120 up, -120 down) with the pointer over the middle of the widget:
// the event goes to the widget under the pointer as one from the window system, so that it travels up
// from there while no widget takes it. Returns the widget under the pointer.
inline QWidget* wheelOver(QWidget* target, int delta)
{
    QWidget* window = target->window();
    const QPoint inWindow = target->mapTo(window, target->rect().center());
    QWidget* under = window->childAt(inWindow);
    if (!under)
        under = window;
    const QPointF local = under->mapFrom(window, inWindow);
    QWheelEvent event(local, under->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(under, &event); // as QTest delivers input: sendEvent would make it a synthetic event
    return under;
}

} // namespace testing_support
