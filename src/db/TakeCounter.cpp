// The counter operation on both kinds of database. On a server values travel as bound
// parameters; on a folder the name goes in as a quoted literal with its quotes doubled.
#include "db/TakeCounter.h"

#include "db/Database.h"
#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "db/TableLock.h"
#include "db/TSession.h"
#include "db/server/ServerConnection.h"

#include <QSqlQuery>

namespace qb {

namespace {

const QString kTable = QStringLiteral("Consecutivos");

qint64 takeOnServer(ServerConnection& c, const QString& key)
{
    // The UPDATE goes first, so the row (SQLite: the write lock, taken by BEGIN IMMEDIATE
    // and waited for with the driver's busy timeout) is held before anything is read: a
    // second taker waits for the first one's commit and then adds to its value.
    // A taker can wait past the busy timeout while the other one takes number after
    // number (SQLite lets a waiting writer starve): a BEGIN that gives up is tried again.
    const bool sqlite = c.kind() == AliasKind::SQLite;
    const int kAttempts = sqlite ? 12 : 5;
    for (int attempt = 1;; ++attempt) {
        if (!sqlite) c.beginTransaction();
        try {
            if (sqlite) c.run(QStringLiteral("BEGIN IMMEDIATE"));
            const QSqlQuery update = c.run(QStringLiteral("UPDATE Consecutivos SET Valor = Valor + 1 WHERE Nombre = ?"), {key});
            if (update.numRowsAffected() <= 0)
                c.run(QStringLiteral("INSERT INTO Consecutivos (Nombre, Valor) VALUES (?, ?)"), {key, 1});
            QSqlQuery read = c.run(QStringLiteral("SELECT Valor FROM Consecutivos WHERE Nombre = ?"), {key});
            if (!read.next())
                throw EDBEngineError(QStringLiteral("El consecutivo [%1] no pudo leerse después de tomarlo").arg(key));
            const qint64 value = read.value(0).toLongLong();
            read.finish();
            if (sqlite) c.run(QStringLiteral("COMMIT"));
            else c.commit();
            return value;
        } catch (const EDBEngineError&) {
            if (sqlite) {
                try {
                    c.run(QStringLiteral("ROLLBACK"));
                } catch (const EDBEngineError&) {
                    // no transaction left to undo
                }
            } else {
                c.rollback();
            }
            // An insert of a name another taker inserted at the same time fails on the
            // table's unique key: the next attempt finds the row and updates it.
            if (attempt >= kAttempts) throw;
        }
    }
}

QString literal(const QString& text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

qint64 takeOnFolder(const QString& folder, const QString& path, const QString& key)
{
    // Held only around read, increment and write; a grid showing the table holds its Use
    // lock, never the Change lock, so it neither blocks this nor is blocked by it.
    TableLock lock = TableLock::acquire(path, TableLock::Change, TableLock::Exclusive);
    TQuery q;
    q.setDatabaseName(folder);
    q.SQL() = {QStringLiteral("SELECT Valor FROM Consecutivos WHERE Nombre = %1").arg(literal(key))};
    q.Open();
    qint64 value = 0;
    const bool found = !q.IsEmpty();
    if (found) value = q.FieldByName(QStringLiteral("Valor"))->AsVariant().toLongLong();
    q.Close();
    ++value;
    q.SQL() = {found ? QStringLiteral("UPDATE Consecutivos SET Valor = %1 WHERE Nombre = %2").arg(value).arg(literal(key))
                     : QStringLiteral("INSERT INTO Consecutivos (Nombre, Valor) VALUES (%1, %2)").arg(literal(key)).arg(value)};
    q.ExecSQL();
    return value;
}

} // namespace

qint64 TakeCounter(const QString& databaseName, const QString& name)
{
    const QString key = name.trimmed().toUpper();
    const std::unique_ptr<Database> db = Database::forName(databaseName);
    const auto missing = [&] {
        return EDBEngineError(QStringLiteral("No existe la tabla de consecutivos \"%1\" en la base de datos [%2]")
                                  .arg(kTable, databaseName.isEmpty() ? db->folder() : databaseName));
    };
    if (db->isServer()) {
        // The server's catalogue is asked only after a failure: while another taker
        // commits, SQLite may refuse that question for a moment.
        std::unique_ptr<ServerConnection> c = Session().connect(databaseName);
        try {
            return takeOnServer(*c, key);
        } catch (const EDBEngineError&) {
            if (!db->tableExists(kTable)) throw missing();
            throw;
        }
    }
    // On a folder the table's file may be of any format the SQL of a folder reads.
    QString table = kTable;
    for (const char* ext : {".dbf", ".db", ".txt"})
        if (!db->tableExists(table)) table = kTable + QLatin1String(ext);
    if (!db->tableExists(table)) throw missing();
    return takeOnFolder(databaseName, db->tablePath(table), key);
}

} // namespace qb
