// The statement runners through which the program sends its SQL text: quotes normalised,
// live statements upper-cased outside literals, failures kept in LastSQLError and shown,
// when asked, in the one standard message box. Plus the SQL text helpers they rely on.
#pragma once

#include "util/LastSqlError.h"   // LastSQLError: set by OpenSQL and ExecSQL below

#include <QString>

namespace qb {

class TQuery;

// Closes the query, turns every double quote of the statement into a single quote,
// upper-cases it outside literals when the query asks for a live result, makes it the
// query's only SQL text and opens it. An engine error (EDBEngineError) sets LastSQLError,
// shows it in an error box titled "Error" through the dialog seam when showError, and
// answers false; any other exception passes to the caller.
bool OpenSQL(TQuery& query, const QString& statement, bool showError = true);
// Shows LastSQLError in the error box OpenSQL and ExecSQL use (for callers that ran them
// with showError off and decided afterwards).
void ShowLastSQLError();
// What ExecSQL does with double quotes: the program's rule turns them into single quotes;
// statements that quote identifiers ("DROP TRIGGER \"CLIENTES_ID\"") keep them.
enum class QuoteRule { SingleQuotes, KeepDoubleQuotes };
// As OpenSQL without upper-casing, executing the statement without a result set. Every
// exception is handled as OpenSQL handles engine errors.
bool ExecSQL(TQuery& query, const QString& statement, bool showError = true,
             QuoteRule quotes = QuoteRule::SingleQuotes);

// Upper-cases ASCII letters outside literals. A literal starts at a single or double quote
// and ends at the next quote of its kind that is not doubled; an unterminated literal runs
// to the end of the text.
QString UpperCaseOutsideQuotes(const QString& text);

// The field name with the qualifier written before it in the statement: at the first
// occurrence of the name as a whole word (ignoring case), when a "." precedes it, the
// letters, digits, "_" and "." before it ("C.NOMBRE", "T1.NOMBRE"). Otherwise the name as
// given.
QString QualifiedFieldName(const QString& fieldName, const QString& statement);

} // namespace qb
