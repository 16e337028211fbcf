// OpenSQL and ExecSQL over TQuery, the shared last error and its message box, and the SQL
// text helpers (upper-casing outside literals, qualified field names). The runners do not
// care where the query's database lives: they only set its SQL text and run it.
#include "dataops/SqlRunners.h"

#include "ui/DialogService.h"
#include "db/EDBEngineError.h"
#include "dataops/SqlDialect.h"
#include "db/TQuery.h"
#include "util/TextEdit.h"
#include "util/QuillbrookError.h"

namespace qb {

namespace {

void reportFailure(const QString& statement, const QString& engineMessage, bool showError)
{
    // The stored error text, built from the statement and the engine message, is the text the box
    // shows.
    const QString& text = SetLastSQLError(statement, engineMessage);
    if (showError)
        dialogs().messageBox(nullptr, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
                             QMessageBox::Ok);
}

QString withSingleQuotes(const QString& statement)
{
    return ReplaceChar(statement, QLatin1Char('"'), QLatin1Char('\''), true);
}

void setStatement(TQuery& query, const QString& statement)
{
    // ExecSQL does not close the query itself; this close does it for both runners.
    if (query.Active()) query.Close();
    query.SQL().clear();
    query.SQL().append(statement);
}

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

void ShowLastSQLError()
{
    dialogs().messageBox(nullptr, QMessageBox::Critical, QStringLiteral("Error"), LastSQLError(), QMessageBox::Ok,
                         QMessageBox::Ok);
}

bool OpenSQL(TQuery& query, const QString& statement, bool showError)
{
    if (query.Active()) query.Close();
    QString text = withSingleQuotes(statement);
    // Upper-casing comes after the quote change, so text that was in double quotes is by now a
    // single-quoted literal and keeps its case.
    if (query.RequestLive() && SqlDialect().upperCaseLiveQueries) text = UpperCaseOutsideQuotes(text);
    try {
        // Inside the try, so an engine error raised while closing or replacing the SQL text is
        // reported like one raised by Open.
        setStatement(query, text);
        query.Open();
        return true;
    } catch (const EDBEngineError& e) {
        reportFailure(text, e.message(), showError);
        return false;
    }
}

bool ExecSQL(TQuery& query, const QString& statement, bool showError, QuoteRule quotes)
{
    const QString text = quotes == QuoteRule::SingleQuotes ? withSingleQuotes(statement) : statement;
    try {
        setStatement(query, text);
        query.ExecSQL();
        return true;
    } catch (const QuillbrookError& e) {
        reportFailure(text, e.message(), showError);
    } catch (const std::exception& e) {
        reportFailure(text, QString::fromLocal8Bit(e.what()), showError);
    } catch (...) {
        reportFailure(text, QStringLiteral("Error desconocido al ejecutar la sentencia"), showError);
    }
    return false;
}

QString UpperCaseOutsideQuotes(const QString& text)
{
    QString out = text;
    const qsizetype n = out.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = out[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (out[j] == c) {
                    // A doubled quote is an escaped quote and is skipped as a pair: in 'it''s' the
                    // literal runs to the last quote.
                    if (j + 1 < n && out[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            if (j >= n) return out; // unterminated: the rest stays as written
            i = j + 1;
            continue;
        }
        // Only ASCII a to z are changed; accented letters such as "ñ" stay as written.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) out[i] = QChar(c.unicode() - 'a' + 'A');
        ++i;
    }
    return out;
}

QString QualifiedFieldName(const QString& fieldName, const QString& statement)
{
    if (fieldName.isEmpty()) return fieldName;
    qsizetype at = statement.indexOf(fieldName, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        const qsizetype end = at + fieldName.size();
        // In "SELECT ID_CLI, C.ID", searching for ID first finds it inside ID_CLI, which is passed
        // over because "_" follows it.
        const bool wordStart = at == 0 || !isIdentifierChar(statement[at - 1]);
        const bool wordEnd = end >= statement.size() || !isIdentifierChar(statement[end]);
        if (wordStart && wordEnd) break;
        at = statement.indexOf(fieldName, at + 1, Qt::CaseInsensitive);
    }
    // Only the first whole-word match is examined, so a qualified occurrence later in the
    // statement is not found; a match at position 0 has no room for a qualifier.
    if (at <= 0 || statement[at - 1] != QLatin1Char('.')) return fieldName;
    qsizetype start = at - 1;
    while (start > 0 && (isIdentifierChar(statement[start - 1]) || statement[start - 1] == QLatin1Char('.'))) --start;
    // The qualifier comes from the statement as written, while the name keeps the caller's
    // spelling.
    return statement.mid(start, at - start) + fieldName;
}

} // namespace qb
