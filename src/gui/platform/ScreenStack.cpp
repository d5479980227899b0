#include "gui/platform/ScreenStack.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>

namespace qtplatform {

namespace {
ScreenStack* g_instance = nullptr;
}

ScreenStack::ScreenStack(QWidget* parent) : QWidget(parent), m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (!g_instance)
        g_instance = this;
}

ScreenStack::~ScreenStack()
{
    closeAll(false);
    if (g_instance == this)
        g_instance = nullptr;
}

ScreenStack* ScreenStack::instance()
{
    return g_instance;
}

Screen* ScreenStack::top() const
{
    const int n = m_layout->count();
    return n ? qobject_cast<Screen*>(m_layout->widget(n - 1)) : nullptr;
}

int ScreenStack::count() const
{
    return m_layout->count();
}

void ScreenStack::push(Screen* screen)
{
    m_layout->addWidget(screen);
    m_layout->setCurrentWidget(screen);
    if (isVisible())
        activateLater();
}

bool ScreenStack::pop(Screen* screen)
{
    if (!screen || m_layout->indexOf(screen) < 0)
        return false;
    if (!screen->screenCanClose())
        return false;
    const bool wasTop = screen == top();
    remove(screen);
    if (!top()) {
        close();
        return true;
    }
    m_layout->setCurrentWidget(top());
    if (wasTop && isVisible())
        activateLater();
    return true;
}

void ScreenStack::remove(Screen* screen)
{
    m_layout->removeWidget(screen);
    screen->hide();
    screen->screenClosing();
    // Deleted later (or with the window), as the screen may be what asked to close.
    screen->deleteLater();
}

void ScreenStack::activateTop()
{
    m_activationQueued = false;
    if (Screen* s = top())
        s->screenActivated();
}

void ScreenStack::activateLater()
{
    if (m_activationQueued)
        return;
    m_activationQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_activationQueued)
            activateTop();
    });
}

void ScreenStack::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        activateLater();
}

void ScreenStack::closeEvent(QCloseEvent* event)
{
    // Closing the window closes every screen; the main screen frees the program's data modules. A
    // screen whose store failed keeps the window open, showing that screen.
    Screen* before = top();
    if (closeAll(true)) {
        event->accept();
        return;
    }
    event->ignore();
    m_layout->setCurrentWidget(top());
    if (top() != before && isVisible())
        activateLater();
}

bool ScreenStack::closeAll(bool ask)
{
    // Screens close from the top down, so that each can still reach the ones below.
    while (Screen* s = top()) {
        if (ask && !s->screenCanClose())
            return false;
        remove(s);
    }
    return true;
}

QRect programArea()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen();
        screen && !screen->availableGeometry().isEmpty())
        return screen->availableGeometry();
    return {0, 0, 600, 800};
}

void showOnProgramArea(QWidget* window)
{
    window->setGeometry(programArea());
    window->showMaximized();
}

} // namespace qtplatform
