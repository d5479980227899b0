/*
 * Builds and runs the side menu's item list, the dimming layer behind it and the slide that moves
 * it. The constructor adds fixed items in a set order, and a delegate paints any item that has a
 * detail line with a smaller grey line below its text. A click on a selectable item emits
 * itemClicked and then runs that item's handler, looked up by the name stored under NameRole.
 * SetProfileInfo fills the profile and last-sync lines, and SizeFiller, run on every resize, gives
 * the empty filler item its height. The dimming layer paints black at its opacity and reports
 * taps, and the animation steps the menu's X and calls OnProcess after each step.
 */
#include "gui/main/frame_Menu.h"

#include "core/admin/AppInfo.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/data/un_GeneralMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Services.h"
#include "gui/admin/ProfileBinding.h"
#include "gui/admin/frm_ConnectionSettings.h"
#include "gui/admin/frm_Info.h"
#include "gui/admin/frm_ProfileScreen.h"
#include "gui/admin/frm_Settings.h"
#include "gui/admin/frm_Support.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/Icons.h"
#include "gui/platform/StringConversion.h"
#include "ui_frame_Menu.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <map>

using qtplatform::Glyph;
using qtplatform::toQString;

namespace {

// Paints a menu item: icon, text and, below it, the detail line in a smaller grey font.
class MenuItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Items without a detail line get the standard painting, so only the profile and last-sync
        // lines use the custom layout below.
        const QString detail = index.data(TframeMenu::DetailRole).toString();
        if (detail.isEmpty()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QRect r = opt.rect;
        p->save();
        if (opt.state & QStyle::State_Selected)
            p->fillRect(r, opt.palette.highlight());
        // Left margin 8, with a 28 px icon centred vertically (a 48 px row puts its top at top +
        // 10); the text then starts 36 px in, 8 px past the icon.
        int left = r.left() + 8;
        if (!opt.icon.isNull()) {
            opt.icon.paint(p, QRect(left, r.top() + (r.height() - 28) / 2, 28, 28));
            left += 36;
        }
        // The text takes the upper half and the detail the lower half: for a 48 px row, text from
        // top + 2 with height 24, detail from top + 24 with height 22.
        const QRect textRect(left, r.top() + 2, r.right() - left - 4, r.height() / 2);
        const QRect detailRect(left, r.top() + r.height() / 2, r.right() - left - 4, r.height() / 2 - 2);
        p->setPen(opt.palette.color(QPalette::Text));
        p->setFont(opt.font);
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                    opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textRect.width()));
        // A font set in pixels reports pixelSize -1 otherwise, so the 80% shrink picks the unit in
        // use: 15 px becomes 12 px, and qMax keeps at least 1 px.
        QFont small = opt.font;
        if (small.pixelSize() > 0)
            small.setPixelSize(qMax(1, qRound(small.pixelSize() * 0.8)));
        else
            small.setPointSizeF(small.pointSizeF() * 0.8);
        p->setFont(small);
        p->setPen(QColor(0x60, 0x60, 0x60));
        p->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(detail, Qt::ElideRight, detailRect.width()));
        // Undoes the pen and font changes so later items paint with the painter's earlier state.
        p->restore();
    }
};

} // namespace

TframeMenu::TframeMenu(QWidget* parent) : QFrame(parent), ui(std::make_unique<Ui::TframeMenu>())
{
    ui->setupUi(this);
    qtplatform::addDropShadow(ui->Rectangle2, 6);
    // The delegate is parented to the list, which frees it with itself.
    ui->lstMenuItems->setItemDelegate(new MenuItemDelegate(ui->lstMenuItems));

    // Order matters: the filler pushes the last two items to the bottom. This profile line is not
    // selectable; the next item, with the same text, opens the profile screen.
    addItem("lbiProfile", "Profiel", true, int(Glyph::Profile), false);
    addItem("lbiProfileForm", "Profiel", true, int(Glyph::Profile), true);
    addItem("lbiInfoForm", "Info", true, int(Glyph::Info), true);
    addItem("lbiConnectionForm", "Connectie", true, int(Glyph::Connection), true);
    addItem("lbiSettingsForm", "Instellingen", true, int(Glyph::Settings), true);
    addItem("lbiSupportForm", "Support", true, int(Glyph::Support), true);
    // The filler has no text or icon; its height comes from SizeFiller, not kItemHeight.
    addItem("lbiEmpty", "", false, 0, false);
    addItem("lbiUpdateApp", "Update app", true, int(Glyph::Update), true);
    addItem("lbiLastSync", "Laatste synchronisatie:", false, 0, false);

    qtplatform::connectHandler(ui->lstMenuItems, &QListWidget::itemClicked, this,
                               [this](QListWidgetItem* it) {
                                   // Items given only Qt::ItemIsEnabled (profile line, filler,
                                   // last sync) are ignored here, so they emit nothing.
                                   if (!(it->flags() & Qt::ItemIsSelectable))
                                       return;
                                   const QString name = it->data(NameRole).toString();
                                   // The signal goes out before the screen opens, so listeners can
                                   // close the menu first.
                                   emit itemClicked(name);
                                   openItem(name);
                               });
}

TframeMenu::~TframeMenu() = default;

void TframeMenu::addItem(const char* name, const char* text, bool hasIcon, int glyph, bool selectable)
{
    auto* it = new QListWidgetItem(tr(text));
    // The name is stored separately from the translated text, so lookups by name work in any
    // language.
    it->setData(NameRole, QString::fromLatin1(name));
    it->setSizeHint(QSize(0, kItemHeight));
    if (hasIcon)
        it->setIcon(qtplatform::glyphIcon(static_cast<Glyph>(glyph), QColor(0x55, 0x55, 0x55), 28));
    // Replacing all flags with ItemIsEnabled leaves the item clickable in the view but not
    // selectable.
    if (!selectable)
        it->setFlags(Qt::ItemIsEnabled);
    ui->lstMenuItems->addItem(it);
}

QListWidget* TframeMenu::lstMenuItems() const
{
    return ui->lstMenuItems;
}

QListWidgetItem* TframeMenu::item(const QString& name) const
{
    // Linear search returning the first item with that name. SetProfileInfo and SizeFiller
    // dereference the result unchecked, relying on the names added in the constructor.
    for (int i = 0; i < ui->lstMenuItems->count(); ++i)
        if (ui->lstMenuItems->item(i)->data(NameRole).toString() == name)
            return ui->lstMenuItems->item(i);
    return nullptr;
}

QString TframeMenu::itemText(const QString& name) const
{
    const auto* it = item(name);
    return it ? it->text() : QString();
}

QString TframeMenu::itemDetail(const QString& name) const
{
    const auto* it = item(name);
    return it ? it->data(DetailRole).toString() : QString();
}

void TframeMenu::openItem(const QString& name)
{
    // Built once on first use; a name without an entry returns without doing anything.
    static const std::map<QString, void (TframeMenu::*)()> handlers = {
        {QStringLiteral("lbiProfileForm"), &TframeMenu::lbiProfileFormClick},
        {QStringLiteral("lbiInfoForm"), &TframeMenu::lbiInfoFormClick},
        {QStringLiteral("lbiConnectionForm"), &TframeMenu::lbiConnectionFormClick},
        {QStringLiteral("lbiSettingsForm"), &TframeMenu::lbiSettingsFormClick},
        {QStringLiteral("lbiSupportForm"), &TframeMenu::lbiSupportFormClick},
        {QStringLiteral("lbiUpdateApp"), &TframeMenu::lbiUpdateAppClick},
    };
    const auto it = handlers.find(name);
    if (it == handlers.end())
        return;
    (this->*it->second)();
}

void TframeMenu::lbiProfileFormClick()
{
    TAdminScreen::open(new TfrmProfileScreen());
}

void TframeMenu::lbiInfoFormClick()
{
    // With no connection, null is passed on for both the profile and the version numbers.
    const TProfile* profile = dmDatabaseConnection ? dmDatabaseConnection->Profile() : nullptr;
    const std::string version =
        hxVersionText(dmDatabaseConnection ? dmDatabaseConnection->HXVersionsNumbers() : nullptr, profile);
    const std::string appName = openProfileDatabase().empty() ? std::string() : GetConfigOption("appName");
    auto* info = new TfrmInfo();
    info->setTexts(appName, GetAppVersion(), version, GetUniqueDeviceID());
    TAdminScreen::open(info);
}

void TframeMenu::lbiConnectionFormClick()
{
    TAdminScreen::open(new TfrmConnectionSettings());
}

void TframeMenu::lbiSettingsFormClick()
{
    TAdminScreen::open(new TfrmSettings());
}

void TframeMenu::lbiSupportFormClick()
{
    TAdminScreen::open(new TfrmSupport());
}

void TframeMenu::lbiUpdateAppClick()
{
    // No address to update from is known, so a tap does nothing.
    const std::string address;
    if (!address.empty())
        OpenURL(address);
}

void TframeMenu::SetProfileInfo()
{
    if (TProfile* p = dmDatabaseConnection ? dmDatabaseConnection->Profile() : nullptr) {
        // For example, year 2017 and name "Oost" give "2017: Oost". Without a profile both profile
        // texts keep their previous values.
        item("lbiProfile")->setText(QString::number(p->Year()) + QStringLiteral(": ") + toQString(p->Name()));
        item("lbiProfile")->setData(DetailRole, toQString(p->DatabaseName()));
    }
    const std::string stored = GetLastSync();
    // An empty stored value shows the "not yet synchronised" text instead of a formatted time.
    const std::string shown =
        stored.empty() ? translatestr("Nog niet gesynchroniseerd!") : FormatLastSync(stored);
    item("lbiLastSync")->setData(DetailRole, toQString(shown));
}

void TframeMenu::SizeFiller()
{
    // The list fills the frame from top to bottom (its layout has no top or bottom margin).
    const int listHeight = height();
    // The count passed in includes the filler itself.
    const int filler = static_cast<int>(FillerHeight(listHeight, ui->lstMenuItems->count(), kItemHeight));
    item("lbiEmpty")->setSizeHint(QSize(0, filler));
    // Lays the items out again so the new filler height applies at once.
    ui->lstMenuItems->doItemsLayout();
}

void TframeMenu::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The base handler runs first, so height() already gives the new size.
    SizeFiller();
}

// ---- Dimming layer ----

TMenuHelperLayer::TMenuHelperLayer(QWidget* parent) : QWidget(parent)
{
    // Lets the alpha painted in paintEvent show the widgets underneath.
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void TMenuHelperLayer::SetVisible(bool visible)
{
    setVisible(visible);
    if (!visible)
        repaint();
}

void TMenuHelperLayer::SetOpacity(float opacity)
{
    m_opacity = opacity;
    update();
}

void TMenuHelperLayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The default 0.8 gives alpha qRound(204.0) = 204; out-of-range opacities are clamped to
    // 0..255.
    p.fillRect(rect(), QColor(0, 0, 0, qBound(0, qRound(m_opacity * 255), 255)));
}

void TMenuHelperLayer::mousePressEvent(QMouseEvent* event)
{
    emit pressed();
    // Accepting stops the press from reaching the widget's parent.
    event->accept();
}

void TMenuHelperLayer::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the layer after a press emits pressed but not clicked.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}

// ---- Slide ----

TMenuAnimation::TMenuAnimation(TframeMenu* menu, QObject* parent) : QVariantAnimation(parent), m_menu(menu)
{
    setDuration(200);
    qtplatform::connectHandler(this, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Each animation value moves the menu; OnProcess runs after the move, only when set.
        m_menu->SetX(v.toFloat());
        if (OnProcess)
            OnProcess();
    });
}

void TMenuAnimation::Start()
{
    // Stopping first lets a reversal mid-slide start from the menu's current X rather than finish
    // the old slide.
    stop();
    setStartValue(m_menu->X());
    setEndValue(m_stop);
    start();
}
