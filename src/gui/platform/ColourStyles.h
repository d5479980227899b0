#pragma once
// The program's three colour styles as application-wide style sheets. Every screen and dialog takes
// the one in use, so a profile's colour reaches all of them.
#include <QColor>
#include <QString>

class QGraphicsDropShadowEffect;
class QWidget;

namespace qtplatform {

enum class ColourStyle { Red, Blue, Green };

// "StyleRed", "StyleBlue" or "StyleGreen".
QString styleBookName(ColourStyle style);
// The bar colour of the style.
QColor barColour(ColourStyle style);
// Installs the style's sheet on the application (when one exists) and remembers it as the current one.
void applyColourStyle(ColourStyle style);
ColourStyle currentColourStyle();
// The sheet of a style.
QString colourStyleSheet(ColourStyle style);

// Gives a widget the program's drop shadow: black at the opacity (0.6 unless given), 3 pixels towards the
// lower right (direction 45 degrees), softened over blurRadius pixels.
QGraphicsDropShadowEffect* addDropShadow(QWidget* widget, qreal blurRadius, qreal opacity = 0.6);

} // namespace qtplatform
