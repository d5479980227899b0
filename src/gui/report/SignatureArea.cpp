/*
 * Applies a layout plan of the core to the signature area's widgets. The four row containers get
 * their rectangles and visibility first. Then each of the six parts is moved into the row its plan
 * names and placed inside it, so every part rectangle is relative to its own row.
 */
#include "gui/report/SignatureArea.h"

#include <QWidget>

namespace {

void placeRow(QWidget* row, const TSignatureRowPlan& plan)
{
    row->setGeometry(plan.Rect.X, plan.Rect.Y, plan.Rect.Width, plan.Rect.Height);
    row->setVisible(plan.Visible);
}

} // namespace

void TSignatureArea::Place(const TSignatureLayoutPlan& plan) const
{
    placeRow(layLabels, plan.layLabels);
    placeRow(layImages, plan.layImages);
    placeRow(layButtons, plan.layButtons);
    placeRow(layExtra, plan.layExtra);
    // Maps a plan row to its container widget; a value outside the four named rows falls through
    // the switch to the labels row.
    auto rowWidget = [this](TSignatureRow row) -> QWidget* {
        switch (row) {
        case TSignatureRow::Labels:
            return layLabels;
        case TSignatureRow::Images:
            return layImages;
        case TSignatureRow::Buttons:
            return layButtons;
        case TSignatureRow::Extra:
            return layExtra;
        }
        return layLabels;
    };
    auto place = [&rowWidget](QWidget* w, const TSignaturePart& p) {
        QWidget* row = rowWidget(p.Row);
        // Reparents only when the part sits in another row; setParent hides a widget, which the
        // setVisible below then sets as the plan says.
        if (w->parentWidget() != row)
            w->setParent(row);
        w->setGeometry(p.Rect.X, p.Rect.Y, p.Rect.Width, p.Rect.Height);
        w->setVisible(p.Visible);
    };
    place(lblSignCustomer, plan.lblSignCustomer);
    place(lblSignController, plan.lblSignController);
    place(signCustomer, plan.signCustomer);
    place(signController, plan.signController);
    place(btnClearSignCustomer, plan.btnClearSignCustomer);
    place(btnClearSignController, plan.btnClearSignController);
}
