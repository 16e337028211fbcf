// Lazily stepped, bounded-memory rows of a SELECT (see ResultRows.h).
#include "db/sql/ResultRows.h"
#include "db/sql/SqlSession.h"

#include "db/EDBEngineError.h"
#include "db/sql/SqlTypes.h"

#include <QDataStream>
#include <QIODevice>

namespace qb::sql {

ResultRows::ResultRows(sqlite3* db, sqlite3_stmt* stmt, int firstColumn, const QVector<FieldDef>& defs, const QString& countSql,
                       const QVector<bool>& byValue)
    : m_db(db), m_stmt(stmt), m_first(firstColumn), m_defs(defs), m_byValue(byValue), m_width(int(defs.size()) + 1),
      m_countSql(countSql)
{
    m_byValue.resize(m_defs.size());
    for (int f = 0; f < m_defs.size(); ++f)
        if (m_byValue[f]) { m_defs[f].type = ftUnknown; m_defs[f].size = 0; m_defs[f].decimals = 0; }
}

QVector<FieldDef> ResultRows::defs() const
{
    QVector<FieldDef> out = m_defs;
    for (FieldDef& d : out)
        if (d.type == ftUnknown) { d.type = ftString; d.size = 20; }
    return out;
}

// Integer < large integer < number; any other pair of kinds meets in text.
void ResultRows::widen(int field, sqlite3_value* v)
{
    FieldDef& d = m_defs[field];
    TFieldType seen = ftUnknown;
    int size = 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER: {
        const qint64 x = sqlite3_value_int64(v);
        seen = x >= INT_MIN && x <= INT_MAX ? ftInteger : ftLargeint;
        break;
    }
    case SQLITE_FLOAT: seen = ftFloat; break;
    case SQLITE_BLOB: seen = ftBlob; break;
    default:
        seen = ftString;
        size = std::max(20, sqlite3_value_bytes(v));
        break;
    }
    static const TFieldType numbers[] = {ftInteger, ftLargeint, ftFloat};
    auto rank = [](TFieldType t) {
        for (int i = 0; i < 3; ++i)
            if (numbers[i] == t) return i;
        return -1;
    };
    TFieldType result = d.type;
    if (d.type == ftUnknown) result = seen;
    else if (rank(d.type) >= 0 && rank(seen) >= 0) result = numbers[std::max(rank(d.type), rank(seen))];
    else if (d.type != seen) result = ftString;
    const int newSize = result == ftString ? std::max({d.type == ftString ? d.size : 0, size, 20}) : 0;
    if (result == d.type && newSize == d.size) return;
    d.type = result;
    d.size = newSize;
    m_defsChanged = true;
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
    for (int f = 0; f < m_defs.size(); ++f) {
        sqlite3_value* v = sqlite3_column_value(m_stmt, m_first + f);
        if (m_byValue[f]) widen(f, v);
        c.cells[base + 1 + size_t(f)] = resultValue(v, m_defs[f]);
    }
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
    // Prepared as a user statement: the same authorizer and limits as the statement it counts.
    SqlSession* session = SqlSession::of(m_db);
    try {
        if (!session) throw EDBEngineError(QString());
        st = session->prepareUser(m_countSql);
    } catch (const EDBEngineError&) {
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
