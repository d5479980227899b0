#include "gui/platform/WheelOnlyWithFocus.h"

#include <QEvent>
#include <QWidget>

namespace qtplatform {

namespace {

// Lets a wheel event over the control travel on to its parents, as if the control had none: over an
// unfocused control, or over any when it takes the wheel even with the focus.
class WheelFilter : public QObject {
public:
    WheelFilter(QWidget* control, bool evenWithFocus) : QObject(control), m_evenWithFocus(evenWithFocus) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel ||
            (!m_evenWithFocus && static_cast<QWidget*>(watched)->hasFocus()))
            return false;
        event->ignore();
        return true;
    }

private:
    bool m_evenWithFocus;
};

void passWheel(QWidget* control, bool evenWithFocus)
{
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelFilter(control, evenWithFocus));
}

} // namespace

void takeWheelOnlyWithFocus(QWidget* control)
{
    passWheel(control, false);
}

void takeWheelOnlyWithFocus(std::initializer_list<QWidget*> controls)
{
    for (QWidget* control : controls)
        takeWheelOnlyWithFocus(control);
}

void takeNoWheel(QWidget* control)
{
    passWheel(control, true);
}

} // namespace qtplatform
