#pragma once
// The search box above a list: an item stays visible while its text contains the typed text, ignoring
// case; the other items are hidden (not removed) until the text changes again. A selected item that the
// search hides is no longer selected, so that nothing hidden is ever chosen.
class QLineEdit;
class QListWidget;
class QString;

namespace qtplatform {

// Filters the list whenever the box's text changes.
void connectSearchBox(QLineEdit* box, QListWidget* list);
// Shows the items whose text contains filter (all for empty text) and hides the others, unselecting them.
void filterList(QListWidget* list, const QString& filter);

} // namespace qtplatform
