// Lazily stepped, bounded-memory rows of a SELECT (see ResultRows.h).
#include "db/sql/ResultRows.h"
#include "db/sql/SqlSession.h"

#include "db/EDBEngineError.h"
#include "db/sql/ResultCell.h"

#include <QTemporaryFile>

namespace qb::sql {

ResultRows::ResultRows(sqlite3* db, sqlite3_stmt* stmt, int firstColumn, const QVector<FieldDef>& defs, const QString& countSql,
                       const QVector<bool>& byValue)
    : m_db(db), m_stmt(stmt), m_first(firstColumn), m_defs(defs), m_byValue(byValue), m_width(int(defs.size()) + 1),
      m_countSql(countSql)
{
    // Columns missing from byValue are padded with false and keep their declared type.
    m_byValue.resize(m_defs.size());
    for (int f = 0; f < m_defs.size(); ++f)
        if (m_byValue[f]) { m_defs[f].type = ftUnknown; m_defs[f].size = 0; m_defs[f].decimals = 0; }
}

QVector<FieldDef> ResultRows::defs() const
{
    // A column whose values so far were all null is shown as a string of 20.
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
    // A null never changes the column.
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
        // Text counts its UTF-8 bytes, with at least 20.
        size = std::max(20, sqlite3_value_bytes(v));
        break;
    }
    static const TFieldType numbers[] = {ftInteger, ftLargeint, ftFloat};
    auto rank = [](TFieldType t) {
        for (int i = 0; i < 3; ++i)
            if (numbers[i] == t) return i;
        return -1;
    };
    // For example, a column that saw 5 (ftInteger) and then 1.5 (ftFloat) ranks 0 and 2 and
    // becomes ftFloat. A later 'abc' turns it into ftString of size 20.
    TFieldType result = d.type;
    if (d.type == ftUnknown) result = seen;
    else if (rank(d.type) >= 0 && rank(seen) >= 0) result = numbers[std::max(rank(d.type), rank(seen))];
    else if (d.type != seen) result = ftString;
    // A string column never shrinks. Its size is the largest of its old size, this value's size
    // and 20.
    const int newSize = result == ftString ? std::max({d.type == ftString ? d.size : 0, size, 20}) : 0;
    if (result == d.type && newSize == d.size) return;
    d.type = result;
    d.size = newSize;
    // Rows already stored keep the encoding of the type in force when they were read. Only the
    // defs change.
    m_defsChanged = true;
}

ResultRows::~ResultRows()
{
    sqlite3_finalize(m_stmt);
}

void ResultRows::fail() const
{
    throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(SqlSession::errorText(m_db)));
}

bool ResultRows::stepOne()
{
    if (m_done) return false;
    // Each call steps the statement once and stores at most one row.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE) {
        m_done = true;
        m_count = m_fetched;
        return false;
    }
    if (rc != SQLITE_ROW) {
        // m_done is set before throwing, so later calls do not step a failed statement again.
        m_done = true;
        fail();
    }
    const qint64 row = m_fetched;
    // A new row may open a new chunk. chunk() loads an empty one for an index never seen.
    Chunk& c = chunk(row / kChunkRows);
    // Each row adds m_width offsets to c.at: first the rowid cell, then one per field.
    c.at.push_back(quint32(c.bytes.size()));
    // A firstColumn above 0 means column 0 is the rowid.
    if (m_first > 0) cell::appendInteger(c.bytes, sqlite3_column_int64(m_stmt, 0));
    else cell::appendNull(c.bytes);
    for (int f = 0; f < m_defs.size(); ++f) {
        sqlite3_value* v = sqlite3_column_value(m_stmt, m_first + f);
        // The column is widened before the cell is encoded, so the cell uses the widened type.
        if (m_byValue[f]) widen(f, v);
        c.at.push_back(quint32(c.bytes.size()));
        cell::append(c.bytes, v, m_defs[f].type);
    }
    // A dirty chunk is written again when it leaves the cache.
    c.dirty = true;
    ++m_fetched;
    return true;
}

bool ResultRows::exists(qint64 row)
{
    if (row < 0) return false;
    if (m_count >= 0 && row >= m_count) return false;
    // This steps forward until `row` has been fetched and answers false if the rows end first.
    while (m_fetched <= row)
        if (!stepOne()) return false;
    return true;
}

qint64 ResultRows::count()
{
    // m_count is known once the rows ran out or once counted.
    if (m_count >= 0) return m_count;
    sqlite3_stmt* st = nullptr;
    // Prepared as a user statement: the same authorizer and limits as the statement it counts.
    SqlSession* session = SqlSession::of(m_db);
    try {
        if (!session) throw EDBEngineError(QString());
        st = session->prepareUser(m_countSql);
    } catch (const EDBEngineError&) {
        // Without a session, or when the count cannot be prepared, every row is stepped to find
        // the count. That result is m_count, set at the end.
        while (stepOne()) {}
        return m_fetched;
    }
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) m_count = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    // The count statement is finalized before throwing.
    if (rc != SQLITE_ROW) fail();
    return m_count;
}

void ResultRows::touch(qint64 index)
{
    // The first kMemoryChunks chunks never enter the LRU and are never spilled. The most recent
    // index sits last.
    if (index < kMemoryChunks || (!m_lru.isEmpty() && m_lru.last() == index)) return;
    m_lru.removeOne(index);
    m_lru.append(index);
    // The oldest chunks beyond kCachedChunks are written to the temporary file and dropped.
    while (m_lru.size() > kCachedChunks) {
        const qint64 old = m_lru.takeFirst();
        auto it = m_chunks.find(old);
        if (it == m_chunks.end()) continue;
        spill(old, it->second);
        // The cached pointer would dangle after erase, so it is reset.
        if (m_lastIndex == old) { m_lastIndex = -1; m_last = nullptr; }
        m_chunks.erase(it);
    }
}

ResultRows::Chunk& ResultRows::chunk(qint64 index)
{
    // Reading many cells of the same chunk in a row skips the lookup and the LRU update.
    if (index == m_lastIndex) return *m_last;
    auto it = m_chunks.find(index);
    if (it == m_chunks.end()) it = m_chunks.emplace(index, load(index)).first;
    Chunk* c = &it->second;
    touch(index);
    m_lastIndex = index;
    m_last = c;
    return *c;
}

const char* ResultRows::cell(qint64 row, int cell)
{
    const Chunk& c = chunk(row / kChunkRows);
    // A cell's offset slot is row % kChunkRows * m_width + cell. A slot past c.at answers nullptr.
    const size_t at = size_t(row % kChunkRows) * size_t(m_width) + size_t(cell);
    return at < c.at.size() ? c.bytes.constData() + c.at[at] : nullptr;
}

// Each chunk is written once, when it first leaves the cache complete; a chunk that left
// it part-filled is written again (at the end) once it has grown.
void ResultRows::spill(qint64 index, Chunk& c)
{
    // A chunk that has not changed since it was written is not written again.
    if (!c.dirty) return;
    const auto failed = [this](const char* what) {
        throw EDBEngineError(QStringLiteral("Error SQL: no se pudo %1 el archivo temporal del resultado: %2")
                                 .arg(QLatin1String(what), m_spill ? m_spill->errorString() : QString()));
    };
    if (!m_spill) {
        // The temporary file is created only when a chunk first leaves the cache.
        m_spill = std::make_unique<QTemporaryFile>();
        if (!m_spill->open()) failed("crear");
    }
    // Chunks are always appended at the end. A rewritten chunk's older copy stays in the file, and
    // only its slot moves.
    const qint64 end = m_spill->size();
    if (!m_spill->seek(end) || m_spill->write(c.bytes) != c.bytes.size()) failed("escribir");
    // Slots start at kMemoryChunks because lower chunks never reach the file.
    const size_t slot = size_t(index - kMemoryChunks);
    if (m_stored.size() <= slot) m_stored.resize(slot + 1);
    m_stored[slot] = {end, c.bytes.size()};
    c.dirty = false;
}

ResultRows::Chunk ResultRows::load(qint64 index)
{
    Chunk c;
    const size_t slot = size_t(index - kMemoryChunks);
    // Memory chunks, and chunks never written, come back empty.
    if (index < kMemoryChunks || !m_spill || slot >= m_stored.size() || m_stored[slot].offset < 0) return c;
    const Stored& s = m_stored[slot];
    const auto failed = [this] {
        throw EDBEngineError(QStringLiteral("Error SQL: no se pudo leer el archivo temporal del resultado: %1")
                                 .arg(m_spill->errorString()));
    };
    if (!m_spill->seek(s.offset)) failed();
    c.bytes = m_spill->read(s.size);
    if (c.bytes.size() != s.size) failed();
    c.at.reserve(size_t(kChunkRows) * size_t(m_width));
    const char* p = c.bytes.constData();
    // Cell offsets are rebuilt by walking the sizes. A damaged cell (-1) or an empty one stops the
    // load with an error.
    for (qsizetype at = 0; at < c.bytes.size();) {
        const qsizetype n = cell::size(p + at, c.bytes.size() - at);
        if (n <= 0) failed();
        c.at.push_back(quint32(at));
        at += n;
    }
    return c;
}

QVariant ResultRows::value(qint64 row, int field)
{
    // An out-of-range field, or a row past the end, answers an invalid QVariant.
    if (field < 0 || field >= m_defs.size() || !exists(row)) return QVariant();
    if (!m_edited.empty()) {
        const auto it = m_edited.find(row);
        // An edited row answers its stored values instead of the fetched cells.
        if (it != m_edited.end()) return it->second.value(field);
    }
    const char* p = cell(row, 1 + field);
    return p ? cell::decode(p) : QVariant();
}

qint64 ResultRows::rowid(qint64 row)
{
    if (!exists(row)) return -1;
    const char* p = cell(row, 0);
    // A row stored without a rowid holds a null cell, which decodes to an invalid QVariant and
    // answers 0.
    return p ? cell::decode(p).toLongLong() : -1;
}

void ResultRows::setRow(qint64 row, const RecordValues& values)
{
    if (!exists(row)) return;
    RecordValues shown(m_defs.size());
    // A shorter `values` keeps the current values of the remaining fields. With 4 fields and 2
    // values, fields 2 and 3 are read from the row.
    for (int f = 0; f < m_defs.size(); ++f) shown[f] = f < values.size() ? values[f] : value(row, f);
    m_edited[row] = shown;
}

} // namespace qb::sql
