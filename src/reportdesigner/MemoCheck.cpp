// Parsing a memo text with the engine's parser and naming where a syntax error lies.
#include "reportdesigner/MemoCheck.h"
#include "reports/Expression.h"

namespace qb::reportdesigner {

// A clean parse only sets the success message; a syntax error fills in position, line and column.
MemoCheckResult checkMemoText(const QString& text)
{
    MemoCheckResult r;
    try {
        reports::MemoText::parse(text);
        r.message = QStringLiteral("El texto no tiene errores.");
    } catch (const reports::ExprError& e) {
        r.ok = false;
        // Clamping keeps the position within the text, so left() and the counts below stay in
        // range.
        r.position = qBound(0, e.position(), int(text.size()));
        const QString before = text.left(r.position);
        r.line = int(before.count(u'\n')) + 1;
        r.column = r.position - int(before.lastIndexOf(u'\n'));
        r.message = QStringLiteral("Error en la línea %1, columna %2 (posición %3): %4")
                        .arg(r.line).arg(r.column).arg(r.position + 1).arg(e.message());
    }
    return r;
}

QStringList variableNames(const reports::ReportDesign& design)
{
    // The built-in names come first, then the report's variables as stored, with no check for
    // duplicates.
    QStringList names = {QStringLiteral("PAGE#"), QStringLiteral("TOTALPAGES"), QStringLiteral("LINE#"),
                         QStringLiteral("DATE"), QStringLiteral("TIME")};
    for (const reports::ReportVariable& v : design.variables) names << v.name;
    return names;
}

QStringList functionNames(const QStringList& userFunctions)
{
    QStringList names = {
        QStringLiteral("IF(condición, sí, no)"), QStringLiteral("SUM(x)"), QStringLiteral("COUNT()"),
        QStringLiteral("AVG(x)"), QStringLiteral("MIN(x)"), QStringLiteral("MAX(x)"),
        QStringLiteral("FORMATFLOAT(máscara, x)"), QStringLiteral("FORMATDATETIME(máscara, fecha)"),
        QStringLiteral("STR(x)"), QStringLiteral("COPY(texto, desde, cuántos)"), QStringLiteral("LENGTH(texto)"),
        QStringLiteral("POS(buscado, texto)"), QStringLiteral("TRIM(texto)"), QStringLiteral("UPPERCASE(texto)"),
        QStringLiteral("LOWERCASE(texto)"), QStringLiteral("INT(x)"), QStringLiteral("ROUND(x)"),
        QStringLiteral("ABS(x)"), QStringLiteral("STRTODATE(texto)")};
    // User functions are appended as given, after the built-in templates.
    for (const QString& f : userFunctions) names << f;
    return names;
}

} // namespace qb::reportdesigner
