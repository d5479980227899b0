/*
 * A frameless modal dialog that takes its parent window's geometry when it is constructed, after
 * setUpForm and again before each exec, and ends as mrCancel whenever it closes other than through
 * OK.
 */
#include "gui/platform/FullScreenDialog.h"

#include "gui/platform/VirtualKeyboard.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>

namespace qtplatform {

namespace {
constexpr int DefaultWidth = 480;
constexpr int DefaultHeight = 720;
} // namespace

FullScreenDialog::FullScreenDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(true);
    resize(DefaultWidth, DefaultHeight);
    coverParent();
}

void FullScreenDialog::coverParent()
{
    if (QWidget* p = parentWidget())
        setGeometry(p->window()->geometry());
}

int FullScreenDialog::execModal()
{
    // Taken again because the parent's window may have moved or been resized since construction.
    coverParent();
    return exec();
}

void FullScreenDialog::reject()
{
    done(platform::mrCancel);
}

void FullScreenDialog::setUpForm()
{
    // Enter would otherwise press an auto-default button and close the form.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    coverParent(); // the form description gave the form its own size
    if (layout())
        layout()->activate();
}

void FullScreenDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return; // no button answers Escape
    QDialog::keyPressEvent(event);
}

void FullScreenDialog::keyReleaseEvent(QKeyEvent* event)
{
    // Handled on release, and only while no on-screen keyboard is up, so that a press which closes
    // the keyboard does not also cancel the form.
    if (event->key() == Qt::Key_Back && !virtualKeyboardVisible()) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

} // namespace qtplatform
