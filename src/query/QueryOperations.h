// The statements the query window's operations build from its SELECT (no widgets): clauses
// found with the engine's SQL lexer at the top level (outside literals, comments and
// parentheses, whatever white space is around them), totals, counts, grouped counts and
// sums, sorting, sum and average, and the one UPDATE of rounding. A one-line statement gives
// the classic texts ("SELECT COUNT(*) AS RecNo FROM T WHERE A = 1 " ...).
#pragma once

#include "db/FieldType.h"

#include <QString>
#include <QStringList>

namespace qb {

// Where the clauses of a SELECT are (offsets into the text; -1 when absent).
struct StatementShape {
    int from = -1;        // the top-level FROM word
    int order = -1;       // the top-level ORDER word (ORDER BY)
    int orderEnd = -1;    // where the ORDER BY list ends (a LIMIT ...); -1: at the end
    int limit = -1;       // the first top-level row-limit clause (LIMIT, OFFSET, ROWS, FETCH)
    // DISTINCT, GROUP BY, HAVING, UNION/INTERSECT/EXCEPT or a row limit at the top level:
    // counts and totals run over the statement as a derived table.
    bool needsDerivedTable = false;
};
// EDBEngineError for an unterminated literal.
StatementShape ReadStatementShape(const QString& sql);

// Small integer, integer, word, float, currency, large integer, BCD and FMTBcd.
bool IsNumericField(TFieldType type);
// Float, currency, BCD and FMTBcd (the engine types NUMERIC columns as BCD).
bool IsFloatingField(TFieldType type);

// "Caption [FIELD]": the caption cut at its first "[" and trimmed.
QString FieldCaption(const QString& caption, const QString& fieldName);
// The field name as SQL: "[NAME WITH BLANK]" on folder databases, else as it is.
QString SqlName(const QString& name, bool folderDatabase);

// "SELECT COUNT(*) AS Registros,SUM(F) AS F ... FROM ..." without the ORDER BY. Empty when
// the statement has no FROM.
QString TotalsStatement(const QString& currentSql, const QStringList& floatingFields, bool folderDatabase);
// The counts: expression "*" or a field; with a group field the grouped count.
QString CountStatement(const QString& currentSql, const QString& expression, const QString& groupField,
                       bool folderDatabase);
// "SELECT G, COUNT(*) AS Registros,SUM(F) AS F ... FROM ... GROUP BY G".
QString GroupSumStatement(const QString& currentSql, const QString& groupField, const QStringList& floatingFields,
                          bool folderDatabase);
// The statement ordered by `orderField` (already qualified) and direction ("" or "DESC"):
// an ORDER BY of the statement is replaced, what follows it (a LIMIT) kept.
QString SortStatement(const QString& currentSql, const QString& orderField, const QString& direction);
// Records and sum of a field over the statement the grid shows: columns Registros and Suma.
QString SumStatement(const QString& gridSql, const QString& field, bool folderDatabase);

// Decimals a number mask gives: its digit places ("0" or "#") after the point; -1 when it
// has none.
int MaskDecimals(const QString& mask);
// Whether the SELECT reads `tableName` alone (no join, no second table, no sub-select in
// FROM); the name is compared ignoring case, with or without its extension.
bool ReadsTableAlone(const QString& currentSql, const QString& tableName);
// One UPDATE rounding `field` to `decimals` in every record of `table` whose key is in the
// statement's result. `numericCast`: the value is cast to NUMERIC first (servers that round
// only exact numbers).
QString RoundStatement(const QString& table, const QString& field, const QString& keyField, int decimals,
                       const QString& currentSql, bool folderDatabase, bool numericCast);

} // namespace qb
