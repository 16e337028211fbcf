// The striped query grid: a QTableView whose cell delegate chooses each cell's background
// by screen row or record number, and which repaints the whole view when it scrolls so that
// fixed stripes stay where they are on the screen.
#include "query/TDBGridEasy.h"

#include "db/DataSetModel.h"
#include "db/TDataSource.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace qb {

namespace {

// Painting goes to the grid's drawCell. prepared() makes the protected initStyleOption available
// there, so the grid gets the option filled from the model (text, alignment, state) before it
// chooses a background.
class EasyDelegate : public QStyledItemDelegate {
public:
    explicit EasyDelegate(TDBGridEasy* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_grid->drawCell(painter, option, index);
    }
    QStyleOptionViewItem prepared(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        return opt;
    }

private:
    TDBGridEasy* m_grid;
};

} // namespace

TDBGridEasy::TDBGridEasy(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new EasyDelegate(this));
    // Scrolling by whole rows keeps every screen row on a row boundary, so with FixedBackground a
    // stripe always covers exactly one data row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The base view's own alternating colours are turned off; the stripes come only from
    // cellBrush.
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void TDBGridEasy::setDataSource(TDataSource* source)
{
    // The same source again keeps the current model and selection. Otherwise the new model is
    // installed before the old one is deleted, so the view never points at a deleted model.
    if (source == m_source)
        return;
    QAbstractItemModel* old = m_model;
    m_source = source;
    m_model = source ? new DataSetModel(source, this) : nullptr;
    setModel(m_model);
    delete old;
}

void TDBGridEasy::setAltColor(TColor color)
{
    m_altColor = color;
    viewport()->update();
}

void TDBGridEasy::setEasyRead(bool on)
{
    m_easyRead = on;
    viewport()->update();
}

void TDBGridEasy::setFixedBackground(bool on)
{
    m_fixedBackground = on;
    viewport()->update();
}

bool TDBGridEasy::isStripedRow(int row) const
{
    if (!m_easyRead || row < 0)
        return false;
    if (m_fixedBackground) {
        // rowAt(0) is the top visible row, or -1 when none shows (then 0 is used). With row 10 at
        // the top, rows 10, 12, 14 get screen rows 0, 2, 4 and are striped, row 11 is not; after
        // scrolling one row, row 11 is at the top and becomes striped.
        const int top = rowAt(0);
        const int screenRow = verticalHeader()->visualIndex(row) - (top < 0 ? 0 : verticalHeader()->visualIndex(top));
        return screenRow >= 0 && screenRow % 2 == 0;
    }
    // Without FixedBackground the stripe follows the data: row 0 (record 1) is striped, row 1 is
    // not, and so on. The qint64 keeps row + 1 from overflowing.
    return (qint64(row) + 1) % 2 == 1;
}

QBrush TDBGridEasy::cellBrush(const QModelIndex& cell, bool selected) const
{
    if (!isStripedRow(cell.row()))
        return QBrush();
    if (selected)
        return palette().brush(isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    return QBrush(colorFromTColor(m_altColor, palette()));
}

void TDBGridEasy::drawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& cell) const
{
    QStyleOptionViewItem opt = static_cast<EasyDelegate*>(itemDelegate())->prepared(option, cell);
    const bool selected = opt.state & QStyle::State_Selected;
    const QBrush brush = cellBrush(cell, selected);
    if (brush.style() != Qt::NoBrush)
        opt.backgroundBrush = brush;
    // Owner drawing replaces the style's painting entirely; the hook finds the background in the
    // painter's brush, and save/restore keeps its changes from reaching the next cell.
    if (!m_defaultDrawing && m_onDrawColumnCell) {
        painter->save();
        if (brush.style() != Qt::NoBrush)
            painter->setBrush(brush);
        else
            painter->setBrush(selected ? opt.palette.brush(QPalette::Highlight) : opt.palette.brush(QPalette::Base));
        m_onDrawColumnCell(const_cast<TDBGridEasy*>(this), painter, opt.rect, cell.column(), cell, opt.state);
        painter->restore();
        return;
    }
    // The stripe is filled under the item and also set as opt.backgroundBrush, so the style paints
    // the same colour.
    if (brush.style() != Qt::NoBrush)
        painter->fillRect(opt.rect, brush);
    style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, this);
}

void TDBGridEasy::scrollContentsBy(int dx, int dy)
{
    // The base scroll moves already painted pixels, which would carry the stripes along with the
    // data. In fixed mode a vertical scroll therefore repaints the whole viewport, so each stripe
    // is recomputed for its screen row.
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0 && m_easyRead && m_fixedBackground)
        viewport()->update();
}

} // namespace qb
