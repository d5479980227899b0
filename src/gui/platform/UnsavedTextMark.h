#pragma once
// Typed text that could not be stored stays in its field, marked: a red frame, and as the field's tooltip
// "Niet opgeslagen:" (translated) with the reason. Whoever stores the field tries again later (when it is
// left again, when its screen closes) and takes the mark away once the text is stored. The frame comes
// from a rule on the field's own style sheet, so that it shows whatever the sheets around the field say
// about its border.
#include <QString>

class QWidget;

namespace qtplatform::unsavedtext {

// Marks the field as not stored with the reason, or takes the mark away (and puts back the tooltip the
// field had before).
void mark(QWidget* field, bool unsaved, const QString& reason = {});
bool isMarked(const QWidget* field);

} // namespace qtplatform::unsavedtext
