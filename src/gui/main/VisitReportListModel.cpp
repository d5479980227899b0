/*
 * Holds visit-report rows for a list view and paints them. The list model is flat, over
 * TVisitReportView values, and exposes each row's tag, detail text, status, number and height.
 * TVisitReportFilter matches the detail text without regard to case. The delegate finds each row
 * through the filter when one sits in between, draws it itself, and turns a left click on the
 * right-hand open button into openClicked with the row's tag.
 */
#include "gui/main/VisitReportListModel.h"

#include "gui/platform/Icons.h"
#include "gui/platform/StringConversion.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

using E = TVisitReportElement;
using qtplatform::toQString;

int TVisitReportListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TVisitReportListModel::data(const QModelIndex& index, int role) const
{
    // An index past the end gives an empty value rather than reading outside m_rows.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TVisitReportView& r = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case TagRole:
        return QVariant::fromValue<qint64>(r.Tag);
    case DetailRole:
        return toQString(r.DetailText);
    case StatusRole:
        return r.Status();
    case Qt::DisplayRole:
        return toQString(r.Text(E::number));
    case Qt::SizeHintRole:
        return QSize(0, r.Height);
    default:
        return {};
    }
}

void TVisitReportListModel::setRows(std::vector<TVisitReportView> rows)
{
    // A full reset: views and the filter drop all their indexes and read every row again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

std::optional<int> TVisitReportListModel::rowOfTag(std::int64_t tag) const
{
    // A linear search for the first row with this tag. With duplicate tags, the later rows are
    // never found; an unknown tag gives nullopt.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Tag == tag)
            return static_cast<int>(i);
    return std::nullopt;
}

void TVisitReportListModel::rowChanged(int i)
{
    const QModelIndex idx = index(i);
    emit dataChanged(idx, idx);
}

TVisitReportFilter::TVisitReportFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    setFilterRole(TVisitReportListModel::DetailRole);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void TVisitReportFilter::setSearchText(const QString& text)
{
    // The text is matched as a plain substring, not as a pattern; an empty text shows every row.
    setFilterFixedString(text);
}

// ---- Painting ----

namespace {

const TVisitReportView* rowOf(const QModelIndex& index)
{
    // Mapping to the source first works both for a filter index and for a direct model index. Any
    // other model gives null, so paint draws nothing and sizeHint falls back to 48.
    const auto* filter = qobject_cast<const QSortFilterProxyModel*>(index.model());
    const QModelIndex source = filter ? filter->mapToSource(index) : index;
    const auto* model = qobject_cast<const TVisitReportListModel*>(source.model());
    if (!model || !source.isValid())
        return nullptr;
    return &model->row(source.row());
}

// left and right bound the text column, and y is the top of the next line, moved on by pair and
// single.
struct Painter {
    QPainter& p;
    const TVisitReportView& row;
    int left, right;
    int y;

    QString text(E e) const { return toQString(row.Text(e)); }
    bool shown(E e) const { return row.Visible(e); }

    void draw(const QRect& r, E e, Qt::Alignment align, bool bold = false) const
    {
        if (!shown(e))
            return;
        QFont f = p.font();
        f.setBold(bold);
        p.setFont(f);
        // Text that is too wide is cut with an ellipsis at the right edge instead of wrapping.
        p.drawText(r, align | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text(e), Qt::ElideRight, r.width()));
    }
    QRect line(int count = 1) const
    {
        return QRect(left, y, right - left, TVisitReportDelegate::kLineHeight * count);
    }
    // A line with a left element and one right element of the given width.
    void pair(E leftElement, E rightElement, int rightWidth)
    {
        // Example: in a column 400 wide with rightWidth 150, the left element gets 250 pixels and
        // the right one the last 150. y moves on a line even when both elements are hidden.
        const QRect l = line();
        draw(QRect(l.left(), l.top(), l.width() - rightWidth, l.height()), leftElement, Qt::AlignLeft);
        draw(QRect(l.right() - rightWidth, l.top(), rightWidth, l.height()), rightElement, Qt::AlignRight);
        y += TVisitReportDelegate::kLineHeight;
    }
    void single(E e, int lines = 1)
    {
        if (!shown(e))
            return;
        const QRect l = line(lines);
        p.drawText(l, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text(e));
        y += TVisitReportDelegate::kLineHeight * lines;
    }
};

} // namespace

QRect TVisitReportDelegate::openButtonRect(const QRect& rowRect)
{
    // The +1 lines the button's right edge up with the row's, because QRect::right is left plus
    // width minus one.
    return QRect(rowRect.right() - kOpenButtonWidth + 1, rowRect.top(), kOpenButtonWidth, rowRect.height());
}

void TVisitReportDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const TVisitReportView* row = rowOf(index);
    if (!row)
        return;
    const QRect r = option.rect;
    painter->save();
    painter->setClipRect(r);
    // The fill stops one pixel short on the right and bottom, where the grey border lines are
    // drawn.
    painter->fillRect(r.adjusted(0, 0, -1, -1), QColor::fromRgba(row->BackgroundColor()));
    painter->setPen(QColor(0xB0, 0xB0, 0xB0));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    QFont f = option.font;
    f.setPixelSize(18);
    painter->setFont(f);
    painter->setPen(Qt::black);

    const QRect button = openButtonRect(r);
    // The 28-pixel arrow is centred on the button by offsetting half its size, 14, from the
    // centre.
    painter->drawPixmap(button.center().x() - 14, button.center().y() - 14,
                        qtplatform::glyphPixmap(qtplatform::Glyph::ArrowRight, QColor(0x40, 0x40, 0x40), 28));

    // Hidden elements take no space; what is shown is centred in the row.
    const bool phone = row->StyleLookup == "customitemvrphone";
    auto shown = [row](E e) { return row->Visible(e) ? 1 : 0; };
    // In the phone style, the base of 2 is the number line plus the start date, and relation
    // counts twice for its two lines. With everything shown, that is 2+1+1+2+1+1 = 8 lines. The
    // other style starts at 1 for the number line.
    const int lines = phone ? 2 + shown(E::document) + shown(E::relationnumber) + 2 * shown(E::relation) +
                                  shown(E::week) + shown(E::finishdate)
                            : 1 + shown(E::laydocfinishdate) + shown(E::layrelnumbweek) + shown(E::relation);
    // The block starts half the spare height below the row top, but never above it. With 40 spare
    // pixels it starts 20 below the top; a block taller than the row starts at the top and is
    // clipped.
    Painter pt{*painter, *row, r.left() + 8, button.left() - 4,
               r.top() + std::max(0, (r.height() - lines * kLineHeight) / 2)};
    if (phone) {
        pt.pair(E::number, E::documentnumber, 200);
        pt.single(E::document);
        pt.single(E::relationnumber);
        pt.single(E::relation, 2);
        pt.single(E::week);
        pt.single(E::startdate);
        pt.single(E::finishdate);
    } else {
        // The number line carries the start date and the work order on its right, 150 wide each.
        const QRect l = pt.line();
        pt.draw(QRect(l.left(), l.top(), l.width() - 300, l.height()), E::number, Qt::AlignLeft, true);
        pt.draw(QRect(l.right() - 300, l.top(), 150, l.height()), E::startdate, Qt::AlignLeft);
        pt.draw(QRect(l.right() - 150, l.top(), 150, l.height()), E::documentnumber, Qt::AlignRight);
        pt.y += kLineHeight;
        // These lines are skipped entirely when their layout element is hidden, which matches the
        // line count above.
        if (row->Visible(E::laydocfinishdate))
            pt.pair(E::document, E::finishdate, 150);
        if (row->Visible(E::layrelnumbweek))
            pt.pair(E::relationnumber, E::week, 150);
        pt.single(E::relation);
    }
    painter->restore();
}

QSize TVisitReportDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const TVisitReportView* row = rowOf(index);
    return QSize(0, row ? row->Height : 48);
}

bool TVisitReportDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        // The event position and option.rect are both in view coordinates, so the button test
        // needs no mapping.
        if (me->button() == Qt::LeftButton &&
            openButtonRect(option.rect).contains(me->position().toPoint())) {
            emit openClicked(index.data(TVisitReportListModel::TagRole).toLongLong());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
