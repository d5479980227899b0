#pragma once
// The look of the report editor: the icons of its buttons and tabs, the tab bar along the bottom edge,
// and the style sheet of its style lookups in the bar colour of the current colour style.
#include <QColor>
#include <QString>

namespace Ui {
class TFrmVisitReport;
}

// Sets the icons of the tool bar, the edit and add buttons and the tabs, and lets the four tabs share
// the bottom edge.
void setUpVisitReportLook(Ui::TFrmVisitReport& ui);

// The style lookups: titles, labels, the sub tool bars of the lists, the segmented status buttons and the
// tabs, in shades of the bar colour.
QString visitReportStyleSheet(const QColor& bar);
