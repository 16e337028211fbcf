// G entries: a grid of Extra2 columns (a number, or a comma list of column titles shown in
// a first fixed row) and Extra3 rows (a number, or a comma list of row titles in the first
// column, fixed when there are several columns); at most eight rows are shown at once.
#include "dialogs/EntryBuilders.h"
#include "dialogs/InputValueText.h"

#include <QHeaderView>
#include <QTableWidget>

namespace qb {

BuiltControl BuildGridEntry(const EntryBuild& b, InputEntry& e)
{
    int cols = 0, rows = 0;
    QStringList colTitles, rowTitles;
    if (!InputToInt(b.line->extra[1], cols)) { colTitles = InputCommaItems(b.line->extra[1]); cols = int(colTitles.size()); }
    const bool rowsGiven = InputToInt(b.line->extra[2], rows);
    if (!rowsGiven) { rowTitles = InputCommaItems(b.line->extra[2]); rows = (colTitles.isEmpty() ? 0 : 1) + int(rowTitles.size()); }
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    auto* grid = new QTableWidget(rows, cols, b.box);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    const QBrush fixed = b.dialog->palette().brush(QPalette::Button);
    const int titleRow = colTitles.isEmpty() ? 0 : 1;
    for (int c = 0; c < colTitles.size(); ++c) {
        auto* it = new QTableWidgetItem(colTitles[c]);
        it->setFlags(Qt::ItemIsEnabled);
        it->setBackground(fixed);
        grid->setItem(0, c, it);
    }
    const bool fixedFirstColumn = !rowsGiven && cols > 1;
    for (int r = 0; r < rowTitles.size() && r + titleRow < rows; ++r) {
        auto* it = new QTableWidgetItem(rowTitles[r]);
        if (fixedFirstColumn) { it->setFlags(Qt::ItemIsEnabled); it->setBackground(fixed); }
        grid->setItem(r + titleRow, 0, it);
    }
    grid->verticalHeader()->setDefaultSectionSize(b.fm.height() + 6);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setFixedHeight(std::min(rows, 8) * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() + 4);
    e.kind = InputKind::Grid;
    return {grid, grid, true};
}

} // namespace qb
