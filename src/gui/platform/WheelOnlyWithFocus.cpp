#include "gui/platform/WheelOnlyWithFocus.h"

#include <QEvent>
#include <QWidget>

namespace qtplatform {

namespace {

// Lets a wheel event over an unfocused control travel on to its parents, as if the control had none.
class WheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus())
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

void takeWheelOnlyWithFocus(QWidget* control)
{
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelFilter(control));
}

void takeWheelOnlyWithFocus(std::initializer_list<QWidget*> controls)
{
    for (QWidget* control : controls)
        takeWheelOnlyWithFocus(control);
}

} // namespace qtplatform
