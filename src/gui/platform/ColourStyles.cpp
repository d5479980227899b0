/*
 * Maps each of the three colour styles to a name, a bar colour and an application-wide style sheet
 * built from that colour and a lighter shade of it. The last style applied is kept in a file-level
 * variable: applyColourStyle is its one writer and the one place that installs a sheet, and
 * currentColourStyle reads it back. addDropShadow stands apart from the styles.
 */
#include "gui/platform/ColourStyles.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QWidget>
#include <QtMath>

namespace qtplatform {

namespace {
// Red until applyColourStyle is first called, so currentColourStyle answers Red before any style
// is applied.
ColourStyle g_current = ColourStyle::Red;
}

QString styleBookName(ColourStyle style)
{
    switch (style) {
    case ColourStyle::Blue:
        return QStringLiteral("StyleBlue");
    case ColourStyle::Green:
        return QStringLiteral("StyleGreen");
    // Red, and any value other than Blue and Green, lands here; barColour falls back to its Red
    // colour the same way.
    default:
        return QStringLiteral("StyleRed");
    }
}

QColor barColour(ColourStyle style)
{
    switch (style) {
    case ColourStyle::Blue:
        return QColor(0x1E, 0x5A, 0x9C);
    case ColourStyle::Green:
        return QColor(0x2E, 0x7D, 0x32);
    default:
        return QColor(0xB7, 0x1C, 0x1C);
    }
}

QString colourStyleSheet(ColourStyle style)
{
    const QString bar = barColour(style).name();
    // lighter(185) brightens the bar colour by 85 percent. This shade (%2) borders the search box
    // and fills checked and selected items, while %1 is the bar colour itself.
    const QString light = barColour(style).lighter(185).name();
    // Tool bars of screens (ToolBar2) and pop-up dialogs (ToolBar1), their captions and buttons, the
    // side menu and the search box.
    return QStringLiteral(
               "#ToolBar1, #ToolBar2 { background-color: %1; border: none; }"
               "#ToolBarLabel, #lblHeader, #ToolBar1 QLabel { color: white; font-size: 18px; font-weight: "
               "bold; }"
               "#ToolBar1 QToolButton, #ToolBar2 QToolButton { border: none; background: transparent; }"
               "#ToolBar1 QToolButton:pressed, #ToolBar2 QToolButton:pressed"
               " { background-color: rgba(255, 255, 255, 60); }"
               "#SearchBox2 { border: 1px solid %2; border-radius: 4px; padding: 4px 8px; font-size: 16px;"
               " background: white; margin: 6px; }"
               "#lstVisitReports { background-color: #ECEFF1; border: none; }"
               "#Rectangle2Menu { background-color: white; border: none; }"
               "#lstMenuItems { border: none; font-size: 16px; }"
               "#GridLayout1 QToolButton { border: 1px solid %1; background: white; padding: 6px; }"
               "#GridLayout1 QToolButton:checked { background-color: %2; font-weight: bold; }"
               "#GridLayout1 QToolButton:disabled { border-color: #B0B0B0; color: #909090; }"
               "#lstMenuItems::item:selected { background-color: %2; color: black; }")
        .arg(bar, light);
}

void applyColourStyle(ColourStyle style)
{
    // Recorded first, so the current style changes even when the instance is no QApplication, or
    // there is none, and no sheet gets installed.
    g_current = style;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(colourStyleSheet(style));
}

ColourStyle currentColourStyle()
{
    return g_current;
}

QGraphicsDropShadowEffect* addDropShadow(QWidget* widget, qreal blurRadius, qreal opacity)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    // An offset of 3 pixels at 45 degrees: 3·cos 45° = 3·sin 45° ≈ 2.12 pixels to the right and
    // down.
    const double distance = 3, direction = qDegreesToRadians(45.0);
    shadow->setOffset(distance * qCos(direction), distance * qSin(direction));
    shadow->setBlurRadius(blurRadius);
    // The default opacity of 0.6 gives alpha qRound(153.0) = 153.
    shadow->setColor(QColor(0, 0, 0, qRound(opacity * 255)));
    // The widget takes the effect over, and Qt deletes any effect it already had, so a second call
    // replaces the shadow.
    widget->setGraphicsEffect(shadow);
    return shadow;
}

} // namespace qtplatform
