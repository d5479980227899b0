#pragma once
// Recognises pan gestures over a widget and everything inside it, from mouse events (touch arrives as
// mouse events synthesised by Qt): a press followed by movement begins a pan at the press position,
// every further move reports its position, and the release ends it. Events pass on unchanged, so
// lists still scroll and buttons still click. Positions are in the watched widget's coordinates.
#include "gui/platform/WidgetTreeFilter.h"

#include <QPointF>

namespace qtplatform {

struct PanEvent {
    QPointF location;
    bool begin = false;
    bool end = false;
};

class PanRecognizer : public WidgetTreeFilter {
    Q_OBJECT
public:
    // Watches root (through an application-wide event filter) and reports each pan event.
    explicit PanRecognizer(QWidget* root);

    bool panning() const { return m_panning; }

signals:
    void panned(const qtplatform::PanEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointF m_pressPos;
    bool m_pressed = false;
    bool m_panning = false;
};

} // namespace qtplatform
