// Tables of a server alias: each opened through its own connection of the session; index
// definitions come from the server itself.
#include "db/ServerDatabase.h"

#include "db/EDBEngineError.h"
#include "db/TSession.h"
#include "db/server/ServerTableDriver.h"

namespace qb {

ServerDatabase::ServerDatabase(const QString& aliasName) : m_alias(aliasName) {}

bool ServerDatabase::tableExists(const QString& tableName) const
{
    // A table exists when the alias's connection resolves the name to a non-empty table name.
    return !Session().connect(m_alias)->tableName(tableName).isEmpty();
}

std::unique_ptr<TableDriver> ServerDatabase::openTable(const QString& tableName, bool readOnly, int codePage) const
{
    // The code page is ignored because text comes from the server as Unicode.
    Q_UNUSED(codePage); // the server gives text as Unicode
    // Every opened table gets the connection that Session().connect returns for the alias.
    auto server = std::make_unique<ServerTableDriver>(Session().connect(m_alias));
    server->open(tableName, readOnly);
    return server;
}

void ServerDatabase::createTable(const QString& tableName, const QVector<FieldDef>& fields, int codePage) const
{
    Q_UNUSED(tableName); Q_UNUSED(fields); Q_UNUSED(codePage);
    // Always throws, because on a server alias tables are made only by CREATE TABLE statements in
    // a query.
    throw EDBEngineError(QStringLiteral("Las tablas del alias %1 se crean con CREATE TABLE en una consulta").arg(m_alias));
}

void ServerDatabase::deleteTable(const QString& tableName) const
{
    Q_UNUSED(tableName);
    // Always throws, because on a server alias tables are removed only by DROP TABLE statements in
    // a query.
    throw EDBEngineError(QStringLiteral("Las tablas del alias %1 se borran con DROP TABLE en una consulta").arg(m_alias));
}

QStringList ServerDatabase::tableNames(bool extensions) const
{
    Q_UNUSED(extensions); // server tables have none
    return Session().connect(m_alias)->tables();
}

TableDriver* ServerDatabase::driverFor(const QString& tableName, TableDriver* open, std::unique_ptr<TableDriver>& held) const
{
    // A driver the caller already has open is used as is; otherwise the table is opened read-only
    // and `held` owns it.
    if (open) return open;
    held = openTable(tableName, true, 0);
    return held.get();
}

QVector<IndexDef> ServerDatabase::indexes(const QString& tableName, TableDriver* open) const
{
    std::unique_ptr<TableDriver> held;
    // `held` is destroyed only after serverIndexes() returns, so a temporary driver lives through
    // the call and is freed right after it.
    return driverFor(tableName, open, held)->serverIndexes();
}

void ServerDatabase::addIndex(const QString& tableName, const IndexDef& def, TableDriver* open) const
{
    std::unique_ptr<TableDriver> held;
    driverFor(tableName, open, held)->createServerIndex(def);
}

void ServerDatabase::dropIndex(const QString& tableName, const QString& indexName, TableDriver* open) const
{
    std::unique_ptr<TableDriver> held;
    driverFor(tableName, open, held)->dropServerIndex(indexName);
}

} // namespace qb
