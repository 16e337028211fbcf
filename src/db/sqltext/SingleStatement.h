// The one-statement check every statement passes before it runs, on a folder (through
// SQLite) or on a server: a text holding a second statement is refused.
#pragma once

#include "db/sqltext/SqlLexer.h"

namespace qb::sql {

// Tokens of the one statement of `sql` (a final ';' is allowed); EDBEngineError
// "Solo se admite una sentencia SQL" when more follows.
QVector<Token> singleStatement(const QString& sql);

} // namespace qb::sql
