// The status line and the error and notice list of a text run (see TextRunReport.h).
#include "transferui/TextRunReport.h"

#include <QRegularExpression>

namespace qb::transferui {

namespace {

void addEntries(QStringList& lines, const QStringList& entries)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    for (const QString& e : entries) lines << e.split(lineBreak);
}

} // namespace

TextRunReport textRunReport(TextRunKind kind, const transfer::TextRunResult& result)
{
    TextRunReport r;
    // Only a statement run keeps the lines that went through; the other kinds leave the table
    // untouched on any error or cancel.
    const bool statements = kind == TextRunKind::ParamSql;
    // A cancel decides the status even when errors were gathered.
    if (result.cancelled) {
        r.status = statements ? QStringLiteral("Proceso cancelado: %1 líneas procesadas").arg(result.lines)
                              : QStringLiteral("Proceso cancelado: la tabla no fue modificada");
    } else if (statements) {
        // The lines run, negative when statements failed (the failures are listed).
        r.status = QStringLiteral("%1 líneas procesadas").arg(result.errors.isEmpty() ? result.lines : -result.lines);
    } else if (!result.errors.isEmpty()) {
        r.status = QStringLiteral("Errores en el archivo: la tabla no fue modificada");
    } else {
        r.status = QStringLiteral("%1 líneas procesadas").arg(result.lines);
    }

    // Errors are listed even for a cancelled run, with a count line, a blank line, then each entry
    // split at its breaks.
    if (!result.errors.isEmpty()) {
        r.caption = QStringLiteral("Errores de importación");
        if (statements)
            r.lines << QStringLiteral("Sentencias fallidas: %1. Las demás líneas se ejecutaron.").arg(result.errors.size());
        else
            r.lines << QStringLiteral("La tabla no fue modificada. Líneas con errores: %1.").arg(result.errors.size());
        r.lines << QString();
        addEntries(r.lines, result.errors);
        if (!result.notices.isEmpty()) {
            // With errors, notices follow under their own heading after a blank line.
            r.lines << QString() << QStringLiteral("Avisos:");
            addEntries(r.lines, result.notices);
        }
    } else if (!result.notices.isEmpty() && !result.cancelled) {
        // Notices alone get a window only when the run was not cancelled; otherwise the caption
        // stays empty and nothing is shown.
        r.caption = QStringLiteral("Avisos de importación");
        addEntries(r.lines, result.notices);
    }
    return r;
}

} // namespace qb::transferui
