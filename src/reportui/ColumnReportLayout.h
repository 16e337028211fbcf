// The layout of the ten-column report: column entries ("label|width|operation") matched to
// the data set's fields by display label, widths in characters turned into millimetres with
// the width of the letter "O" measured in the column font at the print resolution (never a
// screen's), columns past the band's right edge clipped, and per column the aggregate
// expression and display mask of its summary. No widgets.
#pragma once

#include "db/FieldType.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qb {

class TDataSet;

// The n-th part (0-based) of a column entry: skip n "|" and take the text up to the next.
QString columnEntryPart(const QString& entry, int n);

struct ReportField {
    QString name;
    QString label;       // display label
    TFieldType type = ftString;
    int displayWidth = 10;

    static QList<ReportField> fieldsOf(const TDataSet& dataSet);
};

struct ReportColumn {
    int slot = 1;            // 1..10: the template's objects of this number
    ReportField field;
    double left = 0;         // mm from the band's left edge
    double width = 0;        // mm, cut at the right edge
    bool alignRight = false; // every field but text fields
    QString operation;       // "", "SUMAR", "PROMEDIAR", "CONTAR", "MINIMO", "MAXIMO"
    QString aggregate;       // report expression of the summary, empty without operation
    QString mask;            // its display format
};

struct ColumnReportPlan {
    QList<ReportColumn> columns;
    QStringList unmatched;   // labels of entries that match no field, in entry order
};

class ColumnReportLayout {
public:
    // The name the summary expressions give the report's data set.
    static constexpr const char* DataLink = "qryData";

    // Width of "O" in millimetres in `family` at `pointSize`, from the print metrics.
    static double letterOWidth(const QString& family, int pointSize);
    // Columns for `entries` over `fields`; `bandWidth` is the printable width in mm. Column
    // 1 starts at 0; each next one an "O" after the end of the one before. A column that
    // starts at or past the edge is left out; one that crosses it is cut there.
    static ColumnReportPlan plan(const QStringList& entries, const QList<ReportField>& fields, double oWidth,
                                 double bandWidth);
    // The summary of `operation` over `fieldName` in report syntax, empty for none.
    static QString aggregateFor(const QString& operation, const QString& fieldName);
    // Its display mask: none for text, "$ ###,###,##0.00" for currency, "###,###,##0.00"
    // for other numbers, "###,###,##0" for a count; MINIMO/MAXIMO of a date or time column
    // keep the column's own format (no number mask).
    static QString maskFor(const QString& operation, TFieldType type);
};

} // namespace qb
