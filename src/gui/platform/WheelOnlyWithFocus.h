#pragma once
// Controls that change their value by the mouse wheel (combo boxes, number, date and time boxes) would
// change under a pointer that only scrolls past them. A control given to takeWheelOnlyWithFocus turns
// the wheel only while it has the keyboard focus (a click or Tab gives it); otherwise the wheel passes to
// the scroll area around it. The wheel never gives such a control the focus. Every field of a form that
// stores what it shows takes this rule.
//
// A control given to takeNoWheel never turns by the wheel, with the focus or without: the wheel always
// passes to the scroll area around it. It is for a field whose change undoes more than a change back
// repairs (the group editor's kind deletes the group's answers); it changes only by click and choice.
#include <initializer_list>

class QWidget;

namespace qtplatform {

void takeWheelOnlyWithFocus(QWidget* control);
void takeWheelOnlyWithFocus(std::initializer_list<QWidget*> controls);
void takeNoWheel(QWidget* control);

} // namespace qtplatform
