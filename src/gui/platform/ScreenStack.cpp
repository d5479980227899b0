#include "gui/platform/ScreenStack.h"

#include <QCloseEvent>
#include <QPointer>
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
    closeAll();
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

void ScreenStack::pop(Screen* screen)
{
    if (!screen || m_layout->indexOf(screen) < 0)
        return;
    const bool wasTop = screen == top();
    m_layout->removeWidget(screen);
    screen->hide();
    screen->screenClosing();
    screen->deleteLater();
    if (!top()) {
        close();
        return;
    }
    m_layout->setCurrentWidget(top());
    if (wasTop && isVisible())
        activateLater();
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
    // Closing the window closes every screen; the main screen frees the program's data modules.
    closeAll();
    event->accept();
}

void ScreenStack::closeAll()
{
    // Screens close from the top down, so that each can still reach the ones below. They are deleted
    // later (or with the window), as a screen may be what asked to close.
    while (Screen* s = top()) {
        m_layout->removeWidget(s);
        s->screenClosing();
        s->deleteLater();
    }
}

} // namespace qtplatform
