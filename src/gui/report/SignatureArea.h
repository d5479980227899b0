#pragma once
// The signature area of the report editor's "Status" tab: its four rows (labels, images, buttons and the
// extra row below them) and the two labels, images and clear buttons, placed as a layout plan of the core
// says for phone or tablet, portrait or landscape.
#include "core/screens/VisitReportLayout.h"

class QWidget;

struct TSignatureArea {
    QWidget* layLabels = nullptr;
    QWidget* layImages = nullptr;
    QWidget* layButtons = nullptr;
    QWidget* layExtra = nullptr;
    QWidget* lblSignCustomer = nullptr;
    QWidget* lblSignController = nullptr;
    QWidget* signCustomer = nullptr;
    QWidget* signController = nullptr;
    QWidget* btnClearSignCustomer = nullptr;
    QWidget* btnClearSignController = nullptr;

    // Places and shows or hides the rows, then moves each part into the row that the plan names.
    void Place(const TSignatureLayoutPlan& plan) const;
};
