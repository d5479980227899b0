#pragma once
// The report list's model and its painting delegate: one model row per report row, painted in the
// phone or tablet arrangement of its style, with the status colour as background and an open button
// on the right edge. A search filters the rows on their search text, ignoring case.
#include "core/screens/VisitReportRows.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

class TVisitReportListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int TagRole = Qt::UserRole + 1;    // the report id
    static constexpr int DetailRole = Qt::UserRole + 2; // the search text
    static constexpr int StatusRole = Qt::UserRole + 3;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Replaces all rows.
    void setRows(std::vector<TVisitReportView> rows);
    void clear() { setRows({}); }
    const TVisitReportView& row(int i) const { return m_rows.at(static_cast<size_t>(i)); }
    TVisitReportView& row(int i) { return m_rows.at(static_cast<size_t>(i)); }
    // The model row of a report id.
    std::optional<int> rowOfTag(std::int64_t tag) const;
    // Tells the views that one row changed.
    void rowChanged(int i);

private:
    std::vector<TVisitReportView> m_rows;
};

// Keeps the rows whose search text contains the typed text, ignoring case.
class TVisitReportFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TVisitReportFilter(QObject* parent = nullptr);
    void setSearchText(const QString& text);
};

class TVisitReportDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kLineHeight = 24;
    static constexpr int kOpenButtonWidth = 48;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The open button's area within a row's rectangle.
    static QRect openButtonRect(const QRect& rowRect);

signals:
    // The open button of the row with this report id was clicked.
    void openClicked(qint64 tag);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
