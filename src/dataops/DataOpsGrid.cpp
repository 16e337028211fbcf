// The field grid of the data operation windows (see DataOpsGrid.h).
#include "dataops/DataOpsGrid.h"

#include "db/TTable.h"

#include <QHeaderView>
#include <QTableWidget>

namespace qb {

// Builds a grid with one column per title; column 0 starts 120 pixels wide and the last column
// stretches to fill the width. Rows are one font line plus 6 pixels high. Any edit trigger opens a
// cell, so typing into a selected cell starts an edit.
QTableWidget* makeDataOpsGrid(QWidget* parent, const QString& name, const QStringList& titles)
{
    auto* grid = new QTableWidget(0, int(titles.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(titles);
    grid->setColumnWidth(0, 120);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    return grid;
}

void setDataOpsGridRows(QTableWidget* grid, TTable& table)
{
    // Setting the count to 0 first discards every old row and item, including rows the user moved,
    // so the new rows start in field order.
    grid->setRowCount(0); // rows moved earlier go back to field order
    grid->setRowCount(table.FieldCount());
    for (int i = 0; i < table.FieldCount(); ++i) {
        auto* label = new QTableWidgetItem(table.Fields(i)->DisplayLabel());
        label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The field index is kept on the label so that rowOfField and gridColumn still find the
        // field after the row has been moved.
        label->setData(Qt::UserRole, i);
        grid->setItem(i, 0, label);
        // Each text cell gets an empty item, so gridColumn and setGridValue find an item in every
        // row.
        for (int c = 1; c < grid->columnCount(); ++c) grid->setItem(i, c, new QTableWidgetItem());
    }
}

// Scans column 0 for the label whose stored index is `field` and returns its row; returns -1 when
// no label carries it.
static int rowOfField(const QTableWidget* grid, int field)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (const QTableWidgetItem* it = grid->item(r, 0); it && it->data(Qt::UserRole).toInt() == field) return r;
    return -1;
}

void setGridValue(QTableWidget* grid, int field, int column, const QString& text)
{
    const int row = rowOfField(grid, field);
    // A field with no row in the grid is ignored.
    if (row < 0) return;
    // Creates the item when the cell has none, so the text is never lost.
    if (QTableWidgetItem* it = grid->item(row, column)) it->setText(text);
    else grid->setItem(row, column, new QTableWidgetItem(text));
}

QStringList gridColumn(const QTableWidget* grid, int column)
{
    // Starts with one empty text per row, so `out` can be indexed by field number and not by row.
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) out << QString();
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem* label = grid->item(r, 0);
        // A row without a label is taken as its own field, so its row index is used. For example,
        // if field 2 was moved to row 0, its text still lands in out[2].
        const int field = label ? label->data(Qt::UserRole).toInt() : r;
        // Indices outside the row count are skipped rather than growing the list.
        if (field < 0 || field >= out.size()) continue;
        if (const QTableWidgetItem* it = grid->item(r, column)) out[field] = it->text();
    }
    return out;
}

void commitGridEdit(QTableWidget* grid)
{
    // Clearing the current index moves focus off the cell being edited, which ends that edit
    // before the grid is read.
    grid->setCurrentIndex(QModelIndex());
}

} // namespace qb
