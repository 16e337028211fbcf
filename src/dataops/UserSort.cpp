// Replacing the USER_SORT index of the main table (see UserSort.h).
#include "dataops/UserSort.h"

#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "db/TTable.h"

namespace qb {

namespace {

void run(TQuery& query, const QString& database, const QString& sql)
{
    query.Close();
    query.setDatabaseName(database);
    query.SQL().clear();
    query.SQL().append(sql);
    query.ExecSQL();
}

} // namespace

QString quotedIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString userSortStatement(const QString& tableName, const QStringList& fieldNames)
{
    const QString table = quotedIdentifier(tableName);
    QStringList columns;
    for (const QString& f : fieldNames) columns << table + QLatin1Char('.') + quotedIdentifier(f);
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(QLatin1String(kUserSortIndex), table, columns.join(QStringLiteral(", ")));
}

void createUserSort(TTable& table, TQuery& query, const QStringList& fieldNames)
{
    const QString name = QLatin1String(kUserSortIndex);
    const QString database = table.DatabaseName();
    table.setIndexName(QString());
    bool listed = false;
    for (const QString& n : table.GetIndexNames()) listed |= n.compare(name, Qt::CaseInsensitive) == 0;
    if (listed) run(query, database, QStringLiteral("DROP INDEX %1.%2").arg(quotedIdentifier(table.TableName()), name));
    const QString create = userSortStatement(table.TableName(), fieldNames);
    try {
        run(query, database, create);
    } catch (const EDBEngineError&) {
        // Index names are unique in a server database: the scratch index of another table
        // blocks this one. Dropped wherever it is, then the statement runs again.
        const bool server = table.Driver() && table.Driver()->abilities().ownIndexes;
        if (!server || listed) throw;
        try {
            run(query, database, QStringLiteral("DROP INDEX %1").arg(name));
        } catch (const EDBEngineError&) {
            run(query, database, create); // no USER_SORT elsewhere: the create's own reason
        }
        run(query, database, create);
    }
    table.setIndexName(name);
}

} // namespace qb
