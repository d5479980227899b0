/*
 * Filters application-wide events for subclasses, which test with watches whether an object lies
 * in root's tree.
 */
#include "gui/platform/WidgetTreeFilter.h"

#include <QCoreApplication>

namespace qtplatform {

WidgetTreeFilter::WidgetTreeFilter(QWidget* root) : QObject(root), m_root(root)
{
    QCoreApplication::instance()->installEventFilter(this);
}

WidgetTreeFilter::~WidgetTreeFilter()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool WidgetTreeFilter::watches(QObject* watched) const
{
    auto* w = qobject_cast<QWidget*>(watched);
    // After root is destroyed the guarded pointer is null and nothing matches.
    return w && m_root && (w == m_root || m_root->isAncestorOf(w));
}

} // namespace qtplatform
