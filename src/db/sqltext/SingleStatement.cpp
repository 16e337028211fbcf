// The one-statement check (see SingleStatement.h).
#include "db/sqltext/SingleStatement.h"

#include "db/EDBEngineError.h"

namespace qb::sql {

// Only the first ';' is looked for, and just blanks (whitespace and comments) or more ';' may
// follow it, so "SELECT 1;;" gives the tokens before the first ';', while "SELECT 1; SELECT 2"
// throws.
QVector<Token> singleStatement(const QString& sql)
{
    QVector<Token> t = tokenize(sql);
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].isSymbol(";")) continue;
        for (int k = i + 1; k < t.size(); ++k)
            if (t[k].kind != TokenKind::Blank && !t[k].isSymbol(";"))
                throw EDBEngineError(QStringLiteral("Solo se admite una sentencia SQL"));
        t.resize(i);
        break;
    }
    return t;
}

} // namespace qb::sql
