// A data set copied into a new table of a server alias; see ServerTableCopy.h.
#include "db/server/ServerTableCopy.h"

#include "db/EDBEngineError.h"
#include "db/TDataSet.h"
#include "db/TField.h"
#include "db/TSession.h"
#include "db/ValueText.h"
#include "db/server/ServerColumnTypes.h"
#include "db/server/ServerConnection.h"

#include <QRandomGenerator>
#include <QSet>

namespace qb {

namespace {

// One entry per source field in each list, all at the source's field index, so fill() can bind
// value i of a row to column i and coerce it with valueTypes[i].
struct CopyPlan {
    QStringList columns;                 // quoted, in field order
    QStringList declared;                // quoted name and type
    QVector<TFieldType> valueTypes;
};

// Maps each source field to the server's column type and name for the alias kind. Names are
// compared upper-cased, so fields "Id" and "ID", or two names that map to one server name, are
// refused before any statement runs.
CopyPlan planFor(TDataSet& source, const ServerConnection& conn)
{
    CopyPlan plan;
    QSet<QString> seen;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const FieldDef def = source.Fields(i)->Def();
        const ServerColumn col = serverColumnFor(def, conn.kind());
        const QString name = serverNameFor(def.name, conn.kind());
        if (name.isEmpty() || seen.contains(name.toUpper()))
            throw EDBEngineError(QStringLiteral("El nombre de campo '%1' está vacío o repetido: la tabla no se puede crear").arg(def.name));
        seen.insert(name.toUpper());
        plan.columns << conn.quote(name);
        plan.declared << conn.quote(name) + QLatin1Char(' ') + col.declared;
        plan.valueTypes << col.valueType;
    }
    // A source with no fields would give "CREATE TABLE t ()", so it is refused here instead.
    if (plan.columns.isEmpty()) throw EDBEngineError(QStringLiteral("El origen no tiene campos: la tabla no se puede crear"));
    return plan;
}

QString createSql(const QString& quotedTable, const CopyPlan& plan)
{
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, plan.declared.join(QStringLiteral(", ")));
}

// Every row of the source through one prepared INSERT (the caller holds the transaction).
qint64 fill(TDataSet& source, ServerConnection& conn, const QString& quotedTable, const CopyPlan& plan,
            const std::function<bool(qint64)>& progress)
{
    // One placeholder per column: three columns give "VALUES (?, ?, ?)".
    QStringList marks;
    for (int i = 0; i < plan.columns.size(); ++i) marks << QStringLiteral("?");
    QSqlQuery insert = conn.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quotedTable, plan.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    const qint64 rows = source.rowCount();
    QVariantList values;
    qint64 moved = 0;
    for (qint64 r = 0; r < rows; ++r) {
        values.clear();
        for (int i = 0; i < plan.valueTypes.size(); ++i) {
            const QVariant v = source.rowValue(r, i);
            bool ok = true;
            // Nulls skip coercion and are written as nulls. Any other value is converted to the
            // column's value type, and a value that cannot be converted stops the copy with its
            // 1-based record number.
            const QVariant out = v.isNull() ? QVariant() : coerceValue(v, plan.valueTypes[i], &ok);
            if (!ok)
                throw EDBEngineError(QStringLiteral("Registro %1: el valor '%2' del campo %3 no se puede guardar en la tabla de destino")
                                         .arg(r + 1).arg(v.toString(), source.Fields(i)->FieldName()));
            // An invalid value is bound as a null string rather than as an invalid variant.
            values << (out.isValid() ? out : QVariant(QMetaType(QMetaType::QString)));
        }
        try {
            conn.runPrepared(insert, values);
        } catch (const EDBEngineError& e) {
            // The server's message is kept and prefixed with the 1-based record: a failure on the
            // third row reads "Registro 3: ...".
            throw EDBEngineError(QStringLiteral("Registro %1: %2").arg(r + 1).arg(e.message()));
        }
        ++moved;
        // Progress is asked after records 1000, 2000, and so on. A false answer throws, and every
        // caller's catch rolls back the rows already inserted.
        if (progress && moved % 1000 == 0 && !progress(moved)) throw EDBEngineError(QStringLiteral("Copia cancelada"));
    }
    return moved;
}

// One statement in a transaction of its own: Firebird reports a refused change of its
// tables (a view that depends on one) only at the commit.
void runCommitted(ServerConnection& conn, const QString& sql)
{
    // Any exception rolls the transaction back before it is rethrown, so the connection is never
    // left with an open transaction.
    conn.beginTransaction();
    try {
        conn.run(sql);
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }
}

// Used only on cleanup paths: a failed drop is swallowed so that the error that caused the cleanup
// is the one that propagates.
void dropQuietly(ServerConnection& conn, const QString& quotedTable)
{
    try {
        runCommitted(conn, QStringLiteral("DROP TABLE %1").arg(quotedTable));
    } catch (const EDBEngineError&) {
    }
}

// SQLite and PostgreSQL: the drop, the creation and every row in one transaction.
qint64 copyInOneTransaction(TDataSet& source, ServerConnection& conn, const QString& existing, const QString& target,
                            const CopyPlan& plan, const std::function<bool(qint64)>& progress)
{
    // The drop, the create and the inserts share one transaction, so any failure, a cancel
    // included, rolls back the drop too and leaves the old table in place.
    conn.beginTransaction();
    try {
        if (!existing.isEmpty()) conn.run(QStringLiteral("DROP TABLE %1").arg(conn.quote(existing)));
        conn.run(createSql(conn.quote(target), plan));
        const qint64 moved = fill(source, conn, conn.quote(target), plan, progress);
        conn.commit();
        return moved;
    } catch (...) {
        conn.rollback();
        throw;
    }
}

// Firebird: what keeps `table` from being dropped (views, procedures, other tables' foreign
// keys); its own triggers go with it. A drop refused at the commit would leave the
// connection's view of the table damaged, so it is not tried.
QStringList firebirdDependents(ServerConnection& conn, const QString& table)
{
    // The first query lists objects recorded as depending on the table, leaving out the table
    // itself and the triggers defined on it. The second lists other tables whose foreign keys
    // reference its primary or unique constraints.
    QStringList names;
    QSqlQuery d = conn.run(QStringLiteral(
        "SELECT DISTINCT TRIM(d.RDB$DEPENDENT_NAME) FROM RDB$DEPENDENCIES d WHERE d.RDB$DEPENDED_ON_NAME = ? "
        "AND d.RDB$DEPENDENT_NAME <> ? AND NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS t "
        "WHERE t.RDB$TRIGGER_NAME = d.RDB$DEPENDENT_NAME AND t.RDB$RELATION_NAME = ?)"), {table, table, table});
    while (d.next()) names << d.value(0).toString();
    QSqlQuery f = conn.run(QStringLiteral(
        "SELECT DISTINCT TRIM(c.RDB$RELATION_NAME) FROM RDB$REF_CONSTRAINTS r "
        "JOIN RDB$RELATION_CONSTRAINTS k ON k.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ "
        "JOIN RDB$RELATION_CONSTRAINTS c ON c.RDB$CONSTRAINT_NAME = r.RDB$CONSTRAINT_NAME "
        "WHERE k.RDB$RELATION_NAME = ? AND c.RDB$RELATION_NAME <> ?"), {table, table});
    while (f.next()) names << f.value(0).toString();
    // One name can come from both queries.
    names.removeDuplicates();
    return names;
}

// Firebird makes a table at the commit that creates it: the rows go into a committed work
// table first; only when all went in is the old table dropped and the new one made from it.
qint64 copyThroughWorkTable(TDataSet& source, ServerConnection& conn, const QString& existing, const QString& target,
                            const CopyPlan& plan, const std::function<bool(qint64)>& progress)
{
    // Checked before anything is created, so a refusal leaves the database untouched.
    if (!existing.isEmpty()) {
        const QStringList dependents = firebirdDependents(conn, existing);
        if (!dependents.isEmpty())
            throw EDBEngineError(QStringLiteral("La tabla %1 no se puede reemplazar: depende de ella %2")
                                     .arg(existing, dependents.join(QStringLiteral(", "))));
    }
    // Work table name: "QB_COPY_" plus a random 32-bit number as 8 zero-padded hex digits,
    // upper-cased. For example, generate() == 0x1a2b gives QB_COPY_00001A2B.
    const QString work = conn.quote(QStringLiteral("QB_COPY_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')).toUpper());
    // The work table is committed on its own first, because the rows are filled in a later
    // transaction.
    runCommitted(conn, createSql(work, plan));
    qint64 moved = 0;
    conn.beginTransaction();
    try {
        moved = fill(source, conn, work, plan, progress);
        conn.commit();
    } catch (...) {
        // The insert rollback leaves an empty work table, which is then removed.
        conn.rollback();
        dropQuietly(conn, work);
        throw;
    }
    const QString quoted = conn.quote(target);
    // These record how far the replacement got, so the error handling below knows what can still
    // be undone.
    bool dropped = false, created = false;
    try {
        if (!existing.isEmpty()) {
            runCommitted(conn, QStringLiteral("DROP TABLE %1").arg(conn.quote(existing)));
            dropped = true;
        }
        runCommitted(conn, createSql(quoted, plan));
        created = true;
        conn.beginTransaction();
        try {
            // Both tables are built from the same plan, so their columns match in order and
            // "SELECT *" lines up.
            conn.run(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(quoted, work));
            conn.commit();
        } catch (...) {
            conn.rollback();
            throw;
        }
    } catch (const EDBEngineError& e) {
        // The old table still exists: removing the new target (if it was made) and the work table
        // restores the state before the copy.
        if (!dropped) {
            if (created) dropQuietly(conn, quoted);
            dropQuietly(conn, work);
            throw;
        }
        // Once the old table is gone it cannot come back. The work table is kept with every copied
        // row, and its name is added to the message.
        throw EDBEngineError(QStringLiteral("%1\nLa tabla %2 ya fue borrada; los registros copiados quedan en la tabla %3")
                                 .arg(e.message(), existing, work));
    }
    // Success: the target holds the rows and the work table is no longer needed.
    dropQuietly(conn, work);
    return moved;
}

} // namespace

qint64 copyIntoServer(TDataSet& source, const QString& alias, const QString& table,
                      const std::function<bool(qint64)>& progress)
{
    std::unique_ptr<ServerConnection> conn = Session().connect(alias);
    // A blank or all-whitespace table name is refused.
    if (table.trimmed().isEmpty()) throw EDBEngineError(QStringLiteral("No se indicó el nombre de la tabla"));
    const CopyPlan plan = planFor(source, *conn);
    const QString existing = conn->tableName(table);
    // An existing table keeps the spelling the server reports for it. A new table gets the
    // server's form of the given name.
    const QString target = existing.isEmpty() ? serverNameFor(table, conn->kind()) : existing;
    // Firebird goes through a work table. SQLite and PostgreSQL copy in one transaction.
    if (conn->kind() == AliasKind::Firebird) return copyThroughWorkTable(source, *conn, existing, target, plan, progress);
    return copyInOneTransaction(source, *conn, existing, target, plan, progress);
}

} // namespace qb
