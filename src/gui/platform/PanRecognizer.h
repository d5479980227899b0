#pragma once
// Recognises pan gestures over a widget and everything inside it, from mouse events (touch arrives as
// mouse events synthesised by Qt): a press followed by movement begins a pan at the press position,
// every further move reports its position, and the release ends it. Events pass on unchanged, so
// lists still scroll and buttons still click. Positions are in the watched widget's coordinates.
#include "gui/platform/WidgetTreeFilter.h"

#include <QPointF>
#include <functional>

namespace qtplatform {

struct PanEvent {
    QPointF location;
    bool begin = false;
    bool end = false;
};

class PanRecognizer : public WidgetTreeFilter {
    Q_OBJECT
public:
    using Handler = std::function<void(const PanEvent&)>;
    // Watches root (through an application-wide event filter) and calls handler for each pan event.
    PanRecognizer(QWidget* root, Handler handler);

    bool panning() const { return m_panning; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
    QPointF m_pressPos;
    bool m_pressed = false;
    bool m_panning = false;
};

} // namespace qtplatform
