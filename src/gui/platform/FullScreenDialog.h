#pragma once
// A modal form that fills its window (the report's pickers and the signature form). It returns modal
// result 1 when its form's OK handler accepts and 2 for Cancel: its Cancel button, the window's closing
// box and the hardware back key (while no on-screen keyboard is up, which the back key closes first) all
// cancel. Escape does nothing. Runs through platform::modalRunner().
#include "core/platform/Services.h"

#include <QDialog>

namespace qtplatform {

class FullScreenDialog : public QDialog, public platform::ModalForm {
    Q_OBJECT
public:
    explicit FullScreenDialog(QWidget* parent = nullptr);

    // Takes the geometry of the parent's window (when there is one), shows the form and waits.
    int execModal() override;

    // Closing the form any other way than through OK is Cancel.
    void reject() override;

protected:
    // Called by the form's constructor once its widgets are built: Enter presses no button by itself, and
    // the widgets are laid out at the form's size already before it is shown.
    void setUpForm();

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void coverParent();
};

} // namespace qtplatform
