// A table of a server database seen through the engine's driver interface. Record slots
// are the rows' primary keys, read once when the table opens (in key order); values are
// fetched in chunks of rows by key and cached. Edits, appends and deletes are statements
// by primary key. A table without a primary key is read in the server's order, read-only.
#pragma once

#include "db/server/ServerConnection.h"
#include "db/TableDriver.h"

#include <QHash>
#include <QList>
#include <memory>
#include <vector>

namespace qb {

class ServerTableDriver : public TableDriver {
public:
    explicit ServerTableDriver(std::unique_ptr<ServerConnection> connection);
    ~ServerTableDriver() override;

    DriverAbilities abilities() const override { return {.deletesPhysically = true, .ownIndexes = true, .inFile = false}; }

    // `filePath` is the table's name in the database.
    void open(const QString& filePath, bool readOnly) override;
    void create(const QString& filePath, const QVector<FieldDef>& fields) override;
    void close() override;

    QString filePath() const override { return m_table; }
    const QVector<FieldDef>& fieldDefs() const override { return m_defs; }
    TableInfo info() const override;
    QStringList warnings() const override { return {}; }

    qint64 physicalCount() const override { return qint64(m_keyFields.isEmpty() ? m_allRows.size() : m_keys.size()); }
    bool isDeleted(qint64) const override { return false; }
    QVariant value(qint64 phys, int field) const override;
    void readRecord(qint64 phys, RecordValues& out) const override;

    bool isWritable(QString* reason = nullptr) const override;
    void updateRecord(qint64 phys, const RecordValues& values) override;
    // One UPDATE prepared per set of written fields (ServerTableFields.cpp).
    void updateFields(qint64 phys, const RecordValues& values, const std::vector<bool>& changed) override;
    qint64 appendRecord(const RecordValues& values) override;
    void deleteRecord(qint64 phys) override;
    void emptyTable() override;

    bool beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

    QVector<IndexDef> serverIndexes() const override;
    void createServerIndex(const IndexDef& def) override;
    void dropServerIndex(const QString& name) override;
    bool serverOrder(const IndexDef& def, std::vector<qint64>& rows) const override;

    static constexpr int kChunkRows = 256;
    static constexpr int kCachedChunks = 64;

private:
    QString keyText(const RecordValues& key) const;
    QString keyCondition(int rows) const;
    QVariantList keyValues(const RecordValues& key) const;
    const RecordValues& row(qint64 phys) const;
    void loadChunk(qint64 chunk) const;
    void forgetCache() const;
    QString columnList() const;
    void checkWritable() const;
    void stopReadIfAsked();

    std::unique_ptr<ServerConnection> m_conn;
    QString m_table;           // the server's spelling
    QString m_quoted;
    QVector<FieldDef> m_defs;
    QVector<int> m_keyFields;  // positions of the primary key columns in m_defs
    bool m_readOnly = false;
    std::vector<RecordValues> m_keys;   // slot -> primary key values (keyed tables)
    mutable QHash<qint64, std::vector<RecordValues>> m_chunks;
    mutable QList<qint64> m_lru;
    std::vector<RecordValues> m_allRows; // tables without a primary key: every row, read once
    std::unique_ptr<QSqlQuery> m_fieldsUpdate; // prepared by updateFields for m_fieldsUpdated
    std::vector<bool> m_fieldsUpdated;
};

} // namespace qb
