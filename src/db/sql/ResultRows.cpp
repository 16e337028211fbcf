// Lazily stepped, bounded-memory rows of a SELECT (see ResultRows.h).
#include "ResultRows.h"
#include "SqlSession.h"

#include "EDBEngineError.h"
#include "SqlTypes.h"

#include <QDataStream>
#include <QIODevice>

namespace qb::sql {

ResultRows::ResultRows(sqlite3* db, sqlite3_stmt* stmt, int firstColumn, const QVector<FieldDef>& defs, const QString& countSql)
    : m_db(db), m_stmt(stmt), m_first(firstColumn), m_defs(defs), m_width(int(defs.size()) + 1), m_countSql(countSql)
{
}

ResultRows::~ResultRows()
{
    sqlite3_finalize(m_stmt);
    if (m_spill) sqlite3_close_v2(m_spill);
}

void ResultRows::fail() const
{
    throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(SqlSession::errorText(m_db)));
}

bool ResultRows::stepOne()
{
    if (m_done) return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE) {
        m_done = true;
        m_count = m_fetched;
        return false;
    }
    if (rc != SQLITE_ROW) {
        m_done = true;
        fail();
    }
    const qint64 row = m_fetched;
    Chunk& c = chunk(row / kChunkRows);
    const size_t base = size_t(row % kChunkRows) * size_t(m_width);
    if (c.cells.size() < base + size_t(m_width)) c.cells.resize(base + size_t(m_width));
    c.cells[base] = m_first > 0 ? QVariant(qint64(sqlite3_column_int64(m_stmt, 0))) : QVariant();
    for (int f = 0; f < m_defs.size(); ++f)
        c.cells[base + 1 + size_t(f)] = resultValue(sqlite3_column_value(m_stmt, m_first + f), m_defs[f]);
    ++m_fetched;
    return true;
}

bool ResultRows::exists(qint64 row)
{
    if (row < 0) return false;
    if (m_count >= 0 && row >= m_count) return false;
    while (m_fetched <= row)
        if (!stepOne()) return false;
    return true;
}

qint64 ResultRows::count()
{
    if (m_count >= 0) return m_count;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = m_countSql.toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        while (stepOne()) {}
        return m_fetched;
    }
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) m_count = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) fail();
    return m_count;
}

void ResultRows::touch(qint64 index)
{
    if (index < kMemoryChunks) return;
    m_lru.removeOne(index);
    m_lru.append(index);
    while (m_lru.size() > kCachedChunks) {
        const qint64 old = m_lru.takeFirst();
        spill(old, m_chunks.value(old));
        m_chunks.remove(old);
    }
}

ResultRows::Chunk& ResultRows::chunk(qint64 index)
{
    auto it = m_chunks.find(index);
    if (it == m_chunks.end()) {
        const bool stored = index >= kMemoryChunks && index * kChunkRows < m_fetched;
        it = m_chunks.insert(index, stored ? load(index) : Chunk());
    }
    touch(index);
    return m_chunks[index];
}

void ResultRows::spill(qint64 index, const Chunk& c)
{
    if (!m_spill) {
        // An empty file name: a private temporary database on disk, removed when closed.
        if (sqlite3_open_v2("", &m_spill, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw EDBEngineError(QStringLiteral("Error SQL: no se pudo crear el archivo temporal del resultado"));
        sqlite3_exec(m_spill, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-1024;"
                              "CREATE TABLE chunks(k INTEGER PRIMARY KEY, v BLOB)", nullptr, nullptr, nullptr);
    }
    QByteArray blob;
    {
        QDataStream out(&blob, QIODevice::WriteOnly);
        out << qint64(c.cells.size());
        for (const QVariant& v : c.cells) out << v;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_spill, "INSERT OR REPLACE INTO chunks(k, v) VALUES(?, ?)", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, index);
    sqlite3_bind_blob(st, 2, blob.constData(), int(blob.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw EDBEngineError(QStringLiteral("Error SQL: no se pudo guardar el resultado en el archivo temporal: %1")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(m_spill))));
}

ResultRows::Chunk ResultRows::load(qint64 index)
{
    Chunk c;
    if (!m_spill) return c;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_spill, "SELECT v FROM chunks WHERE k = ?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, index);
    if (sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray blob(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        QDataStream in(blob);
        qint64 n = 0;
        in >> n;
        c.cells.resize(size_t(std::max<qint64>(0, n)));
        for (QVariant& v : c.cells) in >> v;
    }
    sqlite3_finalize(st);
    return c;
}

QVariant ResultRows::value(qint64 row, int field)
{
    if (field < 0 || field >= m_defs.size() || !exists(row)) return QVariant();
    const Chunk& c = chunk(row / kChunkRows);
    const size_t at = size_t(row % kChunkRows) * size_t(m_width) + 1 + size_t(field);
    return at < c.cells.size() ? c.cells[at] : QVariant();
}

qint64 ResultRows::rowid(qint64 row)
{
    if (!exists(row)) return -1;
    const Chunk& c = chunk(row / kChunkRows);
    const size_t at = size_t(row % kChunkRows) * size_t(m_width);
    return at < c.cells.size() ? c.cells[at].toLongLong() : -1;
}

void ResultRows::setRow(qint64 row, const RecordValues& values)
{
    if (!exists(row)) return;
    Chunk& c = chunk(row / kChunkRows);
    const size_t base = size_t(row % kChunkRows) * size_t(m_width);
    for (int f = 0; f < m_defs.size() && f < values.size(); ++f)
        if (base + 1 + size_t(f) < c.cells.size()) c.cells[base + 1 + size_t(f)] = values[f];
}

} // namespace qb::sql
