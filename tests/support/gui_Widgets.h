#pragma once
// Finding and working the widgets of a form by object name in GUI tests.
#include "core/platform/Services.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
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

// For dialogs that run in their own event loop (the program's modal runner): runs the action inside the
// loop of the next modal dialog, which must be of type F, once it shows. A dialog that is still open when
// the action ends is cancelled, so that a failing test does not wait for it.
template <typename F> void insideNextDialog(std::function<void(F&)> action)
{
    QTimer::singleShot(0, [action = std::move(action)] {
        auto* dialog = qobject_cast<F*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog of the expected type is open";
            return;
        }
        struct CancelLeftOpen {
            F* dialog;
            ~CancelLeftOpen()
            {
                if (dialog->isVisible())
                    dialog->reject();
            }
        } cancel{dialog};
        action(*dialog);
    });
}

// The text that a combo box, number, date or time field shows.
inline QString shownValue(const QWidget* field)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentText();
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(field))
        return box->text();
    throw std::runtime_error("no value field");
}

// Turns the wheel one notch over a field of a shown window, first without and then with the focus in the
// field. Succeeds when the first notch left the field as it was and without the focus, and the second
// changed what it shows.
inline ::testing::AssertionResult turnsOnlyWithFocus(QWidget* field, int delta)
{
    QWidget* window = field->window();
    window->activateWindow();
    if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }))
        return ::testing::AssertionFailure() << "the window did not become active";
    field->clearFocus();
    const QString before = shownValue(field);
    wheelOver(field, delta);
    if (shownValue(field) != before || field->hasFocus())
        return ::testing::AssertionFailure() << "the wheel without the focus turned " << before.toStdString()
                                             << " into " << shownValue(field).toStdString()
                                             << (field->hasFocus() ? " and gave the field the focus" : "");
    field->setFocus();
    wheelOver(field, delta);
    if (shownValue(field) == before)
        return ::testing::AssertionFailure() << "the wheel with the focus left " << before.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace testing_support
