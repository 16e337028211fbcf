// Reading dBASE tables: records bounded by the mapped file and guarded against another
// program cutting it short, and the per-value decoders (text, numbers, dates, logicals,
// binary numbers and timestamps, memos). Opening is in DbfDriverOpen.cpp, writing in
// DbfDriverWrite.cpp.
#include "db/dbase/DbfDriver.h"

#include "db/CodePage.h"
#include "db/EDBEngineError.h"
#include "db/RecordScan.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qb {

namespace {

constexpr qint64 kJulian0001 = 1721426;   // 0001-01-01
constexpr qint64 kJulian9999 = 5373484;   // 9999-12-31
constexpr qint64 kMsPerDay = 86400000;

// Byte-order readers on raw record bytes: bytes 01 00 00 00 read as 1 through le32 and 16777216
// through be32; the 64-bit forms join two 32-bit halves.
quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint32 be32(const uchar* p) { return quint32(p[3]) | quint32(p[2]) << 8 | quint32(p[1]) << 16 | quint32(p[0]) << 24; }
quint64 le64(const uchar* p) { return quint64(le32(p)) | quint64(le32(p + 4)) << 32; }
quint64 be64(const uchar* p) { return quint64(be32(p)) << 32 | quint64(be32(p + 4)); }

// End of the text once trailing blanks (spaces or NULs) are dropped; eight bytes at a time
// while whole words are blank, since fields are mostly padding.
inline const char* trimmedEnd(const char* b, const char* e)
{
    // A word equal to kSpaces or to zero is dropped whole; a word mixing spaces and NULs matches
    // neither and goes to the byte loop. A 20-byte field holding "ABC" and 17 spaces drops two
    // words, leaving 4 bytes, then one space by byte.
    constexpr quint64 kSpaces = 0x2020202020202020ULL;
    while (e - b >= 8) {
        quint64 w;
        std::memcpy(&w, e - 8, 8);
        if (w != kSpaces && w != 0)
            break;
        e -= 8;
    }
    while (e > b && (e[-1] == ' ' || e[-1] == '\0')) --e;
    return e;
}

inline void trimSpaces(const char*& b, const char*& e)
{
    while (b < e && (*b == ' ' || *b == '\0')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\0')) --e;
}

// Plain decimal text ("-123.45", at most 15 digits, no exponent) without the general
// parser: the digits form an exact integer below 2^53 and one division by an exact power
// of ten gives the correctly rounded double, the same result as std::from_chars.
inline bool parseSimpleDecimal(const char* b, const char* e, double* out, long long* whole, bool* isWhole)
{
    // Exact powers of ten; with at most 15 digits the scale never passes 15.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                        1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    bool negative = false;
    if (b < e && (*b == '-' || *b == '+')) {
        negative = *b == '-';
        ++b;
    }
    if (b == e)
        return false;
    long long m = 0;
    int digits = 0;
    int fraction = -1;
    for (; b < e; ++b) {
        const char ch = *b;
        if (ch >= '0' && ch <= '9') {
            if (++digits > 15)
                return false;
            m = m * 10 + (ch - '0');
            if (fraction >= 0)
                ++fraction;
        } else if (ch == '.' && fraction < 0) {
            fraction = 0;
        } else {
            // A second point, or any sign, space, exponent or letter after the first character,
            // sends the text to the general parser.
            return false;
        }
    }
    if (digits == 0)
        return false;
    // "-123.45" gives m 12345, scale 2, value 12345 / 100 = 123.45 with the sign applied, and
    // isWhole false; "12." gives scale 0 and isWhole true.
    const int scale = fraction > 0 ? fraction : 0;
    *isWhole = scale == 0;
    *whole = negative ? -m : m;
    const double v = scale ? double(m) / kPow10[scale] : double(m);
    *out = negative ? -v : v;
    return true;
}

} // namespace

DbfDriver::DbfDriver() = default;
DbfDriver::~DbfDriver() { close(); }

// Pending bulk records are flushed first; a failure there is swallowed so closing, and the
// destructor that calls this, never throws. Every member goes back to its empty state, read-only.
void DbfDriver::close()
{
    if (m_file.isOpen()) {
        try {
            flushBulk();
        } catch (...) {
            // The header still counts only the records written before; the table opens.
        }
    }
    m_bulkBuffer.clear();
    m_bulkPending = 0;
    m_bulk = false;
    m_memo.close();
    m_file.close();
    m_fieldDefs.clear();
    m_columns.clear();
    m_warnings.clear();
    m_count = 0;
    m_headerRecordCount = 0;
    m_hasMemoFields = false;
    m_nullFlagsOffset = -1;
    m_nullFlagsLength = 0;
    m_notWritableReason.clear();
    m_readOnly = true;
}


// Null for an index outside 0..m_count-1 or for a record whose end lies past the mapped file's
// current size, so a file shorter than its header says yields nulls for the missing tail.
const uchar* DbfDriver::record(qint64 phys) const
{
    if (phys < 0 || phys >= m_count)
        return nullptr;
    const qint64 start = m_headerLength + phys * m_recordLength;
    if (start + m_recordLength > m_file.size())
        return nullptr;
    const uchar* rec = m_file.data() + start;
    // Every page of the record is touched before it is used: a page that another program
    // cut off the file reads as zeros and is reported here.
    for (qint64 at = 0; at < m_recordLength; at += 4096) static_cast<void>(*static_cast<const volatile uchar*>(rec + at));
    // The volatile reads force real loads, one per 4096-byte step, and the last byte is read on
    // its own since the step can jump past it. The vanished check comes after all of them, so a
    // page cut off the file is reported before any decoding.
    static_cast<void>(*static_cast<const volatile uchar*>(rec + m_recordLength - 1));
    if (m_file.vanished()) MapGuard::fail(m_path);
    return rec;
}

// A record that cannot be read counts as not deleted.
bool DbfDriver::isDeleted(qint64 phys) const
{
    const uchar* rec = record(phys);
    return rec && rec[0] == '*';
}

QVariant DbfDriver::value(qint64 phys, int field) const
{
    if (field < 0 || field >= m_columns.size())
        return {};
    const uchar* rec = record(phys);
    return rec ? decode(rec, field) : QVariant();
}

namespace {

enum class NumberKind { Null, Int, Real };

// A numeric (N/F) field's text as value() gives it: an int for integer columns that hold a
// whole number in range, otherwise a double; Null for blanks and text that is no number.
NumberKind decodeNumber(const DbfDriver::Column& c, const char* p, int* asInt, double* asReal)
{
    const char* b = p;
    const char* e = p + c.length;
    trimSpaces(b, e);
    if (b == e)
        return NumberKind::Null;
    double d = 0;
    long long whole = 0;
    bool isWhole = false;
    if (parseSimpleDecimal(b, e, &d, &whole, &isWhole)) {
        if (c.integerResult && isWhole && whole >= INT_MIN && whole <= INT_MAX) {
            *asInt = int(whole);
            return NumberKind::Int;
        }
        if (!c.integerResult) {
            *asReal = d;
            return NumberKind::Real;
        }
    }
    // std::from_chars takes no leading '+', so it is skipped; a '-' stays.
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, d);
    if (r.ec != std::errc() || r.ptr != e) {
        // Some writers use a decimal comma.
        char buf[64];
        // Text of 64 bytes or more is null; only the first comma becomes a point, so "12,5" parses
        // as 12.5 while "1,234,5" stays unparsable.
        const qint64 n = e - b;
        if (n >= qint64(sizeof buf))
            return NumberKind::Null;
        std::memcpy(buf, b, size_t(n));
        char* comma = static_cast<char*>(std::memchr(buf, ',', size_t(n)));
        if (!comma)
            return NumberKind::Null;
        *comma = '.';
        r = std::from_chars(buf, buf + n, d);
        if (r.ec != std::errc() || r.ptr != buf + n)
            return NumberKind::Null;
    }
    if (!std::isfinite(d))
        return NumberKind::Null;
    if (c.integerResult) {
        const double rd = std::round(d);
        if (rd >= INT_MIN && rd <= INT_MAX) {
            *asInt = int(rd);
            return NumberKind::Int;
        }
    }
    *asReal = d;
    return NumberKind::Real;
}

} // namespace

// Answers 1 with *asInt set, 2 with *asReal set, or 0 for null values, unreadable records and
// fields that are not numbers or carry a null flag bit.
int DbfDriver::numberValue(qint64 phys, int field, int* asInt, double* asReal) const
{
    if (field < 0 || field >= m_columns.size())
        return 0;
    const Column& c = m_columns[field];
    if (c.storage != Storage::Number || c.nullBit >= 0)
        return 0;
    const uchar* rec = record(phys);
    if (!rec)
        return 0;
    switch (decodeNumber(c, reinterpret_cast<const char*>(rec) + c.offset, asInt, asReal)) {
    case NumberKind::Int: return 1;
    case NumberKind::Real: return 2;
    case NumberKind::Null: return 0;
    }
    return 0;
}

// Gives a text field's UTF-8 without copying when every byte is below 0x80: *data then points into
// the mapped record. Otherwise the bytes are converted into `buffer`, which *data then points
// into. Empty text answers false.
bool DbfDriver::utf8Text(qint64 phys, int field, std::string& buffer, const char** data, qsizetype* size) const
{
    if (field < 0 || field >= m_columns.size())
        return false;
    const Column& c = m_columns[field];
    if (c.storage != Storage::Text || c.nullBit >= 0)
        return false;
    const bool singleByte = m_utf8Page && m_utf8Page == m_codePage;
    if (!singleByte && m_codePage->number() != 65001)
        return false;
    const uchar* rec = record(phys);
    if (!rec)
        return false;
    const char* p = reinterpret_cast<const char*>(rec) + c.offset;
    const char* e = trimmedEnd(p, p + c.length);
    if (e == p)
        return false;
    const char* q = p;
    while (q < e && static_cast<unsigned char>(*q) < 0x80)
        ++q;
    if (q == e) {
        *data = p;
        *size = e - p;
        return true;
    }
    // High bytes are translated through m_utf8, each entry a length byte followed by that many
    // bytes, and only for m_utf8Page; any other page with a high byte answers false.
    if (!singleByte)
        return false;
    buffer.assign(p, q);
    for (; q < e; ++q) {
        const auto b = static_cast<unsigned char>(*q);
        if (b < 0x80)
            buffer.push_back(char(b));
        else
            buffer.append(m_utf8[b - 0x80] + 1, size_t(m_utf8[b - 0x80][0]));
    }
    *data = buffer.data();
    *size = qsizetype(buffer.size());
    return true;
}

namespace {

// A dBASE date's 'yyyymmdd' (blanks around allowed) when it is a valid date.
bool dateDigits(const char* b, const char* e, int* year, int* month, int* day)
{
    trimSpaces(b, e);
    if (e - b != 8)
        return false;
    int n[8];
    for (int i = 0; i < 8; ++i) {
        if (b[i] < '0' || b[i] > '9')
            return false;
        n[i] = b[i] - '0';
    }
    *year = n[0] * 1000 + n[1] * 100 + n[2] * 10 + n[3];
    *month = n[4] * 10 + n[5];
    *day = n[6] * 10 + n[7];
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (*year == 0 || *month < 1 || *month > 12 || *day < 1)
        return false;
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    return *day <= kDays[*month - 1] + (*month == 2 && leap ? 1 : 0);
}

} // namespace

// Writes exactly ten characters "yyyy-MM-dd" into out without a terminator: "20240305" becomes
// "2024-03-05". The trim is repeated because dateDigits trims only its own copies of the pointers.
bool DbfDriver::isoDate(qint64 phys, int field, char* out) const
{
    if (field < 0 || field >= m_columns.size())
        return false;
    const Column& c = m_columns[field];
    if (c.storage != Storage::Date || c.nullBit >= 0)
        return false;
    const uchar* rec = record(phys);
    if (!rec)
        return false;
    const char* p = reinterpret_cast<const char*>(rec) + c.offset;
    int year, month, day;
    if (!dateDigits(p, p + c.length, &year, &month, &day))
        return false;
    const char* b = p;
    const char* e = p + c.length;
    trimSpaces(b, e);
    std::memcpy(out, b, 4);
    out[4] = '-';
    std::memcpy(out + 5, b + 4, 2);
    out[7] = '-';
    std::memcpy(out + 8, b + 6, 2);
    return true;
}

QVariant DbfDriver::decode(const uchar* rec, int field) const
{
    const Column& c = m_columns[field];
    // A set null flag bit makes the value null whatever the storage; a bit whose byte lies beyond
    // the flags field counts as clear.
    if (c.nullBit >= 0 && c.nullBit / 8 < m_nullFlagsLength &&
        (rec[m_nullFlagsOffset + c.nullBit / 8] >> (c.nullBit % 8)) & 1)
        return {};
    if (c.length == 0)
        return {};
    const char* p = reinterpret_cast<const char*>(rec) + c.offset;
    const uchar* u = rec + c.offset;
    switch (c.storage) {
    case Storage::Text: {
        const char* e = trimmedEnd(p, p + c.length);
        return m_codePage->decode(p, e - p);
    }
    case Storage::Number: {
        int whole = 0;
        double d = 0;
        switch (decodeNumber(c, p, &whole, &d)) {
        case NumberKind::Int: return whole;
        case NumberKind::Real: return d;
        case NumberKind::Null: return {};
        }
        return {};
    }
    case Storage::Date: {
        // Validated and turned into a Julian day by hand: QDate(y, m, d) goes through the
        // calendar machinery, which costs more than the rest of the decoding.
        int year, month, day;
        if (!dateDigits(p, p + c.length, &year, &month, &day))
            return {};
        // The year is shifted to start in March before counting days: 2000-01-01 gives a 1, y
        // 6799, m 10 and jd 2451545.
        const qint64 a = (14 - month) / 12;
        const qint64 y = year + 4800 - a;
        const qint64 m = month + 12 * a - 3;
        const qint64 jd = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
        return QVariant(QDate::fromJulianDay(jd));
    }
    case Storage::Logical:
        // Only the first byte counts; any other byte, a blank included, is null.
        switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return {};
        }
    case Storage::Memo:
        return memoValue(c, p);
    case Storage::Int32LE:
        return int(qint32(le32(u)));
    // The sign bit is flipped and all-zero bytes mean null: 80 00 00 01 gives 1 and 7F FF FF FF
    // gives -1.
    case Storage::Int32BE: {
        const quint32 v = be32(u);
        if (v == 0)
            return {};
        return int(qint32(v ^ 0x80000000u));
    }
    case Storage::Currency:
        // A 64-bit integer in ten-thousandths: 123450 gives 12.345.
        return double(qint64(le64(u))) / 10000.0;
    case Storage::DoubleLE: {
        const quint64 bits = le64(u);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return std::isfinite(d) ? QVariant(d) : QVariant();
    }
    case Storage::DoubleBE: {
        quint64 bits = be64(u);
        if (bits == 0)
            return {};
        // A set top bit is cleared, otherwise every bit is inverted: stored BFF0000000000000 gives
        // 1.0 and 400FFFFFFFFFFFFF gives -1.0; all-zero bytes are null.
        bits = (bits & 0x8000000000000000ULL) ? bits & ~0x8000000000000000ULL : ~bits;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return std::isfinite(d) ? QVariant(d) : QVariant();
    }
    case Storage::JulianDateTime: {
        const qint64 jd = qint32(le32(u));
        const qint64 ms = qint32(le32(u + 4));
        if (jd < kJulian0001 || jd > kJulian9999 || ms < 0 || ms >= kMsPerDay)
            return {};
        // Visual FoxPro keeps whole seconds; the stored milliseconds carry rounding noise
        // (08:29:59.999 for 08:30:00).
        const qint64 rounded = (ms + 500) / 1000 * 1000;
        // The milliseconds are rounded to whole seconds: 30599999 gives (30599999 + 500) / 1000 *
        // 1000 = 30600000, 08:30:00. A value within half a second of midnight becomes 00:00:00 of
        // the next day through addMSecs.
        return QDateTime(QDate::fromJulianDay(jd), QTime(0, 0), Qt::UTC).addMSecs(rounded);
    }
    case Storage::BdeTimestamp: {
        quint64 bits = be64(u);
        if (bits == 0)
            return {};
        // Same bit transform as DoubleBE; the double counts milliseconds, so 86400000 is
        // 0001-01-01 00:00:00.
        bits = (bits & 0x8000000000000000ULL) ? bits & ~0x8000000000000000ULL : ~bits;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Milliseconds since 0001-01-01 counted as day 1.
        if (!std::isfinite(v) || v < kMsPerDay || v >= double(3652060) * kMsPerDay)
            return {};
        const qint64 total = qint64(std::llround(v));
        const qint64 days = total / kMsPerDay;
        const qint64 ms = total % kMsPerDay;
        return QDateTime(QDate::fromJulianDay(kJulian0001 + days - 1), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
    }
    case Storage::VarText:
    case Storage::VarBinary: {
        int n = c.length;
        // With the flag bit set the length is the field's last byte, capped at length - 1, so a
        // 10-byte field ending in 4 gives 4 bytes; with no flag bit trailing blanks are trimmed;
        // with the bit clear all bytes are kept.
        if (c.varBit >= 0 && c.varBit / 8 < m_nullFlagsLength &&
            (rec[m_nullFlagsOffset + c.varBit / 8] >> (c.varBit % 8)) & 1)
            n = std::min<int>(u[c.length - 1], c.length - 1);
        else if (c.varBit < 0)
            while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
        if (c.storage == Storage::VarBinary)
            return QByteArray(p, n);
        return m_codePage->decode(p, n);
    }
    case Storage::Unknown:
        return {};
    }
    return {};
}

// A 4-byte pointer is a little-endian block number; wider ones hold decimal text, blank meaning no
// memo. Block 0, text that is no number up to 0xFFFFFFFF, or no open memo file gives null.
QVariant DbfDriver::memoValue(const Column& c, const char* p) const
{
    quint32 block = 0;
    if (c.length == 4) {
        block = le32(reinterpret_cast<const uchar*>(p));
    } else {
        const char* b = p;
        const char* e = p + c.length;
        trimSpaces(b, e);
        if (b == e)
            return {};
        unsigned long long v = 0;
        const auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc() || r.ptr != e || v > 0xFFFFFFFFULL)
            return {};
        block = quint32(v);
    }
    if (block == 0 || !m_memo.isOpen())
        return {};
    bool isText = true;
    const std::optional<QByteArray> data = m_memo.read(block, &isText);
    // Checked after the read, as record() does for the table, so a memo file cut short is reported
    // rather than decoded.
    if (m_memo.vanished()) MapGuard::fail(m_memoPath);
    if (!data)
        return {};
    if (c.binaryMemo)
        return *data;
    // Text memos end at the first 0x1A byte, or at the data's end; binary memos are returned
    // whole.
    qsizetype n = data->indexOf('\x1A');
    if (n < 0)
        n = data->size();
    return m_codePage->decode(data->constData(), n);
}

} // namespace qb


// ---------------------------------------------------------------------------------------
// The byte-level scan: the common storages decoded straight from the record, the others
// through decode(); every value equal to value()'s.

namespace qb {

// Fills out[k] for fields[k], k from 0 to n - 1; an unreadable record or bad field index nulls
// that slot and the loop goes on.
void DbfDriver::scanRecord(qint64 phys, const int* fields, int n, ScanValue* out) const
{
    const uchar* rec = record(phys);
    for (int k = 0; k < n; ++k) {
        ScanValue& v = out[k];
        const int field = fields[k];
        if (!rec || field < 0 || field >= m_columns.size()) {
            v.setNull();
            continue;
        }
        const Column& c = m_columns[field];
        if ((c.nullBit >= 0 && c.nullBit / 8 < m_nullFlagsLength &&
             (rec[m_nullFlagsOffset + c.nullBit / 8] >> (c.nullBit % 8)) & 1) || c.length == 0) {
            v.setNull();
            continue;
        }
        const char* p = reinterpret_cast<const char*>(rec) + c.offset;
        switch (c.storage) {
        case Storage::Text: {
            const char* e = trimmedEnd(p, p + c.length);
            if (m_utf8Page && m_utf8Page == m_codePage) {
                const char* q = p;
                while (q < e && static_cast<unsigned char>(*q) < 0x80) ++q;
                if (q == e) {
                    v.setText(p, e - p);
                } else {
                    v.buffer.assign(p, q);
                    for (; q < e; ++q) {
                        const auto b = static_cast<unsigned char>(*q);
                        if (b < 0x80) v.buffer.push_back(char(b));
                        else v.buffer.append(m_utf8[b - 0x80] + 1, size_t(m_utf8[b - 0x80][0]));
                    }
                    v.setText(v.buffer.data(), qsizetype(v.buffer.size()));
                }
            } else {
                // Other code pages decode to a QString first, as decode() does.
                setTextFromString(v, m_codePage->decode(p, e - p));
            }
            break;
        }
        case Storage::Number: {
            int whole = 0;
            // A real lands in v.d directly, an int in v.i.
            switch (decodeNumber(c, p, &whole, &v.d)) {
            case NumberKind::Int: v.kind = ScanValue::Int; v.i = whole; break;
            case NumberKind::Real: v.kind = ScanValue::Real; break;
            case NumberKind::Null: v.setNull(); break;
            }
            break;
        }
        case Storage::Date: {
            int year, month, day;
            if (!dateDigits(p, p + c.length, &year, &month, &day)) {
                v.setNull();
                break;
            }
            const qint64 a = (14 - month) / 12;
            const qint64 y = year + 4800 - a;
            const qint64 m = month + 12 * a - 3;
            v.kind = ScanValue::Date;
            // Dates are kept as Julian day numbers in v.i, computed as in decode().
            v.i = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
            break;
        }
        case Storage::Logical:
            switch (p[0]) {
            case 'T': case 't': case 'Y': case 'y': v.kind = ScanValue::Bool; v.i = 1; break;
            case 'F': case 'f': case 'N': case 'n': v.kind = ScanValue::Bool; v.i = 0; break;
            default: v.setNull(); break;
            }
            break;
        case Storage::Int32LE:
            v.kind = ScanValue::Int;
            v.i = qint32(le32(reinterpret_cast<const uchar*>(p)));
            break;
        default:
            // All other storages go through decode(), so they match value() exactly.
            v.setVariant(decode(rec, field));
            break;
        }
    }
}

} // namespace qb
