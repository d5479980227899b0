#include "gui/platform/PanRecognizer.h"

#include <QApplication>
#include <QMouseEvent>

namespace qtplatform {

PanRecognizer::PanRecognizer(QWidget* root, Handler handler)
    : QObject(root), m_root(root), m_handler(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

PanRecognizer::~PanRecognizer()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool PanRecognizer::watches(QObject* watched) const
{
    auto* w = qobject_cast<QWidget*>(watched);
    return w && m_root && (w == m_root || m_root->isAncestorOf(w));
}

bool PanRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    if (!watches(watched))
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPointF pos = m_root->mapFromGlobal(me->globalPosition());
    if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
        m_pressed = true;
        m_panning = false;
        m_pressPos = pos;
    } else if (type == QEvent::MouseMove && m_pressed && (me->buttons() & Qt::LeftButton)) {
        if (!m_panning) {
            if (pos == m_pressPos)
                return false;
            m_panning = true;
            m_handler({m_pressPos, true, false});
        }
        m_handler({pos, false, false});
    } else if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (m_panning) {
            m_panning = false;
            m_handler({pos, false, true});
        }
    }
    return false;
}

} // namespace qtplatform
