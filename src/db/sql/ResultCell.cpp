// Compact encoding of result values (see ResultCell.h). A cell is a tag byte, then 4 or 8
// bytes of number, or a length (7 bits a byte) and the bytes of a text or blob. The
// mapping mirrors resultValue() branch for branch; it only defers the QString, QByteArray
// and date work to the moment a value is read.
#include "db/sql/ResultCell.h"

#include "db/sql/SqlTypes.h"

#include <QDateTime>
#include <climits>
#include <cstring>

namespace qb::sql::cell {

namespace {

enum Tag : unsigned char {
    Null, False, True, Int32, Int64, Double, Text, Bytes,
    DateText, DateBytes, DateTimeText, DateTimeBytes, TimeText, TimeBytes,
    kTagCount
};
// On a text or bytes tag: SQLite gave a null pointer (no length follows).
constexpr unsigned char kNoData = 0x80;

void put(QByteArray& out, unsigned char tag) { out.append(char(tag)); }

template <typename T> void putFixed(QByteArray& out, unsigned char tag, T x)
{
    char b[1 + sizeof(T)];
    b[0] = char(tag);
    std::memcpy(b + 1, &x, sizeof(T));
    out.append(b, qsizetype(sizeof b));
}

void putData(QByteArray& out, unsigned char tag, const void* data, int n)
{
    if (!data) {
        put(out, tag | kNoData);
        return;
    }
    char b[6];
    int k = 0;
    b[k++] = char(tag);
    quint32 len = quint32(std::max(0, n));
    do {
        unsigned char c = len & 0x7f;
        len >>= 7;
        if (len) c |= 0x80;
        b[k++] = char(c);
    } while (len);
    out.append(b, k);
    out.append(static_cast<const char*>(data), std::max(0, n));
}

void putText(QByteArray& out, unsigned char tag, sqlite3_value* v)
{
    const unsigned char* text = sqlite3_value_text(v);
    putData(out, tag, text, sqlite3_value_bytes(v));
}

void putBlob(QByteArray& out, unsigned char tag, sqlite3_value* v)
{
    const void* blob = sqlite3_value_blob(v);
    putData(out, tag, blob, sqlite3_value_bytes(v));
}

// A text or blob that is parsed as a date or time when read, kept as text or bytes when it
// is none. SQLite's text of a blob holds the same bytes; a blob of no bytes has no pointer.
void putDateBlob(QByteArray& out, unsigned char tag, sqlite3_value* v)
{
    const unsigned char* text = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    putData(out, tag, n > 0 ? text : nullptr, n);
}

template <typename T> T fixed(const char* p)
{
    T x;
    std::memcpy(&x, p + 1, sizeof(T));
    return x;
}

// Start and length of a text or bytes cell's data; null start when SQLite gave none.
const char* data(const char* p, qsizetype* n, qsizetype left = -1)
{
    *n = 0;
    if (static_cast<unsigned char>(*p) & kNoData) return nullptr;
    quint32 len = 0;
    int shift = 0;
    const char* q = p + 1;
    for (;;) {
        if (left >= 0 && q - p >= left) return nullptr;
        if (shift > 28) return nullptr;
        const unsigned char c = static_cast<unsigned char>(*q++);
        len |= quint32(c & 0x7f) << shift;
        shift += 7;
        if (!(c & 0x80)) break;
    }
    *n = qsizetype(len);
    return q;
}

} // namespace

void appendInteger(QByteArray& out, qint64 x) { putFixed(out, Int64, x); }

void appendNull(QByteArray& out) { put(out, Null); }

void append(QByteArray& out, sqlite3_value* v, TFieldType type)
{
    const int kind = sqlite3_value_type(v);
    if (kind == SQLITE_NULL) return put(out, Null);
    switch (type) {
    case ftBoolean: return put(out, sqlite3_value_int64(v) != 0 ? True : False);
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
        if (kind == SQLITE_INTEGER) {
            const qint64 x = sqlite3_value_int64(v);
            if (x >= INT_MIN && x <= INT_MAX) return putFixed(out, Int32, qint32(x));
            return putFixed(out, Int64, x);
        }
        break;
    case ftLargeint:
        if (kind == SQLITE_INTEGER) return putFixed(out, Int64, qint64(sqlite3_value_int64(v)));
        break;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) return putFixed(out, Double, sqlite3_value_double(v));
        break;
    case ftDate: case ftDateTime: case ftTimeStamp: case ftTime: {
        // A number's text is never a date or a time: it stays the number.
        const bool date = type == ftDate, time = type == ftTime;
        if (kind == SQLITE_TEXT) return putText(out, date ? DateText : time ? TimeText : DateTimeText, v);
        if (kind == SQLITE_BLOB) return putDateBlob(out, date ? DateBytes : time ? TimeBytes : DateTimeBytes, v);
        break;
    }
    default:
        if (isBinaryType(type) || (kind == SQLITE_BLOB && !isStringType(type) && !isMemoType(type)))
            return putBlob(out, Bytes, v);
        return putText(out, Text, v);
    }
    // A value of another kind than the field's (an expression mixing types): as SQLite has it.
    switch (kind) {
    case SQLITE_INTEGER: return putFixed(out, Int64, qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return putFixed(out, Double, sqlite3_value_double(v));
    case SQLITE_BLOB: return putBlob(out, Bytes, v);
    default: return putText(out, Text, v);
    }
}

QVariant decode(const char* p)
{
    const unsigned char tag = static_cast<unsigned char>(*p) & ~kNoData;
    qsizetype n = 0;
    switch (tag) {
    case False: return false;
    case True: return true;
    case Int32: return int(fixed<qint32>(p));
    case Int64: return fixed<qint64>(p);
    case Double: return fixed<double>(p);
    case Text: {
        const char* d = data(p, &n);
        return QString::fromUtf8(d, n);
    }
    case Bytes: {
        const char* d = data(p, &n);
        return QByteArray(d, n);
    }
    case DateText: case DateBytes: case DateTimeText: case DateTimeBytes: {
        const char* d = data(p, &n);
        const QString text = QString::fromUtf8(d, n);
        const QDateTime dt = parseSqlDateTime(text);
        if (dt.isValid()) return tag == DateText || tag == DateBytes ? QVariant(dt.date()) : QVariant(dt);
        if (tag == DateText || tag == DateTimeText) return text;
        return QByteArray(d, n);
    }
    case TimeText: case TimeBytes: {
        const char* d = data(p, &n);
        const QString text = QString::fromUtf8(d, n);
        const QTime tm = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
        if (tm.isValid()) return tm;
        if (tag == TimeText) return text;
        return QByteArray(d, n);
    }
    default: return QVariant();
    }
}

qsizetype size(const char* p, qsizetype left)
{
    if (left < 1) return -1;
    const unsigned char tag = static_cast<unsigned char>(*p) & ~kNoData;
    qsizetype need = 1;
    switch (tag) {
    case Null: case False: case True: break;
    case Int32: need = 5; break;
    case Int64: case Double: need = 9; break;
    default: {
        if (tag >= kTagCount) return -1;
        if (static_cast<unsigned char>(*p) & kNoData) break;
        qsizetype n = 0;
        const char* d = data(p, &n, left);
        if (!d) return -1;
        need = (d - p) + n;
        break;
    }
    }
    return need <= left ? need : -1;
}

} // namespace qb::sql::cell
