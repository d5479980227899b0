#include "gui/platform/PopUpDialog.h"

#include "gui/platform/ColourStyles.h"
#include "gui/platform/KeyboardAvoidance.h"
#include "gui/platform/VirtualKeyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>

namespace qtplatform {

namespace {
// The alpha, 0 to 1, of the black fill over the backdrop.
constexpr double OverlayOpacity = 0.3;
constexpr int DefaultWidth = 480;
constexpr int DefaultHeight = 720;

// Black at opacity 0.3 over a picture of the window beneath, so that the window shows through dimmed
// also where the windowing system draws no translucent windows.
class Overlay : public QWidget {
public:
    explicit Overlay(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("Rectangle1")); }
    void setBackdrop(const QPixmap& backdrop)
    {
        m_backdrop = backdrop;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Without a backdrop, only the dim fill is drawn.
        if (!m_backdrop.isNull())
            p.drawPixmap(0, 0, m_backdrop);
        QColor dim(Qt::black);
        dim.setAlphaF(OverlayOpacity);
        p.fillRect(rect(), dim);
    }

private:
    QPixmap m_backdrop;
};
} // namespace

PopUpDialog::PopUpDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // The dialog itself paints nothing; the overlay and the panel make up all that shows.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    resize(DefaultWidth, DefaultHeight);

    m_overlay = new Overlay(this);

    m_layMain = new QWidget(this);
    m_layMain->setObjectName(QStringLiteral("layMain"));
    // Covers the parent window now, and again in execModal in case that window has moved or
    // resized since.
    coverParent();
}

PopUpDialog::~PopUpDialog() = default;

QWidget* PopUpDialog::mainWindow()
{
    // Prefers the active window; otherwise the first visible top-level window that is not a popup
    // or tooltip. Returns null when there is none.
    if (QWidget* w = QApplication::activeWindow())
        return w;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w->isVisible() && w->isWindow() &&
            !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
            return w;
    return nullptr;
}

void PopUpDialog::coverParent()
{
    // Takes the geometry of the parent's top-level window, not of the parent widget.
    if (QWidget* p = parentWidget())
        setGeometry(p->window()->geometry());
}

void PopUpDialog::setUpPopUp(const Setup& setup)
{
    m_panel = setup.panel;
    m_ok = setup.ok;
    m_margin = setup.margin;
    m_enterAsTab = setup.enterAsTab;
    m_escapePressesOk = setup.escapePressesOk;
    // The panel's height at setup is kept as the height it has from then on.
    m_designHeight = m_panel->height();

    if (setup.keyboardAvoidance) {
        // The run-time scroll box around the layout that holds the panel.
        m_vertMain = new QScrollArea(this);
        m_vertMain->setObjectName(QStringLiteral("vertMain"));
        m_vertMain->setFrameShape(QFrame::NoFrame);
        m_vertMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_vertMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_vertMain->viewport()->setAutoFillBackground(false);
        m_vertMain->setWidgetResizable(true);
        m_vertMain->setWidget(m_layMain);
        m_layMain->setAutoFillBackground(false); // the overlay shows through
        // KeyboardAvoidance takes the dialog as its QObject parent and is deleted with it.
        m_keyboard = new KeyboardAvoidance(this, m_vertMain, m_layMain, setup.focusChangeUpdatesKeyboard);
    }

    // The panel is reparented before the findChildren calls below, so its buttons also lose
    // autoDefault and get the key filter.
    m_panel->setParent(m_layMain);
    // The white panel.
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#%1 { background-color: white; }").arg(m_panel->objectName()));
    addDropShadow(m_panel, 8)->setObjectName(QStringLiteral("ShadowEffect1"));
    m_panel->show();

    m_animation = new QPropertyAnimation(m_panel, "pos", this);
    m_animation->setObjectName(QString::fromLatin1(setup.animationName));
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QPropertyAnimation::finished, this, &PopUpDialog::PopUpAnimationFinish);

    // Without focus, a tap on these buttons leaves focus in the field being edited.
    for (QAbstractButton* b : {setup.ok, setup.cancel})
        if (b)
            b->setFocusPolicy(Qt::NoFocus);
    if (setup.cancel)
        connect(setup.cancel, &QAbstractButton::clicked, this, [this] { done(platform::mrCancel); });
    // Enter never presses a button by itself.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // Only the dialog and the widgets that exist now are filtered; widgets added later are not.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    layoutChildren();
    // Starts out of sight, just above the dialog's top edge.
    m_panel->setGeometry(m_margin, -panelHeight(), panelWidth(), panelHeight());
}

int PopUpDialog::panelHeight() const
{
    return m_designHeight;
}

void PopUpDialog::applyPanelHeight()
{
    if (!m_panel)
        return;
    const int h = panelHeight();
    m_panel->resize(m_panel->width(), h);
    // Once centred, a resize keeps the panel centred. Before the slide, it stays hidden above at
    // its height. During the slide, the animation keeps moving it.
    if (m_centred)
        placeCentred();
    else if (!m_animation || m_animation->state() != QAbstractAnimation::Running)
        m_panel->move(m_panel->x(), -h);
}

int PopUpDialog::execModal()
{
    coverParent();
    if (QWidget* p = parentWidget())
        static_cast<Overlay*>(m_overlay)->setBackdrop(p->window()->grab());
    return exec();
}

// A rejection, for example closing the window, ends with mrCancel rather than QDialog::Rejected.
void PopUpDialog::reject()
{
    done(platform::mrCancel);
}

void PopUpDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    layoutChildren();
    ShowPopUp();
}

void PopUpDialog::ShowPopUp()
{
    if (!m_panel)
        return;
    m_centred = false;
    m_animation->stop();
    const int h = panelHeight();
    // Every show starts again from above the top edge.
    m_panel->setGeometry(m_margin, -h, panelWidth(), h);
    // Example: dialog height 720 and panel 300 give y = 360 - 150 = 210.
    const QPoint target(m_margin, height() / 2 - h / 2);
    // A zero or negative duration jumps straight to the target and finishes within this call.
    if (m_slideDuration <= 0) {
        m_panel->move(target);
        PopUpAnimationFinish();
        return;
    }
    m_animation->setDuration(m_slideDuration);
    m_animation->setStartValue(m_panel->pos());
    m_animation->setEndValue(target);
    m_animation->start();
}

void PopUpDialog::PopUpAnimationFinish()
{
    m_centred = true;
    // Centring also sets the width to width() - 2 * margin. Example: width 480 and margin 20 give
    // 440 at x 20.
    placeCentred();
    popUpFinished();
}

void PopUpDialog::placeCentred()
{
    const int h = m_panel->height();
    m_panel->setGeometry(m_margin, (height() - h) / 2, width() - 2 * m_margin, h);
}

void PopUpDialog::layoutChildren()
{
    m_overlay->setGeometry(rect());
    if (m_vertMain) {
        m_vertMain->setGeometry(rect());
        // While KeyboardAvoidance has switched resizing off, the content keeps its enlarged
        // height.
        if (m_vertMain->widgetResizable())
            m_layMain->resize(m_vertMain->viewport()->size());
    } else {
        m_layMain->setGeometry(rect());
    }
}

void PopUpDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutChildren();
    applyPanelHeight();
}

bool PopUpDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A key that handleKey deals with is consumed and reaches no widget.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    // The back key is seen where it arrives (the focused field, else the dialog) and passes on.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Back &&
        watched == (focusWidget() ? static_cast<QObject*>(focusWidget()) : static_cast<QObject*>(this)))
        backKeyReleased();
    return QDialog::eventFilter(watched, event);
}

bool PopUpDialog::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape is always consumed and never cancels here. It clicks OK only when the setup asked
        // for it and there is an OK button.
        if (m_escapePressesOk && m_ok)
            m_ok->click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_PageDown:
        // Returning false lets the key reach the focused widget.
        if (!m_enterAsTab)
            return false;
        focusNextChild();
        return true;
    default:
        return false;
    }
}

void PopUpDialog::endProgramOnBackKey(bool startUp)
{
    platform::Device& device = platform::device();
    // Ends the program only at start-up, and only when there is no keyboard or it is not visible.
    if (startUp && (!device.keyboardPresent() || !device.keyboardVisible()))
        platform::terminator().terminate();
}

void PopUpDialog::cancelOnBackKey()
{
    // While the virtual keyboard is visible, the dialog stays open.
    if (!virtualKeyboardVisible())
        done(platform::mrCancel);
}

} // namespace qtplatform
