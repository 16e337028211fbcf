// Filling "%s" places of an SQL template safely: the literal state is followed through the
// template's own text, so a value is judged by where its place stands.
#include "reports/SqlArgumentPlacing.h"
#include "util/SqlValuePlacement.h"

namespace qb::reports {

bool PlaceSqlArguments(const QString& sqlTemplate, const QStringList& values, QString& statement, QString& error)
{
    statement.clear();
    QChar quote;   // the quote of the literal the scan is in, null outside one
    int next = 0;
    for (int i = 0; i < sqlTemplate.size(); ++i) {
        const QChar c = sqlTemplate[i];
        if (c == QLatin1Char('%') && i + 1 < sqlTemplate.size()) {
            const QChar d = sqlTemplate[i + 1];
            if (d == QLatin1Char('%')) {
                statement += QLatin1Char('%');
                ++i;
                continue;
            }
            if (d == QLatin1Char('s') || d == QLatin1Char('S')) {
                if (next >= values.size()) {
                    error = QStringLiteral("La sentencia [%1] tiene más lugares %s que valores").arg(sqlTemplate);
                    return false;
                }
                const QString& value = values[next++];
                QString placed;
                if (SqlPlaceValue(value, !quote.isNull(), placed)) {
                    statement += placed;
                } else {
                    error = QStringLiteral("El valor [%1] no puede ir fuera de comillas en la sentencia [%2]")
                                .arg(value, sqlTemplate);
                    return false;
                }
                ++i;
                continue;
            }
        }
        if (quote.isNull()) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) quote = c;
        } else if (c == quote) {
            quote = QChar();
        }
        statement += c;
    }
    return true;
}

} // namespace qb::reports
