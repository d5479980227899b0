/*
 * Watches left-button press, move and release across the root widget's tree, timing each press
 * with a single-shot timer. If the timer runs out while the button is still down, a long tap is
 * reported at the press position. A move beyond kSlop first stops the timer and reports a pan
 * instead. Every event returns false, so all of them pass on.
 */
#include "gui/platform/LongTapRecognizer.h"

#include <QAbstractItemView>
#include <QMouseEvent>

namespace qtplatform {

namespace {
// Movement within this distance still counts as holding still.
constexpr int kSlop = 8;
} // namespace

LongTapRecognizer::LongTapRecognizer(QWidget* root) : WidgetTreeFilter(root)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDefaultDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &LongTapRecognizer::timedOut);
}

bool LongTapRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    if (!watches(watched))
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // Mapping from the global position gives the same point whether the press is seen on a child
    // or on a parent.
    const QPoint pos = root()->mapFromGlobal(me->globalPosition()).toPoint();
    if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
        // A press that travels up through the parents is seen once per widget; it is one press.
        if (m_pressed && pos == m_pressPos)
            return false;
        m_pressed = true;
        m_pressPos = pos;
        m_timer.start();
        emit pressed(pos);
    } else if (type == QEvent::MouseMove && m_pressed && m_timer.isActive()) {
        // Example: moving 5 right and 4 down gives 9, more than 8, so it is a pan.
        if ((pos - m_pressPos).manhattanLength() > kSlop) {
            m_timer.stop();
            // Only one pan per press: the timer is now stopped, and this branch needs it running.
            emit gestured(kPan, pos);
        }
    } else if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
        m_pressed = false;
        m_timer.stop();
    }
    return false;
}

void LongTapRecognizer::timedOut()
{
    if (m_pressed)
        emit gestured(kLongTap, m_pressPos);
}

bool selectRowUnderPress(QAbstractItemView* list, const QPoint& position)
{
    // indexAt takes viewport coordinates, so the position is mapped from the list to its viewport.
    const QModelIndex index = list->indexAt(list->viewport()->mapFrom(list, position));
    if (!index.isValid())
        return false;
    // ClearAndSelect leaves this row as the only selected one.
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    return true;
}

} // namespace qtplatform
