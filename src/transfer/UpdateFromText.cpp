// The update of a table's records from a text file, by key (see UpdateFromText.h).
#include "transfer/UpdateFromText.h"

#include "db/EDBEngineError.h"
#include "db/FieldType.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/sqltext/SqlLexer.h"
#include "transfer/TextImportValues.h"
#include "transfer/TransferError.h"
#include "util/DateText.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cmath>

namespace qb::transfer {

namespace {

// One text for equal keys, whether read from the table or from the file.
QString keyText(const QVariant& v)
{
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::abs(d) < 9.0e15) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QString: {
        QString s = v.toString();
        while (s.endsWith(QLatin1Char(' '))) s.chop(1);
        return s;
    }
    default: return v.toString();
    }
}

} // namespace

TextRunResult UpdateFromText::run(const TextImportOptions& options, TransferObserver& observer)
{
    if (!QFileInfo(options.fileName).isFile()) throw TransferError(QStringLiteral("El archivo [%1] no existe").arg(options.fileName));
    QFile file(options.fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("No se puede leer el archivo [%1]: %2").arg(options.fileName, file.errorString()));
    if (options.separator == QLatin1Char('"')) throw TransferError(QStringLiteral("Las comillas \" no pueden ser el separador"));
    const QVector<FieldDef> fields = tableFields(options.databaseName, options.tableName);
    const QVector<ImportColumn> columns =
        parseColumnList(options.columns.trimmed().isEmpty() ? defaultColumnList(fields) : options.columns, fields, false);
    int keyIndex = -1;
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].skipped) continue;
        if (keyIndex < 0) keyIndex = i;
        else sets << QStringLiteral("%1 = ?").arg(sql::quoteName(columns[i].field.name));
    }
    if (keyIndex < 0) throw TransferError(QStringLiteral("La lista de campos no nombra el campo clave"));
    const FieldDef key = columns[keyIndex].field;
    const QString dateFormat = options.dataDateFormat.trimmed().isEmpty() ? ShortDateFormat() : options.dataDateFormat.trimmed();
    const QString table = statementTableName(options.databaseName, options.tableName);
    const bool onServer = Session().isServerDatabase(options.databaseName);

    TextRunResult result;
    TQuery q;
    q.setDatabaseName(options.databaseName);
    q.setProgressHandler([&observer] { return observer.cancelled(); });
    QHash<QString, QVector<qint64>> keyMap;
    try {
        q.StartTransaction();
        if (!onServer) {
            // Built once, in the transaction, before any change.
            q.SQL() = QStringList{QStringLiteral("SELECT rowid, %1 FROM %2").arg(sql::quoteName(key.name), table)};
            q.SelectRows([&](const QVariantList& row) { keyMap[keyText(row.value(1))] << row.value(0).toLongLong(); });
        }
    } catch (const EDBEngineError& e) {
        throw TransferError(e.message());
    }
    q.SQL() = QStringList{QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")),
                                                                         onServer ? sql::quoteName(key.name) + QStringLiteral(" = ?")
                                                                                  : QStringLiteral("rowid = ?"))};

    TextReader reader(&file, options.separator, options.encoding);
    QStringList headerNames;
    for (const FieldDef& f : fields) headerNames << f.name;
    reader.setHeaderNames(headerNames);
    TextRecord record;
    while (reader.next(record)) {
        const QString line = paddedLine(record.line);
        if (observer.cancelled()) {
            result.cancelled = true;
            break;
        }
        auto fail = [&](const QString& why) { result.errors << QStringLiteral("Line %1: %2\r\n%3").arg(line, record.text, why); };
        if (!record.error.isEmpty()) {
            fail(record.error);
        } else if (!sets.isEmpty() && record.values.size() > 1) { // a line of the key alone runs nothing
            QVariantList values;
            QVariant keyValue;
            QString why;
            for (int i = 0; i < columns.size() && why.isEmpty(); ++i) {
                if (columns[i].skipped) continue;
                const QVariant v = importValue(record.values.value(i), columns[i].field, dateFormat, &why);
                if (i == keyIndex) keyValue = v;
                else values << v;
            }
            if (why.isEmpty() && keyValue.isNull()) why = QStringLiteral("la clave %1 está vacía").arg(key.name);
            if (!why.isEmpty()) {
                fail(why);
            } else {
                try {
                    qint64 changed = 0;
                    if (onServer) {
                        q.setParams(values + QVariantList{keyValue});
                        q.ExecSQL();
                        changed = q.RowsAffected();
                        ++result.lines;
                    } else {
                        for (const qint64 rowid : keyMap.value(keyText(keyValue))) {
                            q.setParams(values + QVariantList{rowid});
                            q.ExecSQL();
                            changed += q.RowsAffected();
                        }
                        ++result.lines;
                    }
                    if (changed == 0)
                        result.notices << QStringLiteral("Aviso línea %1: la clave [%2] no coincide con ningún registro")
                                              .arg(line, record.values.value(keyIndex));
                } catch (const EDBEngineError& e) {
                    if (e.message().contains(QLatin1String("cancelada por el usuario")) && observer.cancelled()) {
                        result.cancelled = true;
                        break;
                    }
                    fail(e.message());
                    if (!q.InTransaction()) break;
                }
            }
        }
        if (result.errors.size() >= TextImport::kMaxErrors) {
            result.errors << QStringLiteral("Actualización detenida tras %1 errores").arg(TextImport::kMaxErrors);
            break;
        }
        if (record.line % TextImport::kProgressLines == 0) observer.progress(record.line);
    }
    observer.progress(result.lines);
    try {
        if (result.changed()) q.Commit();
        else q.Rollback();
    } catch (const EDBEngineError& e) {
        q.Rollback();
        result.errors << e.message();
    }
    return result;
}

} // namespace qb::transfer
