/*
 * Follows a left press through drags to its release across the root's widget tree. The first move
 * away from the press emits a begin event at the press position, then a move event, and each
 * further move emits another. A release after a pan emits an end at the release position. A press
 * and release without movement emits nothing.
 */
#include "gui/platform/PanRecognizer.h"

#include <QMouseEvent>

namespace qtplatform {

PanRecognizer::PanRecognizer(QWidget* root) : WidgetTreeFilter(root) {}

bool PanRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    if (!watches(watched))
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPointF pos = root()->mapFromGlobal(me->globalPosition());
    if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
        m_pressed = true;
        m_panning = false;
        m_pressPos = pos;
    } else if (type == QEvent::MouseMove && m_pressed && (me->buttons() & Qt::LeftButton)) {
        if (!m_panning) {
            // A move that reports the press position does not start a pan.
            if (pos == m_pressPos)
                return false;
            m_panning = true;
            emit panned({m_pressPos, true, false});
        }
        emit panned({pos, false, false});
    } else if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (m_panning) {
            m_panning = false;
            emit panned({pos, false, true});
        }
    }
    return false;
}

} // namespace qtplatform
