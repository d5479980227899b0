#pragma once
// Controls that change their value by the mouse wheel (combo boxes, number, date and time boxes) would
// change under a pointer that only scrolls past them. A control given to takeWheelOnlyWithFocus turns
// the wheel only while it has the keyboard focus (a click or Tab gives it); otherwise the wheel passes to
// the scroll area around it. The wheel never gives such a control the focus. Every field of a form that
// stores what it shows takes this rule.
#include <initializer_list>

class QWidget;

namespace qtplatform {

void takeWheelOnlyWithFocus(QWidget* control);
void takeWheelOnlyWithFocus(std::initializer_list<QWidget*> controls);

} // namespace qtplatform
