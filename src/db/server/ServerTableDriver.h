// A table of a server database seen through the engine's driver interface.
//
// A table with a primary key is read in windows of its view (the order the data set
// follows, the primary key breaking ties, and the part of the filter the server evaluates
// as a WHERE): opening asks only COUNT(*); the rows of a window come from one keyset
// statement (WHERE (order, key) after the neighbouring window's last row ORDER BY ...
// LIMIT n), a far window from the nearest known row with an OFFSET. Record numbers
// ("physical records") are handed out to rows as they are first read and stay with their
// primary key while the driver is open, so bookmarks survive scrolling and new orders.
// Edits, appends and deletes are statements by primary key.
//
// A table without a primary key is read whole in the server's order, read-only.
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

    // Keyed tables: the record numbers handed out so far (every one of them can be read).
    qint64 physicalCount() const override { return qint64(m_keyFields.isEmpty() ? m_allRows.size() : m_keyOfId.size()); }
    bool isDeleted(qint64) const override { return false; }
    // A row that cannot be read (the connection was lost ...) raises EDBEngineError.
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

    bool setView(const IndexDef* order, const FilterExpression* filter, bool* filterWhole) override;
    qint64 viewCount() const override;
    qint64 viewRecord(qint64 row) const override;
    qint64 viewRowOf(qint64 phys) const override;

    // What the driver asked the server (for tests and benchmarks).
    struct ReadStats {
        qint64 statements = 0;  // statements sent
        qint64 rows = 0;        // rows read back
        QStringList recent;     // texts of the last statements, oldest first
    };
    const ReadStats& readStats() const { return m_stats; }

    static constexpr int kPageRows = 256;
    static constexpr int kCachedPages = 64;

private:
    struct Page {
        std::vector<qint64> ids;
        RecordValues firstAnchor, lastAnchor; // order values of the first and last row as the server holds them
    };

    QSqlQuery query(const QString& sql, const QVariantList& binds = {}) const;
    QString keyCondition(int rows) const;
    QVariantList keyValues(qint64 id) const;
    QString keyText(const RecordValues& key) const;
    qint64 idOfKey(const RecordValues& key) const;
    QVariant anchorValue(const QVariant& raw, int field) const;
    const RecordValues& row(qint64 phys) const;
    void fetchRecord(qint64 id) const;
    void loadPage(qint64 page) const;
    void dropPage(qint64 page) const;
    void forgetPages() const;
    void recount() const;
    QString columnList() const;
    QString termColumns() const;
    QString orderBy(bool backward) const;
    QString limitClause(qint64 limit, qint64 offset) const;
    QString anchorCondition(const RecordValues& anchor, bool after, QVariantList& binds) const;
    QString viewStatement(const QString& columns, const QString& extra, bool backward, qint64 limit, qint64 offset) const;
    bool viewHasRowBeyond(const RecordValues& anchor, bool after) const;
    bool anchorOf(qint64 id, RecordValues& anchor) const;
    void afterKeyChange(qint64 id, const RecordValues& values, const std::vector<bool>& written);
    void checkWritable() const;
    void stopReadIfAsked();
    [[noreturn]] void readFailed(const QString& problem) const;

    std::unique_ptr<ServerConnection> m_conn;
    QString m_table;           // the server's spelling
    QString m_quoted;
    QVector<FieldDef> m_defs;
    QVector<int> m_keyFields;  // positions of the primary key columns in m_defs
    bool m_readOnly = false;
    std::vector<RecordValues> m_allRows; // tables without a primary key: every row, read once

    // The view: order terms (field, descending) ending with the key's columns, the pushed filter.
    struct Term { int field; bool desc; };
    QVector<Term> m_terms;
    QString m_where;
    QVariantList m_whereValues;
    std::vector<bool> m_whereFields;   // fields the pushed filter reads
    mutable qint64 m_count = 0;
    mutable bool m_countStale = false;

    mutable std::vector<RecordValues> m_keyOfId;   // record number -> primary key values (empty: deleted)
    mutable QHash<QString, qint64> m_idOfKey;
    mutable QHash<qint64, Page> m_pages;
    mutable QList<qint64> m_pageLru;
    mutable QHash<qint64, RecordValues> m_values;  // rows of cached pages and single reads
    mutable QHash<qint64, qint64> m_rowOfId;       // view rows of the records in cached pages
    mutable ReadStats m_stats;

    // Keys changed inside a transaction (record number, key before), put back by a rollback.
    bool m_inTransaction = false;
    std::vector<std::pair<qint64, RecordValues>> m_keyJournal;

    std::unique_ptr<QSqlQuery> m_fieldsUpdate; // prepared by updateFields for m_fieldsUpdated
    std::vector<bool> m_fieldsUpdated;
};

} // namespace qb
