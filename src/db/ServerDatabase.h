// A server alias as a database: its tables are opened through a new connection each, keep
// their own indexes, and are created and dropped by statements only.
#pragma once

#include "db/Database.h"

namespace qb {

class ServerDatabase : public Database {
public:
    // `aliasName`: the alias as the user wrote it (connections and messages use it).
    explicit ServerDatabase(const QString& aliasName);

    bool isServer() const override { return true; }
    QString folder() const override { return QString(); }
    QString tablePath(const QString& tableName) const override { Q_UNUSED(tableName); return QString(); }
    bool tableExists(const QString& tableName) const override;
    std::unique_ptr<TableDriver> openTable(const QString& tableName, bool readOnly, int codePage) const override;
    void createTable(const QString& tableName, const QVector<FieldDef>& fields, int codePage) const override;
    void deleteTable(const QString& tableName) const override;
    QStringList tableNames(bool extensions) const override;

    QVector<IndexDef> indexes(const QString& tableName, TableDriver* open) const override;
    void addIndex(const QString& tableName, const IndexDef& def, TableDriver* open) const override;
    void dropIndex(const QString& tableName, const QString& indexName, TableDriver* open) const override;

private:
    // The open table's driver, or the table opened read-only for one call and kept in `held`.
    TableDriver* driverFor(const QString& tableName, TableDriver* open, std::unique_ptr<TableDriver>& held) const;

    QString m_alias;
};

} // namespace qb
