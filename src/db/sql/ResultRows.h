// The rows of an open SELECT, stepped from SQLite only as far as they are asked for.
// Rows are kept as compact bytes (ResultCell) in chunks of 256 and decoded one value at a
// time when asked for. The first chunks stay in memory; later chunks beyond a small cache
// are written once to a private temporary file and read back when asked for again, so
// walking a result of millions of rows uses bounded memory and never re-runs the statement
// with OFFSET. Rows edited through the result are kept apart, as their values. The row count comes from a COUNT(*) over the same
// statement, asked for only when someone needs it. Computed columns (no table column behind
// them) are typed by their values as they arrive: the widest so far (integer, large
// integer, number, then text for any other mix), text while only nulls came.
#pragma once

#include "db/TableDriver.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <sqlite3.h>
#include <unordered_map>
#include <utility>
#include <vector>

class QTemporaryFile;

namespace qb::sql {

class ResultRows {
public:
    // Takes ownership of `stmt`. Columns [firstColumn, ...) are the fields; column 0 holds
    // the record's rowid when firstColumn is 1. `countSql` counts the rows of the statement.
    // `byValue` marks the fields typed by their values (their def gives name and start).
    ResultRows(sqlite3* db, sqlite3_stmt* stmt, int firstColumn, const QVector<FieldDef>& defs, const QString& countSql,
               const QVector<bool>& byValue = {});
    ~ResultRows();
    ResultRows(const ResultRows&) = delete;
    ResultRows& operator=(const ResultRows&) = delete;

    // True when row (0-based) exists; steps the statement as needed.
    bool exists(qint64 row);
    qint64 count();
    QVariant value(qint64 row, int field);
    qint64 rowid(qint64 row);
    // Replaces the values of a fetched row (an edit written through to the table).
    void setRow(qint64 row, const RecordValues& values);
    qint64 fetched() const { return m_fetched; }
    // The fields' definitions as typed so far.
    QVector<FieldDef> defs() const;
    // Whether a field widened since the last call.
    bool takeDefsChanged() { return std::exchange(m_defsChanged, false); }

    static constexpr int kChunkRows = 256;
    static constexpr int kMemoryChunks = 16;   // rows 0..4095 always in memory
    static constexpr int kCachedChunks = 32;   // later chunks held at most

private:
    // Rows as encoded cells; `at` holds each cell's offset (row * width + cell).
    struct Chunk {
        QByteArray bytes;
        std::vector<quint32> at;
        bool dirty = false;   // rows added since it was last written to the file
    };
    struct Stored { qint64 offset = -1; qint64 size = 0; };
    bool stepOne();
    void widen(int field, sqlite3_value* v);
    Chunk& chunk(qint64 index);
    const char* cell(qint64 row, int cell);
    void spill(qint64 index, Chunk& c);
    Chunk load(qint64 index);
    void touch(qint64 index);
    [[noreturn]] void fail() const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    int m_first;
    QVector<FieldDef> m_defs;
    QVector<bool> m_byValue;
    bool m_defsChanged = false;
    int m_width;               // cells per row (rowid + fields)
    QString m_countSql;
    qint64 m_count = -1;
    qint64 m_fetched = 0;
    bool m_done = false;
    std::unordered_map<qint64, Chunk> m_chunks;
    qint64 m_lastIndex = -1;   // the chunk read last, found without a lookup
    Chunk* m_last = nullptr;
    QList<qint64> m_lru;       // spilled-area chunks in memory, most recent last
    std::unique_ptr<QTemporaryFile> m_spill;
    std::vector<Stored> m_stored;   // by chunk index - kMemoryChunks
    std::unordered_map<qint64, RecordValues> m_edited;
};

} // namespace qb::sql
