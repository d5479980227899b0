#pragma once
// An application-wide event filter that looks at one widget and everything inside it, so that events of
// child widgets are seen before they travel up (used by the gesture recognisers).
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace qtplatform {

class WidgetTreeFilter : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the application; it is owned by root.
    explicit WidgetTreeFilter(QWidget* root);
    ~WidgetTreeFilter() override;

protected:
    QWidget* root() const { return m_root; }
    // True for root and the widgets inside it.
    bool watches(QObject* watched) const;

private:
    QPointer<QWidget> m_root;
};

} // namespace qtplatform
