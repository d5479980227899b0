/*
 * Applies the closing rules of admin screens so that every path ends in screenClosing, which
 * m_closed guards so that FormClose runs at most once.
 */
#include "gui/admin/AdminScreen.h"

#include "core/data/dm_DatabaseConnection.h"
#include "core/platform/Services.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/Icons.h"

#include <QCloseEvent>
#include <QToolButton>

TAdminScreen::TAdminScreen(QWidget* parent) : Screen(parent) {}

TAdminScreen::~TAdminScreen()
{
    // Drops the profile-leaving callback, which captures this, so that a later profile change
    // cannot call Close on a freed screen.
    stopListening();
}

void TAdminScreen::open(TAdminScreen* screen)
{
    if (auto* stack = qtplatform::ScreenStack::instance()) {
        screen->resize(stack->size());
        stack->push(screen);
        return;
    }
    // Off the stack, the screen deletes itself when it closes and is activated here by hand.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->show();
    screen->screenActivated();
}

void TAdminScreen::Close()
{
    auto* stack = qtplatform::ScreenStack::instance();
    if (stack && stack->isAncestorOf(this)) {
        stack->pop(this); // asks screenCanClose, runs screenClosing and frees the screen
        return;
    }
    if (!m_closed && !screenCanClose())
        return;
    screenClosing();
    // close() raises closeEvent, which finds m_closed set and so skips screenCanClose and a second
    // FormClose.
    close();
}

void TAdminScreen::screenClosing()
{
    if (m_closed)
        return;
    m_closed = true;
    stopListening();
    platform::reportErrors([&] { FormClose(); });
}

void TAdminScreen::closeEvent(QCloseEvent* event)
{
    if (!m_closed && !screenCanClose()) {
        event->ignore();
        return;
    }
    screenClosing();
    Screen::closeEvent(event);
}

void TAdminScreen::setUpBackButton(QToolButton* button)
{
    button->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::ArrowLeft, Qt::white));
    button->setIconSize(QSize(30, 30));
    button->setFocusPolicy(Qt::NoFocus);
    qtplatform::connectHandler(button, &QToolButton::clicked, this, &TAdminScreen::Close);
}

void TAdminScreen::closeBeforeProfileChange()
{
    // Registers once per screen, and only while a connection module exists; the module is
    // remembered so that stopListening unregisters from that same one.
    if (!dmDatabaseConnection || m_leavingKey)
        return;
    m_leavingFrom = dmDatabaseConnection;
    m_leavingKey = m_leavingFrom->AddProfileLeaving([this] { Close(); });
}

void TAdminScreen::stopListening()
{
    // A connection module that is no longer the program's one has been freed.
    if (m_leavingKey && m_leavingFrom == dmDatabaseConnection)
        m_leavingFrom->RemoveProfileLeaving(m_leavingKey);
    m_leavingFrom = nullptr;
    m_leavingKey = 0;
}
