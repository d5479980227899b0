/*
 * Builds one row of the group list: the rec frame holds the stretching name label and the
 * fixed-width kind label, and a 48×48 button beside it emits openClicked with the row's tag.
 * setStatus restyles only rec, so the row's own style sheet (white with a bottom line) stays, and
 * the constructor's setStatus(0) gives the starting fill.
 */
#include "gui/report/GroupView.h"

#include "gui/platform/Icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TGroupView::TGroupView(std::int64_t tag, bool phone, QWidget* parent) : QWidget(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("TGroupView"));
    // A plain QWidget subclass paints its style-sheet background only with WA_StyledBackground;
    // without it the #TGroupView rule would draw nothing.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TGroupView { background: white; border-bottom: 1px solid #D0D0D0; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The background: only its bottom and right edges are drawn, and it lets presses through to the list.
    rec = new QFrame(this);
    rec->setObjectName(QStringLiteral("rec"));
    rec->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inside = new QHBoxLayout(rec);
    inside->setContentsMargins(12, 0, 0, 0);
    inside->setSpacing(0);
    lbGroupName = new QLabel(rec);
    lbGroupName->setObjectName(QStringLiteral("lbGroupName"));
    lbGroupKind = new QLabel(rec);
    lbGroupKind->setObjectName(QStringLiteral("lbGroupKind"));
    lbGroupKind->setFixedWidth(phone ? 150 : 200);
    inside->addWidget(lbGroupName, 1);
    inside->addWidget(lbGroupKind);

    btnOpenGroup = new QToolButton(this);
    btnOpenGroup->setObjectName(QStringLiteral("btnOpenGroup"));
    btnOpenGroup->setFixedSize(48, 48);
    btnOpenGroup->setFocusPolicy(Qt::NoFocus);
    btnOpenGroup->setAutoRaise(true);
    btnOpenGroup->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::ArrowRight, QColor(0x60, 0x60, 0x60)));
    btnOpenGroup->setIconSize(QSize(28, 28));
    // The lambda sends the tag fixed at construction, so every click of this row reports the same
    // group id.
    connect(btnOpenGroup, &QToolButton::clicked, this, [this] { emit openClicked(m_tag); });

    row->addWidget(rec, 1);
    row->addWidget(btnOpenGroup);
    setStatus(0);
}

void TGroupView::setStatus(std::int64_t value)
{
    fStatus = value;
    // Only a value of exactly 1 picks the status fill; 0, 2 or negative values all give the white
    // fill.
    const QString fill = value == 1 ? QStringLiteral("#9ACD32") : QStringLiteral("#FFFFFF");
    rec->setStyleSheet(QStringLiteral("#rec { background-color: %1; border: none; border-right: 1px solid "
                                      "#D0D0D0; border-bottom: 1px solid #D0D0D0; }")
                           .arg(fill));
}
