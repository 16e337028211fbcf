// The grid the search, filter and fill windows share: column 0 holds the fields' display
// labels (read-only, each row keeps its field's index), the other columns the user's texts;
// the titles are the header. Helpers to build it for a table and read a column back.
#pragma once

#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

namespace qb {

class TTable;

QTableWidget* makeDataOpsGrid(QWidget* parent, const QString& name, const QStringList& titles);
// One row per field of the table, labels in column 0, the other cells empty.
void setDataOpsGridRows(QTableWidget* grid, TTable& table);
void setGridValue(QTableWidget* grid, int field, int column, const QString& text);
// Column `column` by field (the row a field's label is in, wherever it was moved), one text
// per field in field order.
QStringList gridColumn(const QTableWidget* grid, int column);
// Ends an edit in progress, keeping what was typed.
void commitGridEdit(QTableWidget* grid);

} // namespace qb
