#pragma once
// Recognises long taps over a widget and everything inside it, from mouse events (touch arrives as
// mouse events synthesised by Qt): a press held for the delay without moving more than a few pixels.
// It reports every press, and a gesture per press: a long tap, or a pan when the pointer moved away
// first. Events pass on unchanged, so lists still select and scroll. Positions are in the watched
// widget's coordinates.
#include "gui/platform/WidgetTreeFilter.h"

#include <QPoint>
#include <QTimer>

class QAbstractItemView;

namespace qtplatform {

class LongTapRecognizer : public WidgetTreeFilter {
    Q_OBJECT
public:
    // The gesture ids that the handlers receive.
    static constexpr int kPan = 260;
    static constexpr int kLongTap = 264;
    static constexpr int kDefaultDelayMs = 600;

    explicit LongTapRecognizer(QWidget* root);

    int delayMs() const { return m_timer.interval(); }
    void setDelayMs(int ms) { m_timer.setInterval(ms); }

signals:
    // A press, at its position.
    void pressed(const QPoint& position);
    // The gesture of a press: kLongTap at the press position, or kPan where the pointer moved away.
    void gestured(int gestureId, const QPoint& position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void timedOut();

    QTimer m_timer;
    QPoint m_pressPos;
    bool m_pressed = false;
};

// For the press handler of a list whose rows a long tap acts on: selects the row under a press anywhere
// on it, on its buttons and other parts too, so that the long tap that follows acts on the row it was
// made on. The position is in the list's own coordinates, as the recogniser reports it. Returns whether
// the press was on a row.
bool selectRowUnderPress(QAbstractItemView* list, const QPoint& position);

} // namespace qtplatform
