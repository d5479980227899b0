/*
 * Routes the keyboard service's show and hide events to the most recently created avoidance
 * object, which turns the keyboard's screen rectangle into its form's client coordinates and
 * scrolls the form's content. Each object joins a shared list when built and leaves it when
 * destroyed, and the static dispatch is installed as the device's listener until the last one
 * goes. Showing stores the bounds, runs the form's hook and then lets UpdateKBBounds decide
 * whether to scroll. Hiding clears the bounds and restores the unscrolled layout.
 */
#include "gui/platform/KeyboardAvoidance.h"

#include <QApplication>
#include <QRectF>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace qtplatform {

namespace {
// The forms that avoid the keyboard, the latest last; the keyboard's events go to the latest one.
std::vector<KeyboardAvoidance*>& subscribers()
{
    // A function-local static, so it is built on first use.
    static std::vector<KeyboardAvoidance*> list;
    return list;
}
} // namespace

void KeyboardAvoidance::dispatch(bool shown, const platform::Rect& bounds)
{
    if (subscribers().empty())
        return;
    // Only the latest subscriber receives events; forms created earlier get none until every later
    // one is destroyed.
    KeyboardAvoidance* top = subscribers().back();
    if (shown)
        top->FormVirtualKeyboardShown(bounds);
    else
        top->FormVirtualKeyboardHidden();
}

KeyboardAvoidance::KeyboardAvoidance(QWidget* form, QScrollArea* scrollBox, QWidget* content,
                                     bool updateOnFocusChange)
    : QObject(form), m_form(form), m_scrollBox(scrollBox), m_content(content)
{
    subscribers().push_back(this);
    // Set again on every construction; it is the same static function each time.
    platform::device().setKeyboardListener(&KeyboardAvoidance::dispatch);
    if (updateOnFocusChange)
        connect(qApp, &QApplication::focusChanged, this, &KeyboardAvoidance::focusChanged);
}

KeyboardAvoidance::~KeyboardAvoidance()
{
    auto& list = subscribers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The listener is cleared only while the services still hold a device.
    if (list.empty() && platform::services().device)
        platform::device().setKeyboardListener(nullptr);
}

void KeyboardAvoidance::setScrollBox(QScrollArea* scrollBox, QWidget* content)
{
    m_scrollBox = scrollBox;
    m_content = content;
}

void KeyboardAvoidance::FormVirtualKeyboardShown(const platform::Rect& bounds)
{
    const QPointF topLeft = m_form->mapFromGlobal(QPointF(bounds.left, bounds.top));
    const QPointF bottomRight = m_form->mapFromGlobal(QPointF(bounds.right, bounds.bottom));
    m_kbBounds = {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
    if (m_onShown)
        m_onShown();
    // The hook runs before the check, so a field it resizes is measured at its new size.
    UpdateKBBounds();
}

void KeyboardAvoidance::FormVirtualKeyboardHidden()
{
    m_kbBounds = {};
    m_needOffset = false;
    RestorePosition();
}

void KeyboardAvoidance::UpdateKBBounds()
{
    m_needOffset = false;
    if (!m_scrollBox || !m_content)
        return;
    QScrollBar* bar = m_scrollBox->verticalScrollBar();
    QWidget* focused = m_form->focusWidget();
    // Only a field inside the form can cause an offset; with the form itself focused, or nothing,
    // the content scrolls back.
    if (focused && focused != m_form && m_form->isAncestorOf(focused)) {
        // The field in the content's coordinates: its place in the form plus the current scroll offset.
        QRectF field(QPointF(focused->mapTo(m_form, QPoint(0, 0))), QSizeF(focused->size()));
        field.translate(m_scrollBox->horizontalScrollBar()->value(), bar->value());
        const QRectF keyboard(QPointF(m_kbBounds.left, m_kbBounds.top),
                              QPointF(m_kbBounds.right, m_kbBounds.bottom));
        const double fieldBottom = field.y() + field.height();
        if (field.intersects(keyboard) && fieldBottom > m_kbBounds.top) {
            m_needOffset = true;
            // The content keeps its own height and grows far enough below to scroll the field up.
            m_scrollBox->setWidgetResizable(false);
            int contentHeight = m_content->height();
            if (m_kbBounds.top > 0)
                contentHeight =
                    std::max(contentHeight, static_cast<int>(2 * m_form->height() - m_kbBounds.top));
            m_content->resize(m_scrollBox->viewport()->width(), contentHeight);
            // Example: a field whose bottom is at 620 in content coordinates, with keyboard top
            // 500, gives scroll value 120, putting the field's bottom at 500.
            bar->setValue(static_cast<int>(fieldBottom - m_kbBounds.top));
        }
    }
    // This covers a missing scroll box or content, no focused field, or a field clear of the
    // keyboard.
    if (!m_needOffset)
        RestorePosition();
}

void KeyboardAvoidance::RestorePosition()
{
    if (!m_scrollBox)
        return;
    // The scroll goes back to 0 first. The content is then made resizable again and fitted to the
    // viewport, undoing the enlarged height.
    m_scrollBox->verticalScrollBar()->setValue(0);
    m_scrollBox->setWidgetResizable(true);
    if (m_content)
        m_content->resize(m_scrollBox->viewport()->size());
}

void KeyboardAvoidance::focusChanged(QWidget*, QWidget* now)
{
    // Focus moving out of the form is ignored.
    if (now && m_form->isAncestorOf(now))
        UpdateKBBounds();
}

} // namespace qtplatform
