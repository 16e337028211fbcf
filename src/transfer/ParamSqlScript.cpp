// Statements from a mask and a text file of values (see ParamSqlScript.h).
#include "transfer/ParamSqlScript.h"

#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "transfer/TextImportValues.h"
#include "transfer/TransferError.h"
#include "util/LastSqlError.h"
#include "util/SqlValuePlacement.h"

#include <QFile>
#include <QFileInfo>

namespace qb::transfer {

QString ParamSqlScript::statementFor(const QString& mask, const QStringList& values, QString* error)
{
    error->clear();
    // Double quotes become single quotes before the scan, so the literal test below sees the
    // statement's final quoting.
    const QString text = QString(mask).replace(QLatin1Char('"'), QLatin1Char('\''));
    QString out;
    out.reserve(text.size() + 64);
    qsizetype from = 0;
    // A marker is '#' and one digit from 1 to 9, so "#12" is #1 followed by a plain "2"; the bound
    // stops at the last character, and a trailing '#' is copied unchanged.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('#') || text[i + 1] < QLatin1Char('1') || text[i + 1] > QLatin1Char('9')) continue;
        const int n = text[i + 1].unicode() - '0';
        out += QStringView(text).mid(from, i - from);
        QString placed;
        // QStringList::value gives an empty string past the end, so #5 on a line with three values
        // places an empty value.
        const QString value = values.value(n - 1);
        // Whether the marker sits inside a quoted literal is judged on the mask text at the
        // marker's position, never on the output built so far.
        if (!SqlPlaceValue(value, SqlInsideLiteral(text, int(i)), placed)) {
            *error = QStringLiteral("El valor '%1' no puede usarse en la sentencia fuera de comillas").arg(value);
            return QString();
        }
        out += placed;
        // from and the extra ++i skip both characters of the marker, so the scan goes on in the
        // mask and never reads a placed value.
        from = i + 2;
        ++i;
    }
    out += QStringView(text).mid(from);
    return out;
}

TextRunResult ParamSqlScript::run(const QString& databaseName, const QString& mask, const QString& fileName, QChar separator,
                                  TextEncoding encoding, TransferObserver& observer)
{
    // A missing file gets its own message before the open is tried.
    if (!QFileInfo(fileName).isFile()) throw TransferError(QStringLiteral("El archivo [%1] no existe").arg(fileName));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("No se puede leer el archivo [%1]: %2").arg(fileName, file.errorString()));
    TextRunResult result;
    TQuery q;
    q.setDatabaseName(databaseName);
    // The engine polls this during a long statement, so a cancel can stop the statement itself and
    // not only the loop.
    q.setProgressHandler([&observer] { return observer.cancelled(); });
    TextReader reader(&file, separator, encoding);
    TextRecord record;
    while (reader.next(record)) {
        // Cancel is checked before the line is counted, so lines holds only the lines processed.
        if (observer.cancelled()) {
            result.cancelled = true;
            break;
        }
        ++result.lines;
        const QString line = paddedLine(record.line);
        // A line the reader could not split keeps its error, builds no statement and is listed
        // like a failed one.
        QString why = record.error;
        if (why.isEmpty()) {
            const QString statement = statementFor(mask, record.values, &why);
            if (why.isEmpty()) {
                try {
                    q.SQL() = QStringList{statement};
                    q.ExecSQL();
                } catch (const EDBEngineError& e) {
                    why = e.message();
                    SetLastSQLError(statement, why);
                }
            }
        }
        if (!why.isEmpty()) result.errors << QStringLiteral("Line %1: %2\r\n%3").arg(line, record.text, why);
        if (result.lines % TextImport::kProgressLines == 0) observer.progress(result.lines);
    }
    // A last report covers the lines after the final multiple of kProgressLines, e.g. 1250 lines
    // with a step of 500 ends at 1250.
    observer.progress(result.lines);
    return result;
}

} // namespace qb::transfer
