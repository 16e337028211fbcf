// The import of a text file into a table in one transaction (see TextImport.h).
#include "transfer/TextImport.h"

#include "db/EDBEngineError.h"
#include "db/FieldType.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/sqltext/SqlLexer.h"
#include "transfer/TableFileRun.h"
#include "transfer/TextImportValues.h"
#include "transfer/TransferError.h"
#include "util/DateText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace qb::transfer {

// The table is opened only to read its field definitions in table order. Engine errors come back
// as TransferError with the engine's message.
QVector<FieldDef> tableFields(const QString& databaseName, const QString& tableName)
{
    try {
        TTable t;
        t.setDatabaseName(databaseName);
        t.setTableName(tableName);
        t.Open();
        QVector<FieldDef> defs;
        for (int i = 0; i < t.FieldCount(); ++i) defs << t.Fields(i)->Def();
        t.Close();
        return defs;
    } catch (const EDBEngineError& e) {
        throw TransferError(e.message());
    }
}

QString statementTableName(const QString& databaseName, const QString& tableName)
{
    // On a server database a name of letters, digits and underscores (not starting with a digit)
    // is used bare. Any other name, and every name on a folder database, goes through
    // sql::quoteName.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (Session().isServerDatabase(databaseName) && plain.match(tableName).hasMatch()) return tableName;
    return sql::quoteName(tableName);
}

namespace {

// Values looked up in another table, each file value once per run.
class Lookup {
public:
    // The statement is built once as SELECT refField FROM refTable WHERE lookField = ?, and each
    // file value is bound to it. tableFields throws for a missing table; the check below throws
    // for a missing field. Both happen in the constructor, so run fails before any line is read.
    Lookup(const QString& databaseName, const ImportColumn& c)
    {
        m_query.setDatabaseName(databaseName);
        const QString table = statementTableName(databaseName, c.refTable);
        m_query.SQL() << QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                             .arg(sql::quoteName(c.refField), table, sql::quoteName(c.lookField));
        // The table and both fields must exist before a line is read.
        {
            const QVector<FieldDef> defs = tableFields(databaseName, c.refTable);
            auto has = [&defs](const QString& n) {
                for (const FieldDef& d : defs)
                    if (d.name.compare(n, Qt::CaseInsensitive) == 0) return true;
                return false;
            };
            if (!has(c.refField) || !has(c.lookField))
                throw TransferError(QStringLiteral("Campos de referencia [%1] o [%2], no existen en %3").arg(c.refField, c.lookField, c.refTable));
        }
    }
    // False when no record has the value.
    bool find(const QString& value, QVariant* out)
    {
        // Misses are cached too (second = false), so a value that is not found is queried only
        // once per run. The key is the text exactly as given, so "A" and "A " are separate
        // entries.
        if (auto it = m_cache.constFind(value); it != m_cache.constEnd()) {
            *out = it->first;
            return it->second;
        }
        bool found = false;
        QVariant v;
        m_query.setParams({value});
        // When several rows match, the first column of the first row is kept; found turns true on
        // any row.
        m_query.SelectRows([&](const QVariantList& row) {
            if (!found) v = row.value(0);
            found = true;
        });
        m_cache.insert(value, {v, found});
        *out = v;
        return found;
    }

private:
    TQuery m_query;
    QHash<QString, std::pair<QVariant, bool>> m_cache;
};

} // namespace

// Checks come in this order: the file exists, the file opens, the separator is not '"', then the
// fields and column list are read. Every TransferError thrown here comes before the first line is
// read. An empty or blank column list means every field in table order.
TextRunResult TextImport::run(const TextImportOptions& options, TransferObserver& observer)
{
    QFile file(options.fileName);
    if (!QFileInfo(options.fileName).isFile()) throw TransferError(QStringLiteral("El archivo [%1] no existe").arg(options.fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("No se puede leer el archivo [%1]: %2").arg(options.fileName, file.errorString()));
    if (options.separator == QLatin1Char('"')) throw TransferError(QStringLiteral("Las comillas \" no pueden ser el separador"));

    const QVector<FieldDef> fields = tableFields(options.databaseName, options.tableName);
    const QVector<ImportColumn> columns =
        parseColumnList(options.columns.trimmed().isEmpty() ? defaultColumnList(fields) : options.columns, fields, true);
    QStringList names;
    QStringList marks;
    std::vector<std::unique_ptr<Lookup>> lookups;
    for (const ImportColumn& c : columns) {
        // lookups holds one slot per column, skipped ones included, so it shares the index i with
        // columns and the line's values; nullptr marks no lookup. names and marks get only
        // non-skipped columns, so the INSERT's parameters follow those columns in order.
        lookups.emplace_back(c.skipped || c.refTable.isEmpty() ? nullptr : new Lookup(options.databaseName, c));
        if (c.skipped) continue;
        names << sql::quoteName(c.field.name);
        marks << QStringLiteral("?");
    }
    if (names.isEmpty()) throw TransferError(QStringLiteral("La lista de campos no nombra ningún campo para importar"));
    // A blank data date format falls back to ShortDateFormat(); this same format is used for the
    // quick dates and for importValue.
    const QString dateFormat = options.dataDateFormat.trimmed().isEmpty() ? ShortDateFormat() : options.dataDateFormat.trimmed();

    // Folder tables take the records straight through their driver; server tables an INSERT.
    const bool onServer = Session().isServerDatabase(options.databaseName);
    TextRunResult result;
    TQuery q;
    std::unique_ptr<TableFileRun> direct;
    std::vector<int> fieldOf;   // per column: the field's index in the table
    // One slot per table field, all null at first. Folder tables resize it to the driver's field
    // list, and fieldOf points columns into it.
    RecordValues record(fields.size());
    try {
        if (onServer) {
            q.setDatabaseName(options.databaseName);
            q.SQL() << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(statementTableName(options.databaseName, options.tableName), names.join(QLatin1Char(',')),
                                marks.join(QLatin1Char(',')));
            // The query gets a callback that reports the observer's cancel. When a statement stops
            // this way, the catch after ExecSQL recognises it.
            q.setProgressHandler([&observer] { return observer.cancelled(); });
            q.StartTransaction();
        } else {
            direct = std::make_unique<TableFileRun>(options.databaseName, options.tableName, true);
            record.resize(direct->fields().size());
            // fieldOf gets one entry per column. It is -1 for a skipped column or a name the
            // driver does not list; for those the value is parsed but not stored. If two driver
            // fields match case-insensitively, the last one wins.
            for (const ImportColumn& c : columns) {
                int at = -1;
                for (int f = 0; f < direct->fields().size() && !c.skipped; ++f)
                    if (direct->fields()[f].name.compare(c.field.name, Qt::CaseInsensitive) == 0) at = f;
                fieldOf.push_back(at);
            }
        }
    } catch (const EDBEngineError& e) {
        throw TransferError(e.message());
    }

    TextReader reader(&file, options.separator, options.encoding);
    QStringList headerNames;
    for (const FieldDef& f : fields) headerNames << f.name;
    reader.setHeaderNames(headerNames);
    TextRecordView line;
    QVariantList values;
    const QuickDates quickDates(dateFormat);
    const int expected = int(columns.size());
    // Every field of the list gets its value on every line that is written; the others stay null.
    while (reader.next(line)) {
        // The count includes the line on which a cancel is noticed, so it can be one more than the
        // lines processed.
        ++result.lines;
        if (observer.cancelled()) {
            result.cancelled = true;
            break;
        }
        const auto number = [&line] { return paddedLine(line.line); };
        auto fail = [&](const QString& why) { result.errors << QStringLiteral("Error línea %1:\r\n%2").arg(number(), why); };
        // A line the reader could not split fails whole; none of its values are looked at.
        if (!line.error.isEmpty()) {
            fail(line.error);
        } else {
            const qsizetype count = qsizetype(line.values.size());
            // Missing values read as an empty view below, which makes them null. Extra values are
            // never read, because the loop stops at expected.
            if (count < expected)
                result.notices << QStringLiteral("Aviso línea %1: faltan valores (%2 de %3), los que faltan quedan vacíos")
                                      .arg(number()).arg(count).arg(expected);
            else if (count > expected)
                result.notices << QStringLiteral("Aviso línea %1: sobran valores (%2 de %3), se ignoran los de más")
                                      .arg(number()).arg(count).arg(expected);
            values.clear();
            QString lineError;
            // The loop ends at the first error on the line, so one line gives at most one error
            // entry.
            for (int i = 0; i < expected && lineError.isEmpty(); ++i) {
                const ImportColumn& c = columns[i];
                if (c.skipped) continue;
                QStringView view = i < count ? line.values[size_t(i)] : QStringView();
                // Generic so it works on both the QStringView of the quick path and the QString of
                // the general path. Only string fields with a positive size are cut, and only when
                // the text is over length and not blank. Example: size 5 and "abcdefg" gives a
                // notice showing "abcde" and "fg", and stores "abcde".
                auto truncate = [&](auto& text) {
                    if (isStringType(c.field.type) && c.field.size > 0 && text.size() > c.field.size && !text.trimmed().isEmpty()) {
                        result.notices << QStringLiteral("Ajuste línea %1:\r\nDato truncado a: [%2], Eliminado: [%3]")
                                              .arg(number(), text.left(c.field.size), text.mid(c.field.size));
                        text.truncate(c.field.size);
                    }
                };
                // Quick path, folder tables only, no lookup, field known to the driver:
                // quickStoredValue writes straight into the record slot. When it declines, the
                // view is already cut, so the second truncate finds nothing to cut and adds no
                // second notice.
                if (direct && !lookups[size_t(i)] && fieldOf[size_t(i)] >= 0) {
                    truncate(view);
                    if (quickStoredValue(view, c.field, quickDates, &record[fieldOf[size_t(i)]])) continue;
                }
                QString text = view.toString();
                // Only non-blank text is looked up. A miss is a notice, not an error: found stays
                // null, so the field gets null.
                if (lookups[size_t(i)] && !text.trimmed().isEmpty()) {
                    QVariant found;
                    try {
                        if (!lookups[size_t(i)]->find(text, &found))
                            result.notices << QStringLiteral("Aviso línea %1: [%2] no se encontró en %3.%4")
                                                  .arg(number(), text, c.refTable, c.lookField);
                    } catch (const EDBEngineError& e) {
                        lineError = e.message();
                        break;
                    }
                    // The looked-up value goes back to text and is parsed by importValue with this
                    // column's own field type, not the type in the referenced table.
                    text = found.isNull() ? QString() : found.toString();
                }
                truncate(text);
                QString why;
                QVariant v = importValue(text, c.field, dateFormat, &why);
                // storedValue runs only when importValue succeeded; its own failure reason
                // replaces why, and the line fails.
                if (direct && why.isEmpty() && fieldOf[size_t(i)] >= 0) {
                    v = TableFileRun::storedValue(v, c.field, &why);
                    record[fieldOf[size_t(i)]] = v;
                }
                if (!why.isEmpty()) lineError = why;
                // For the INSERT every non-skipped column adds exactly one value, even an empty
                // one, so the values line up with the "?" marks.
                if (!direct) values << v;
            }
            if (!lineError.isEmpty()) {
                fail(lineError);
            } else if (direct) {
                try {
                    direct->driver().appendRecord(record);
                } catch (const EDBEngineError& e) {
                    fail(e.message());
                }
            } else {
                q.setParams(values);
                try {
                    q.ExecSQL();
                } catch (const EDBEngineError& e) {
                    // A cancelled statement counts as a cancel only when the observer also reports
                    // one. The same message without a cancel is listed as an ordinary line error.
                    if (e.message().contains(QLatin1String("cancelada por el usuario")) && observer.cancelled()) {
                        result.cancelled = true;
                        break;
                    }
                    fail(e.message());
                    if (!q.InTransaction()) break; // the engine ended it: nothing more can be kept
                }
            }
        }
        // Each error line counts, and the stop message adds one more entry, so the list ends with
        // kMaxErrors + 1 entries.
        if (result.errors.size() >= kMaxErrors) {
            result.errors << QStringLiteral("Importación detenida tras %1 errores").arg(kMaxErrors);
            break;
        }
        // Progress is reported every kProgressLines lines and once more after the loop, so the
        // final count is always sent.
        if (result.lines % kProgressLines == 0) observer.progress(result.lines);
    }
    observer.progress(result.lines);
    try {
        if (direct) {
            // The commit happens only when there are no errors and no cancel. A folder rollback
            // returns the names it could not restore, and they are listed as one more error.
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
        // If the commit or rollback itself fails, the server transaction is rolled back and the
        // message is added. That makes changed() false for the caller.
        if (!direct) q.Rollback();
        result.errors << e.message();
    }
    return result;
}

} // namespace qb::transfer
