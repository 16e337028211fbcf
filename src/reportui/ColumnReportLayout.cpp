// Column matching, placement and summaries of the ten-column report.
#include "reportui/ColumnReportLayout.h"
#include "db/TDataSet.h"
#include "db/TField.h"
#include "printing/TextMetrics.h"

namespace qb {

// "Total|12|SUMAR" with n = 1 gives "12". A missing part gives an empty string.
QString columnEntryPart(const QString& entry, int n)
{
    return entry.section(u'|', n, n);
}

QList<ReportField> ReportField::fieldsOf(const TDataSet& dataSet)
{
    QList<ReportField> fields;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (const TField* f = dataSet.Fields(i))
            fields << ReportField{f->FieldName(), f->DisplayLabel(), f->DataType(), f->DisplayWidth()};
    return fields;
}

double ColumnReportLayout::letterOWidth(const QString& family, int pointSize)
{
    PrintFont font;
    font.family = family;
    font.pointSize = pointSize;
    // The measure is converted at 300 per inch: 30 units → 2.54 mm.
    return TextMetrics::shared().width(font, QStringLiteral("O")) * 25.4 / 300.0;
}

QString ColumnReportLayout::aggregateFor(const QString& operation, const QString& fieldName)
{
    const QString field = QStringLiteral("%1.\"%2\"").arg(QLatin1String(DataLink), fieldName);
    if (operation == u"SUMAR") return QStringLiteral("SUM(%1)").arg(field);
    if (operation == u"PROMEDIAR") return QStringLiteral("AVG(%1)").arg(field);
    // A count ignores the field.
    if (operation == u"CONTAR") return QStringLiteral("COUNT()");
    if (operation == u"MINIMO") return QStringLiteral("MIN(%1)").arg(field);
    if (operation == u"MAXIMO") return QStringLiteral("MAX(%1)").arg(field);
    // An unknown operation gives an empty string. plan then clears the column's operation.
    return {};
}

QString ColumnReportLayout::maskFor(const QString& operation, TFieldType type)
{
    if (operation.isEmpty()) return {};
    if (operation == u"CONTAR") return QStringLiteral("###,###,##0");
    // Text, memo, date/time and boolean columns get no number mask; MIN/MAX of a date keeps its
    // own format.
    if (isStringType(type) || isMemoType(type) || isDateTimeType(type) || type == ftBoolean) return {};
    if (type == ftCurrency) return QStringLiteral("$ ###,###,##0.00");
    return QStringLiteral("###,###,##0.00");
}

// A label matches the first field with that display label. Entries with no match are only listed
// in unmatched.
ColumnReportPlan ColumnReportLayout::plan(const QStringList& entries, const QList<ReportField>& fields, double oWidth,
                                          double bandWidth)
{
    ColumnReportPlan plan;
    double nextLeft = 0;
    for (const QString& entry : entries) {
        const QString label = columnEntryPart(entry, 0);
        const ReportField* field = nullptr;
        for (const ReportField& f : fields)
            if (f.label == label) {
                field = &f;
                break;
            }
        if (!field) {
            plan.unmatched << label;
            continue;
        }
        bool ok = false;
        // A width that isn't a number, or is negative, becomes 0 mm.
        const int chars = qMax(0, columnEntryPart(entry, 1).trimmed().toInt(&ok));
        ReportColumn column;
        column.field = *field;
        column.left = nextLeft;
        column.width = (ok ? chars : 0) * oWidth;
        // The next left advances even for columns dropped below. With oWidth 2 and widths 10 and
        // 5, the columns start at 0 and 22 mm.
        nextLeft = column.left + column.width + oWidth;
        // Columns past the edge, and entries after the tenth, are dropped silently and not added
        // to unmatched.
        if (column.left >= bandWidth || plan.columns.size() == 10) continue;
        column.slot = int(plan.columns.size()) + 1;
        column.width = qMin(column.width, bandWidth - column.left);
        column.alignRight = !isStringType(field->type) && !isMemoType(field->type);
        // Upper-casing lets "Sumar" and "SUMAR" both match aggregateFor.
        column.operation = columnEntryPart(entry, 2).trimmed().toUpper();
        column.aggregate = aggregateFor(column.operation, field->name);
        if (column.aggregate.isEmpty()) column.operation.clear();
        column.mask = maskFor(column.operation, field->type);
        plan.columns << column;
    }
    return plan;
}

} // namespace qb
