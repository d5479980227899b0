#pragma once
// The side menu: the current profile, the screens it opens and the time of the last synchronisation.
// It slides in from the left under the swipe controller; it is also the controller's view of the menu.
#include "core/screens/CommonInterface.h"

#include <QFrame>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>

namespace Ui {
class TframeMenu;
}
class QListWidget;
class QListWidgetItem;

class TframeMenu : public QFrame, public TSwipeMenuFrame {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 48;
    // Item roles: the detail line and the item's name.
    static constexpr int DetailRole = Qt::UserRole + 1;
    static constexpr int NameRole = Qt::UserRole + 2;

    explicit TframeMenu(QWidget* parent = nullptr);
    ~TframeMenu() override;

    // The profile line ("year: name", the database as its detail) and the last synchronisation.
    void SetProfileInfo();
    // Gives the filler item the height that puts the last two items at the bottom.
    void SizeFiller();

    QListWidget* lstMenuItems() const;
    // The item of that name ("lbiProfile", "lbiLastSync", ...); null for an unknown name.
    QListWidgetItem* item(const QString& name) const;
    QString itemText(const QString& name) const;
    QString itemDetail(const QString& name) const;

    // The items that open the screens outside the report list; "Update app" does nothing.
    void lbiProfileFormClick();
    void lbiInfoFormClick();
    void lbiConnectionFormClick();
    void lbiSettingsFormClick();
    void lbiSupportFormClick();
    void lbiUpdateAppClick();

    float X() const override { return static_cast<float>(x()); }
    void SetX(float value) override { move(qRound(value), y()); }
    float Width() const override { return static_cast<float>(width()); }

signals:
    // A menu item that opens a screen was clicked.
    void itemClicked(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addItem(const char* name, const char* text, bool hasIcon, int glyph, bool selectable);
    // Runs the click handler of the named item.
    void openItem(const QString& name);

    std::unique_ptr<Ui::TframeMenu> ui;
};

// The darkening layer beside the open menu: black at an opacity, catching taps.
class TMenuHelperLayer : public QWidget, public TSwipeLayer {
    Q_OBJECT
public:
    explicit TMenuHelperLayer(QWidget* parent = nullptr);
    float Opacity() const { return m_opacity; }
    void SetVisible(bool visible) override;
    void SetOpacity(float opacity) override;

signals:
    void pressed();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    float m_opacity = 0.8f;
};

// The menu's slide: moves the menu's X from where it is to the stop value in 0.2 s.
class TMenuAnimation : public QVariantAnimation, public TSwipeAnimation {
    Q_OBJECT
public:
    TMenuAnimation(TframeMenu* menu, QObject* parent = nullptr);
    float StopValue() const { return m_stop; }
    void SetStopValue(float value) override { m_stop = value; }
    void Start() override;

private:
    TframeMenu* m_menu;
    float m_stop = 0;
};
