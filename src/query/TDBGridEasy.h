// TDBGridEasy: the query window's data grid. Paints every other row in an alternate colour;
// the stripes either stay on the screen rows while the data scrolls through them
// (FixedBackground) or follow the record numbers. A selected striped cell keeps the
// highlight colour. With DefaultDrawing off, an owner-draw hook paints the cells.
#pragma once

#include "ui/TColor.h"

#include <QStyle>
#include <QTableView>
#include <functional>

namespace qb {

class DataSetModel;
class TDataSource;

class TDBGridEasy : public QTableView {
    Q_OBJECT
public:
    // Owner drawing of one data cell: the painter's brush is already the cell's background
    // (stripe, highlight or the base colour); `dataCol` is the 0-based model column.
    using DrawColumnCellEvent = std::function<void(TDBGridEasy* grid, QPainter* painter, const QRect& rect,
                                                   int dataCol, const QModelIndex& cell, QStyle::State state)>;

    explicit TDBGridEasy(QWidget* parent = nullptr);

    // Shows the source's data set through a DataSetModel owned by the grid (nullptr: none).
    void setDataSource(TDataSource* source);
    TDataSource* DataSource() const { return m_source; }

    TColor AltColor() const { return m_altColor; }
    void setAltColor(TColor color);
    bool EasyRead() const { return m_easyRead; }
    void setEasyRead(bool on);
    bool FixedBackground() const { return m_fixedBackground; }
    void setFixedBackground(bool on);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool on) { m_defaultDrawing = on; viewport()->update(); }
    void setOnDrawColumnCell(DrawColumnCellEvent event) { m_onDrawColumnCell = std::move(event); viewport()->update(); }
    bool hasDrawColumnCell() const { return bool(m_onDrawColumnCell); }

    // Whether model row `row` is painted striped as the grid now stands: with
    // FixedBackground its screen row (0 at the top visible row) is even, otherwise its
    // record number (row + 1) is odd. Never with EasyRead off.
    bool isStripedRow(int row) const;
    // The background brush of a cell: the highlight colour for a selected striped cell,
    // AltColor for another striped cell, an empty brush (the base grid's colours) otherwise.
    QBrush cellBrush(const QModelIndex& cell, bool selected) const;

    // Used by the cell delegate.
    void drawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& cell) const;

protected:
    void scrollContentsBy(int dx, int dy) override;

private:
    TDataSource* m_source = nullptr;
    DataSetModel* m_model = nullptr;
    TColor m_altColor = 0xCCFFCC;
    bool m_easyRead = true;
    bool m_fixedBackground = true;
    bool m_defaultDrawing = true;
    DrawColumnCellEvent m_onDrawColumnCell;
};

} // namespace qb
