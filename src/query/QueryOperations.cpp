// Building the query window's statements from its SELECT; see QueryOperations.h.
#include "query/QueryOperations.h"

#include "db/sqltext/SqlLexer.h"

namespace qb {

namespace {

using sql::Token;
using sql::TokenKind;

// The tokens at parenthesis depth 0 other than blanks and comments, in order.
QVector<Token> topLevel(const QString& sqlText)
{
    // Parentheses are tracked but never emitted, so FROM, ORDER BY and the like inside subqueries
    // or function arguments are hidden. An unmatched ')' does not take depth below zero.
    QVector<Token> out;
    int depth = 0;
    for (const Token& t : sql::tokenize(sqlText)) {
        if (t.kind == TokenKind::Blank) continue;
        if (t.isSymbol("(")) {
            ++depth;
            continue;
        }
        if (t.isSymbol(")")) {
            depth = qMax(0, depth - 1);
            continue;
        }
        if (depth == 0) out << t;
    }
    return out;
}

// Words that start a row-limiting clause; after FROM any of them makes ReadStatementShape ask for
// a derived table.
bool isLimitWord(const Token& t)
{
    return t.isWord("LIMIT") || t.isWord("OFFSET") || t.isWord("ROWS") || t.isWord("FETCH");
}

// The text up to the top-level ORDER, without the one white-space character before it
// (the classic cut at " ORDER ").
QString withoutOrder(const QString& sqlText, const StatementShape& s)
{
    // Example: "SELECT * FROM T ORDER BY A" has ORDER at 16, so the cut moves to 15 and gives
    // "SELECT * FROM T". A limit clause after ORDER BY goes with it.
    if (s.order < 0) return sqlText;
    int cut = s.order;
    if (cut > 0 && sqlText.at(cut - 1).isSpace()) --cut;
    return sqlText.left(cut);
}

// Each field becomes SUM(name) AS name with a trailing comma, which the callers chop. Example:
// ["AMT"] gives "SUM(AMT) AS AMT,".
QString fieldList(const QStringList& floating, bool folder)
{
    QString list;
    for (const QString& f : floating) list += QStringLiteral("SUM(%1) AS %1,").arg(SqlName(f, folder));
    return list;
}

// What follows FROM in the statement for a count: " T WHERE ..." (the blank after FROM
// included, the text before ORDER kept with its blank), or " (<statement>) Q" when the
// statement must be counted as a derived table. Empty without a FROM.
QString countSource(const QString& sqlText, const StatementShape& s)
{
    // Example: "SELECT A FROM T WHERE X=1 ORDER BY A" has FROM at 9, which gives " T WHERE X=1 ".
    if (s.from < 0) return {};
    if (s.needsDerivedTable) return QStringLiteral(" (%1) Q").arg(sqlText.trimmed());
    const QString upToOrder = s.order >= 0 ? sqlText.left(s.order) : sqlText;
    return QLatin1Char(' ') + upToOrder.mid(s.from + 4).trimmed() + (s.order >= 0 ? QStringLiteral(" ") : QString());
}

} // namespace

// Only the first top-level FROM and ORDER BY are recorded. DISTINCT, FIRST, SKIP or TOP right
// after SELECT, GROUP BY, HAVING, set operators, or a limit word after FROM each ask for a derived
// table. The first limit word also marks where a preceding ORDER BY ends.
StatementShape ReadStatementShape(const QString& sqlText)
{
    StatementShape s;
    const QVector<Token> tokens = topLevel(sqlText);
    for (int i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens.at(i);
        if (t.kind != TokenKind::Word) continue;
        const bool nextIsBy = i + 1 < tokens.size() && tokens.at(i + 1).isWord("BY");
        if (t.isWord("FROM") && s.from < 0) {
            s.from = t.pos;
        } else if (t.isWord("ORDER") && nextIsBy && s.order < 0) {
            s.order = t.pos;
        } else if (t.isWord("DISTINCT") && i > 0 && tokens.at(i - 1).isWord("SELECT")) {
            s.needsDerivedTable = true;
        } else if ((t.isWord("GROUP") && nextIsBy) || t.isWord("HAVING") || t.isWord("UNION")
                   || t.isWord("INTERSECT") || t.isWord("EXCEPT")) {
            s.needsDerivedTable = true;
        } else if ((t.isWord("FIRST") || t.isWord("SKIP") || t.isWord("TOP")) && i > 0
                   && tokens.at(i - 1).isWord("SELECT")) {
            s.needsDerivedTable = true;
        } else if (isLimitWord(t) && s.from >= 0) {
            s.needsDerivedTable = true;
            if (s.limit < 0) s.limit = t.pos;
            if (s.order >= 0 && s.orderEnd < 0) s.orderEnd = t.pos;
        }
    }
    return s;
}

bool IsNumericField(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint || IsFloatingField(t);
}

bool IsFloatingField(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd; }

// Any bracketed part already in the caption is cut, so applying this twice does not stack names.
// Example: "Total [Old]" with "AMT" gives "Total [AMT]".
QString FieldCaption(const QString& caption, const QString& fieldName)
{
    QString c = caption;
    const qsizetype at = c.indexOf(QLatin1Char('['));
    if (at >= 0) c.truncate(at);
    return QStringLiteral("%1 [%2]").arg(c.trimmed(), fieldName);
}

// Example: on a folder database, "Unit Price" becomes "[Unit Price]". "[Unit Price]", names
// without blanks, and any name on other databases pass unchanged.
QString SqlName(const QString& name, bool folderDatabase)
{
    if (folderDatabase && name.contains(QLatin1Char(' ')) && !name.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + name + QLatin1Char(']');
    return name;
}

// Empty without a top-level FROM. Example: "SELECT * FROM T ORDER BY A" with AMT gives "SELECT
// COUNT(*) AS Registros,SUM(AMT) AS AMT  FROM T", with the ORDER BY dropped.
QString TotalsStatement(const QString& currentSql, const QStringList& floatingFields, bool folderDatabase)
{
    const StatementShape s = ReadStatementShape(currentSql);
    if (s.from < 0) return {};
    QString list = QStringLiteral("COUNT(*) AS Registros,") + fieldList(floatingFields, folderDatabase);
    // Removes the comma after the last item; with no fields, that is the comma after Registros.
    list.chop(1);
    if (s.needsDerivedTable) return QStringLiteral("SELECT %1 FROM (%2) Q").arg(list, currentSql.trimmed());
    return QStringLiteral("SELECT %1 %2").arg(list, QLatin1Char(' ') + withoutOrder(currentSql, s).mid(s.from));
}

// A non-"*" expression counts distinct values; a group field counts rows per value, ordered by it;
// otherwise all rows are counted. Example: "SELECT A FROM T WHERE X=1" with "*" gives "SELECT
// COUNT(*) AS RecNo FROM T WHERE X=1".
QString CountStatement(const QString& currentSql, const QString& expression, const QString& groupField,
                       bool folderDatabase)
{
    const StatementShape s = ReadStatementShape(currentSql);
    const QString tail = countSource(currentSql, s);
    if (tail.isEmpty()) return {};
    if (expression != QLatin1String("*"))
        return QStringLiteral("SELECT COUNT(DISTINCT %1) AS RecNo FROM%2").arg(SqlName(expression, folderDatabase), tail);
    if (!groupField.isEmpty()) {
        const QString g = SqlName(groupField, folderDatabase);
        return QStringLiteral("SELECT %1, COUNT(*) AS RecNo FROM%2 GROUP BY %1 ORDER BY %1").arg(g, tail);
    }
    return QStringLiteral("SELECT COUNT(*) AS RecNo FROM%1").arg(tail);
}

// Built like TotalsStatement, with the group field first in the list and a GROUP BY on it.
QString GroupSumStatement(const QString& currentSql, const QString& groupField, const QStringList& floatingFields,
                          bool folderDatabase)
{
    const StatementShape s = ReadStatementShape(currentSql);
    if (s.from < 0) return {};
    const QString g = SqlName(groupField, folderDatabase);
    QString list = QStringLiteral("%1, COUNT(*) AS Registros,").arg(g) + fieldList(floatingFields, folderDatabase);
    list.chop(1);
    const QString from = s.needsDerivedTable ? QStringLiteral(" FROM (%1) Q").arg(currentSql.trimmed())
                                             : QLatin1Char(' ') + withoutOrder(currentSql, s).mid(s.from);
    return QStringLiteral("SELECT %1 %2 GROUP BY %3").arg(list, from, g);
}

// Replaces any existing ORDER BY and keeps a limit clause that followed it. Without ORDER BY, the
// new clause goes before the first limit word. Example: "SELECT * FROM T LIMIT 10" with A, ASC
// gives "SELECT * FROM T ORDER BY A ASC LIMIT 10".
QString SortStatement(const QString& currentSql, const QString& orderField, const QString& direction)
{
    const StatementShape s = ReadStatementShape(currentSql);
    QString head = currentSql;
    QString rest;
    if (s.order >= 0) {
        head = withoutOrder(currentSql, s);
        if (s.orderEnd >= 0) rest = currentSql.mid(s.orderEnd).trimmed();
    } else if (s.limit >= 0) {
        head = currentSql.left(s.limit).trimmed();
        rest = currentSql.mid(s.limit).trimmed();
    }
    QString out = QStringLiteral("%1 ORDER BY %2 %3").arg(head, orderField, direction);
    if (!rest.isEmpty()) out += QLatin1Char(' ') + rest;
    return out;
}

// The grid's statement is always wrapped as a derived table, so its shape never matters.
QString SumStatement(const QString& gridSql, const QString& field, bool folderDatabase)
{
    return QStringLiteral("SELECT COUNT(*) AS Registros, SUM(%1) AS Suma FROM (%2) Q")
        .arg(SqlName(field, folderDatabase), gridSql.trimmed());
}

// Counts '0' and '#' after the first '.', stopping at ';' or an exponent. Example: "#,##0.00"
// gives 2, while "#,##0" and "0." give -1.
int MaskDecimals(const QString& mask)
{
    const qsizetype point = mask.indexOf(QLatin1Char('.'));
    if (point < 0) return -1;
    int places = 0;
    for (qsizetype i = point + 1; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) ++places;
        else if (c == QLatin1Char(';') || c == QLatin1Char('E') || c == QLatin1Char('e')) break;
    }
    return places > 0 ? places : -1;
}

// True only when the first top-level FROM names tableName (case ignored, with or without the last
// ".part" on either side) and nothing after it brings in another table.
bool ReadsTableAlone(const QString& currentSql, const QString& tableName)
{
    QVector<Token> tokens;
    try {
        // An exception from the tokenizer counts as not reading the table alone.
        tokens = topLevel(currentSql);
    } catch (...) {
        return false;
    }
    int i = 0;
    while (i < tokens.size() && !tokens.at(i).isWord("FROM")) ++i;
    if (++i >= tokens.size()) return false;
    // The table reference: a name, a quoted name or literal, with ".EXT" parts.
    QString name;
    const Token& first = tokens.at(i);
    if (first.kind == TokenKind::Word) name = first.text;
    else if (first.kind == TokenKind::QuotedName || first.kind == TokenKind::String) name = first.unquoted();
    else return false;
    ++i;
    // Joins "name.ext" style parts into one name.
    while (i + 1 < tokens.size() && tokens.at(i).isSymbol(".") && tokens.at(i + 1).kind == TokenKind::Word) {
        name += QLatin1Char('.') + tokens.at(i + 1).text;
        i += 2;
    }
    auto base = [](const QString& n) {
        const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
        return dot < 0 ? n : n.left(dot);
    };
    if (name.compare(tableName, Qt::CaseInsensitive) != 0
        && base(name).compare(base(tableName), Qt::CaseInsensitive) != 0)
        return false;
    // An optional alias, then nothing that brings in another table.
    static const char* const clauses[] = {"WHERE", "ORDER", "GROUP", "HAVING", "LIMIT", "OFFSET", "ROWS", "FETCH",
                                          "FOR", "PLAN", "UNION", "INTERSECT", "EXCEPT"};
    auto isClause = [](const Token& t) {
        for (const char* c : clauses)
            if (t.isWord(c)) return true;
        return false;
    };
    // An optional AS, then one alias word that is not a clause or join keyword. After that only a
    // clause may follow, so a comma, JOIN or second table gives false.
    if (i < tokens.size() && tokens.at(i).isWord("AS")) ++i;
    if (i < tokens.size() && tokens.at(i).kind == TokenKind::Word && !isClause(tokens.at(i))
        && !tokens.at(i).isWord("JOIN") && !tokens.at(i).isWord("NATURAL") && !tokens.at(i).isWord("LEFT")
        && !tokens.at(i).isWord("INNER") && !tokens.at(i).isWord("CROSS") && !tokens.at(i).isWord("RIGHT")
        && !tokens.at(i).isWord("FULL"))
        ++i;
    if (i < tokens.size() && !isClause(tokens.at(i))) return false;
    // A set operator anywhere later brings in rows from another select.
    for (; i < tokens.size(); ++i)
        if (tokens.at(i).isWord("UNION") || tokens.at(i).isWord("INTERSECT") || tokens.at(i).isWord("EXCEPT"))
            return false;
    return true;
}

// Rounds the field only on the rows the current statement returns, picked by key through a derived
// table. Example: T, AMT, key ID, 2 places, no cast gives "UPDATE T SET AMT = ROUND(AMT, 2) WHERE
// ID IN (SELECT ID FROM (...) Q)".
QString RoundStatement(const QString& table, const QString& field, const QString& keyField, int decimals,
                       const QString& currentSql, bool folderDatabase, bool numericCast)
{
    const QString f = SqlName(field, folderDatabase);
    const QString k = SqlName(keyField, folderDatabase);
    const QString value = numericCast ? QStringLiteral("CAST(%1 AS NUMERIC(18,%2))").arg(f).arg(decimals) : f;
    // On a folder the key is written "+KEY": an IN list on a plain column would reach the
    // table files (which have no index) as one full scan per value.
    return QStringLiteral("UPDATE %1 SET %2 = ROUND(%3, %4) WHERE %5 IN (SELECT %6 FROM (%7) Q)")
        .arg(table, f, value, QString::number(decimals), folderDatabase ? QLatin1Char('+') + k : k, k,
             currentSql.trimmed());
}

} // namespace qb
