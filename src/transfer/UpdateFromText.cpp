// The update of a table's records from a text file, by key (see UpdateFromText.h).
#include "transfer/UpdateFromText.h"

#include "db/EDBEngineError.h"
#include "db/FieldType.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/sqltext/SqlLexer.h"
#include "transfer/TableFileRun.h"
#include "transfer/TextImportValues.h"
#include "transfer/TransferError.h"
#include "util/DateText.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qb::transfer {

namespace {

// One text for equal keys, whether read from the table or from the file.
QString keyText(const QVariant& v)
{
    // A null value gives an empty key text, but the run refuses a null key from the file before
    // any lookup.
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A whole double below 9e15 is written as an integer, so 12.0 and 12 both give "12". Other
        // doubles use 17 significant digits, so 12.5 gives "12.5".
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
    // A quote is refused as the separator because it opens quoted values.
    if (options.separator == QLatin1Char('"')) throw TransferError(QStringLiteral("Las comillas \" no pueden ser el separador"));
    const QVector<FieldDef> fields = tableFields(options.databaseName, options.tableName);
    const QVector<ImportColumn> columns =
        parseColumnList(options.columns.trimmed().isEmpty() ? defaultColumnList(fields) : options.columns, fields, false);
    // The first non-skipped column is the key, and the rest become set clauses in column order.
    // For "-x,ID,Nombre,Precio", ID is the key and Nombre and Precio are set.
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
    // Folder tables: the records of each key, found once per run, are written through the
    // table's driver (no statement per line); server tables: an UPDATE by key per line.
    std::unique_ptr<TableFileRun> direct;
    QHash<QString, qint64> lastOfKey;    // key text -> its last record
    std::vector<qint64> previousOfKey;   // record -> the record before it with the same key, -1
    std::vector<int> fieldOf;            // per column: the field's index in the table
    std::vector<bool> setFields;         // the fields the update writes
    RecordValues stored;
    try {
        if (onServer) {
            q.setDatabaseName(options.databaseName);
            q.setProgressHandler([&observer] { return observer.cancelled(); });
            q.StartTransaction();
            // The set values come first and the key comes last, the same order setParams uses
            // below.
            q.SQL() = QStringList{QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                      .arg(table, sets.join(QStringLiteral(", ")), sql::quoteName(key.name))};
        } else {
            direct = std::make_unique<TableFileRun>(options.databaseName, options.tableName, false);
            const QVector<FieldDef>& defs = direct->fields();
            for (const ImportColumn& c : columns) {
                int at = -1;
                // A column is matched to a field by name in any case; skipped columns get -1.
                for (int f = 0; f < defs.size() && !c.skipped; ++f)
                    if (defs[f].name.compare(c.field.name, Qt::CaseInsensitive) == 0) at = f;
                fieldOf.push_back(at);
            }
            // Only the non-key columns are flagged, so updateFields leaves the key and any
            // unlisted field as they were.
            setFields.assign(size_t(defs.size()), false);
            for (int i = 0; i < columns.size(); ++i)
                if (i != keyIndex && fieldOf[size_t(i)] >= 0) setFields[size_t(fieldOf[size_t(i)])] = true;
            stored.resize(defs.size());
            // Built once, before any change.
            TableDriver& d = direct->driver();
            // The chain below is built before any change. The key is never written, so the chain
            // stays valid for the whole run.
            const int keyField = fieldOf[size_t(keyIndex)];
            const qint64 count = d.physicalCount();
            previousOfKey.assign(size_t(count), -1);
            lastOfKey.reserve(qsizetype(std::min<qint64>(count, 1 << 24)));
            // lastOfKey holds a key's highest record + 1, and previousOfKey links each record to
            // the earlier one with the same key. With key "A" at records 2 and 5, prev[2] = -1,
            // prev[5] = 2 and last = 6. Deleted records are left out of every chain.
            for (qint64 phys = 0; phys < count; ++phys) {
                if (d.isDeleted(phys)) continue;
                qint64& last = lastOfKey[keyText(d.value(phys, keyField))];
                previousOfKey[size_t(phys)] = last - 1;
                last = phys + 1; // stored one up: 0 is "none yet"
            }
        }
    } catch (const EDBEngineError& e) {
        // Engine errors during setup reach the caller as a TransferError.
        throw TransferError(e.message());
    }

    TextReader reader(&file, options.separator, options.encoding);
    QStringList headerNames;
    // The table's field names let the reader skip a header line written by an export.
    for (const FieldDef& f : fields) headerNames << f.name;
    reader.setHeaderNames(headerNames);
    TextRecord record;
    while (reader.next(record)) {
        const QString line = paddedLine(record.line);
        if (observer.cancelled()) {
            result.cancelled = true;
            break;
        }
        // An error entry holds the padded line number, the record text as read, and the reason.
        auto fail = [&](const QString& why) { result.errors << QStringLiteral("Line %1: %2\r\n%3").arg(line, record.text, why); };
        if (!record.error.isEmpty()) {
            fail(record.error);
        } else if (!sets.isEmpty() && record.values.size() > 1) { // a line of the key alone runs nothing
            QVariantList values;
            QVariant keyValue;
            QString why;
            // Slots are reset for each record, so columns not set leave null.
            if (direct) stored.fill(QVariant());
            for (int i = 0; i < columns.size() && why.isEmpty(); ++i) {
                if (columns[i].skipped) continue;
                // A missing position reads as empty text, which importValue turns into null.
                QVariant v = importValue(record.values.value(i), columns[i].field, dateFormat, &why);
                if (i == keyIndex) {
                    keyValue = v;
                    continue;
                }
                // storedValue may set why; the loop condition then stops at this first error.
                if (direct && why.isEmpty()) stored[fieldOf[size_t(i)]] = TableFileRun::storedValue(v, columns[i].field, &why);
                values << v;
            }
            // A blank key value is null by this point, so it fails here.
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
                    } else {
                        // Starting from lastOfKey (a key not found gives 0, then -1, so the loop
                        // does not run), every record with the key is updated, newest first along
                        // the chain.
                        for (qint64 phys = lastOfKey.value(keyText(keyValue)) - 1; phys >= 0; phys = previousOfKey[size_t(phys)]) {
                            direct->driver().updateFields(phys, stored, setFields);
                            ++changed;
                        }
                    }
                    // An applied line counts even when no record matched; that case only adds a
                    // notice.
                    ++result.lines;
                    if (changed == 0)
                        result.notices << QStringLiteral("Aviso línea %1: la clave [%2] no coincide con ningún registro")
                                              .arg(line, record.values.value(keyIndex));
                } catch (const EDBEngineError& e) {
                    // A cancellation reported by the engine ends the run only while the observer
                    // still reports cancelled; otherwise it is an error of the line.
                    if (e.message().contains(QLatin1String("cancelada por el usuario")) && observer.cancelled()) {
                        result.cancelled = true;
                        break;
                    }
                    fail(e.message());
                    // Once the server transaction has ended, the run stops rather than go on
                    // outside it.
                    if (onServer && !q.InTransaction()) break;
                }
            }
        }
        // When the error list reaches kMaxErrors, a closing entry is added and reading stops.
        if (result.errors.size() >= TextImport::kMaxErrors) {
            result.errors << QStringLiteral("Actualización detenida tras %1 errores").arg(TextImport::kMaxErrors);
            break;
        }
        // Progress is reported by file line number, every kProgressLines lines.
        if (record.line % TextImport::kProgressLines == 0) observer.progress(record.line);
    }
    observer.progress(result.lines);
    try {
        if (direct) {
            // Changes are committed only when the result reports some; otherwise everything is
            // rolled back. A folder table's rollback lists the names it could not restore, and
            // these become an error.
            if (result.changed()) {
                direct->commit();
            } else if (const QStringList failed = direct->rollback(); !failed.isEmpty()) {
                result.errors << QStringLiteral("No se pudo restaurar %1 después del error").arg(failed.join(QStringLiteral(", ")));
            }
        } else if (result.changed()) {
            q.Commit();
        } else {
            q.Rollback();
        }
    } catch (const EDBEngineError& e) {
        // A server commit that fails is rolled back, and its message is added as an error.
        if (!direct) q.Rollback();
        result.errors << e.message();
    }
    return result;
}

} // namespace qb::transfer
