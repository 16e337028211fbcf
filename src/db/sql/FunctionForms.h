// The function forms of the engine's dialect that SQLite writes otherwise, rewritten in one
// walk over a statement's tokens: SUBSTRING(x FROM a FOR b) -> SUBSTR(x, a, b),
// TRIM(LEADING c FROM x) -> LTRIM(x, c), EXTRACT(YEAR FROM d) -> CAST(strftime('%Y', d) AS INTEGER).
#pragma once

#include "db/sqltext/SqlLexer.h"

#include <functional>

namespace qb::sql {

// The tokens with every form rewritten, nested ones inside the forms holding them; time
// linear in the number of tokens, recursion as deep as the parentheses (the caller bounds
// it). `stop`, when given, is asked every thousand or so tokens; answering true raises
// "Error SQL: Consulta cancelada por el usuario". EDBEngineError for EXTRACT of an unknown part.
QVector<Token> rewriteFunctionForms(const QVector<Token>& tokens, const std::function<bool()>& stop);

} // namespace qb::sql
