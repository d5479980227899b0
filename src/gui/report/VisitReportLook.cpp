/*
 * Sets up the report editor's look in two independent steps. setUpVisitReportLook gives the
 * buttons and the four tabs glyph icons in fixed colours and makes the tab bar fill its width.
 * visitReportStyleSheet returns a style sheet whose colour placeholders are filled with shades of
 * the given bar colour.
 */
#include "gui/report/VisitReportLook.h"

#include "gui/platform/Icons.h"
#include "ui_frm_VisitReport.h"

#include <QTabBar>
#include <QTabWidget>

void setUpVisitReportLook(Ui::TFrmVisitReport& ui)
{
    // The document and relation edit buttons take dark icons, and the sheet draws them with a
    // transparent background; every other button here takes a white icon.
    const QColor white(Qt::white), dark(0x30, 0x30, 0x30);
    ui.btn_save->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Done, white));
    ui.btnEditDocument->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Edit, dark));
    ui.btnEditRelation->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Edit, dark));
    ui.btnAddGroup->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Add, white));
    ui.btnAddAppointment->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Add, white));
    ui.btnEditAppointment->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Edit, white));
    ui.btnOrderAppointments->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Sort, white));
    const QColor tabColour(0x50, 0x50, 0x50);
    QTabWidget* tabs = ui.tc_bezoekverslag;
    // indexOf finds each tab by its page, so the icons follow the pages whatever order the tabs
    // have; a page that is not in the widget gives -1, for which setTabIcon changes nothing.
    tabs->setTabIcon(tabs->indexOf(ui.ti_details),
                     qtplatform::glyphIcon(qtplatform::Glyph::Remarks, tabColour));
    tabs->setTabIcon(tabs->indexOf(ui.ti_groups),
                     qtplatform::glyphIcon(qtplatform::Glyph::Questionlist, tabColour));
    tabs->setTabIcon(tabs->indexOf(ui.ti_appointments),
                     qtplatform::glyphIcon(qtplatform::Glyph::Calendar, tabColour));
    tabs->setTabIcon(tabs->indexOf(ui.ti_status),
                     qtplatform::glyphIcon(qtplatform::Glyph::Status, tabColour));
    tabs->setIconSize(QSize(24, 24));
    // The four tabs share the bottom edge, as wide as it is.
    tabs->tabBar()->setExpanding(true);
    // With no scroll buttons and eliding at the right, a tab text too long for its share is cut
    // with an ellipsis instead of letting the bar scroll.
    tabs->tabBar()->setUsesScrollButtons(false);
    tabs->tabBar()->setElideMode(Qt::ElideRight);
}

QString visitReportStyleSheet(const QColor& bar)
{
    // Colours are written as the placeholder words SUB, LIGHT and BAR, which the replacements
    // below fill in with colour names.
    static const char* const kSheet = R"(
#lb_mainToolbar { color: white; font-size: 18px; font-weight: bold; }
#lbDocument, #lbRelation, #lbContact, #lbConversationReport, #l_statusDocument, #l_gereedDatum,
#lblSignCustomer, #lblSignController { color: #404040; font-weight: bold; }
#toolbarGroups, #toolbarAppointments { background-color: SUB; border: none; }
#Label1, #Label2 { color: white; font-size: 16px; font-weight: bold; }
#toolbarGroups QToolButton, #toolbarAppointments QToolButton, #btnEditDocument, #btnEditRelation {
    border: none; background: transparent; }
#toolbarGroups QToolButton:pressed, #toolbarAppointments QToolButton:pressed {
    background-color: rgba(255, 255, 255, 60); }
#sb_concept, #sb_gereed, #sb_notPossible { border: 1px solid BAR; background: white; color: BAR;
    padding: 2px; }
#sb_concept { border-top-left-radius: 6px; border-bottom-left-radius: 6px; }
#sb_notPossible { border-top-right-radius: 6px; border-bottom-right-radius: 6px; }
#sb_concept:checked, #sb_gereed:checked, #sb_notPossible:checked { background: BAR; color: white; }
#signCustomer, #signController { background: white; border: 1px solid LIGHT; }
#lstQuestionlistGroups, #lstAppointments { background-color: #ECEFF1; border: none; }
#lstQuestionlistGroups::item:selected, #lstAppointments::item:selected { background-color: LIGHT; }
QTabBar::tab { min-height: 49px; padding: 0 4px; }
QTabBar::tab:selected { color: BAR; font-weight: bold; }
)";
    QString sheet = QString::fromLatin1(kSheet);
    // QString::replace is case sensitive here, so the lowercase "toolbar" in the selectors is left
    // alone. lighter(125) scales the colour's brightness by 1.25; for a bar of #406080, SUB
    // becomes about #5078a0.
    sheet.replace(QStringLiteral("SUB"), bar.lighter(125).name());
    sheet.replace(QStringLiteral("LIGHT"), bar.lighter(185).name());
    sheet.replace(QStringLiteral("BAR"), bar.name());
    return sheet;
}
