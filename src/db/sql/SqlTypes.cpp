// Value mapping between the drivers and SQLite (see SqlTypes.h).
#include "db/sql/SqlTypes.h"

#include "db/SpanishCollation.h"
#include "db/ValueText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

namespace qb::sql {

// The declared column type sets SQLite's affinity and default collation. Date columns therefore
// compare through QBDATE and text columns through ES without any COLLATE in the statement. For
// example, an ftDate field declares "TEXT COLLATE QBDATE".
QString declaredType(const FieldDef& def)
{
    const TFieldType t = def.type;
    // Booleans are stored as INTEGER, matching the 0/1 that setResult hands out.
    if (t == ftBoolean || isIntegerType(t)) return QStringLiteral("INTEGER");
    if (isNumericType(t)) return QStringLiteral("REAL");
    if (t == ftDate || t == ftDateTime || t == ftTimeStamp) return QStringLiteral("TEXT COLLATE QBDATE");
    if (isBinaryType(t)) return QStringLiteral("BLOB");
    // Every other type, strings and memos included, becomes text with Spanish collation.
    return QStringLiteral("TEXT COLLATE ES");
}

static void resultText(sqlite3_context* ctx, const QString& s)
{
    // The UTF-8 copy dies when this function returns, hence SQLITE_TRANSIENT.
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// ISO text of dates and times written by hand: QDate/QDateTime::toString are slow enough
// to dominate a scan.
static int putDigits(char* out, int value, int width)
{
    // Writes exactly `width` digits from right to left, zero-padded: putDigits(out, 7, 2) writes
    // "07". The value must be non-negative; digits beyond the width are dropped.
    for (int i = width - 1; i >= 0; --i) { out[i] = char('0' + value % 10); value /= 10; }
    return width;
}

static int isoDate(char* out, const QDate& d)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day); // one calendar conversion instead of three
    // Years outside 0..9999 do not fit four digits. Returning 0 tells the caller to fall back to
    // Qt's formatting.
    if (year < 0 || year > 9999) return 0;
    int n = putDigits(out, year, 4);
    out[n++] = '-';
    n += putDigits(out + n, month, 2);
    out[n++] = '-';
    n += putDigits(out + n, day, 2);
    // On success this is always 10 characters, yyyy-MM-dd, so dates sort correctly as bytes.
    return n;
}

// Eight characters, HH:mm:ss; milliseconds are dropped.
static int isoTime(char* out, const QTime& t)
{
    int n = putDigits(out, t.hour(), 2);
    out[n++] = ':';
    n += putDigits(out + n, t.minute(), 2);
    out[n++] = ':';
    n += putDigits(out + n, t.second(), 2);
    return n;
}

void setResult(sqlite3_context* ctx, const QVariant& v, TFieldType type)
{
    // An invalid QVariant and a null one both become SQL NULL.
    if (!v.isValid() || v.isNull()) { sqlite3_result_null(ctx); return; }
    // The case is chosen by the type the QVariant holds. The field type matters only for byte
    // arrays.
    switch (v.typeId()) {
    case QMetaType::Int: sqlite3_result_int(ctx, v.toInt()); return;
    case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Long:
        sqlite3_result_int64(ctx, v.toLongLong()); return;
    case QMetaType::Bool: sqlite3_result_int(ctx, v.toBool() ? 1 : 0); return;
    case QMetaType::Double: sqlite3_result_double(ctx, v.toDouble()); return;
    case QMetaType::QString: resultText(ctx, v.toString()); return;
    case QMetaType::QDate: {
        char buf[16];
        const int n = isoDate(buf, v.toDate());
        // Only for years outside 0..9999, which isoDate refuses.
        if (n == 0) { resultText(ctx, v.toDate().toString(Qt::ISODate)); return; }
        sqlite3_result_text(ctx, buf, n, SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QTime: {
        char buf[16];
        sqlite3_result_text(ctx, buf, isoTime(buf, v.toTime()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // The date-time text holds 19 characters. It starts with the same 10 as a plain date, so
        // QBDATE orders the two forms together.
        char buf[32];
        int n = isoDate(buf, dt.date());
        if (n == 0) { resultText(ctx, dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); return; }
        buf[n++] = ' ';
        n += isoTime(buf + n, dt.time());
        sqlite3_result_text(ctx, buf, n, SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // Byte arrays of string and memo fields go to SQLite as text, bytes unchanged; every other
        // field type gets a blob.
        if (isMemoType(type) || isStringType(type)) sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        else sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default:
        // Any other type is handed over as its QVariant text.
        resultText(ctx, v.toString());
    }
}

QDateTime parseSqlDateTime(const QString& textIn)
{
    // Accepts yyyy-m-d, or m/d/yyyy with the month first. An optional time may follow after a
    // space or T: H:mm, with optional :ss and up to three fraction digits.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:(\\d{4})-(\\d{1,2})-(\\d{1,2})|(\\d{1,2})/(\\d{1,2})/(\\d{4}))"
        "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?\\s*$"));
    const auto m = re.match(textIn);
    if (!m.hasMatch()) return QDateTime();
    QDate d;
    if (!m.captured(1).isEmpty()) d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else d = QDate(m.captured(6).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
    // An impossible date, such as month 13, makes the whole text invalid even though the pattern
    // matched.
    if (!d.isValid()) return QDateTime();
    QTime t(0, 0);
    if (!m.captured(7).isEmpty()) {
        // The fraction is padded on the right to milliseconds: ".5" becomes "500", i.e. 500 ms,
        // while ".05" becomes "050", i.e. 50 ms. A missing seconds group reads as 0.
        t = QTime(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(9).toInt(), m.captured(10).leftJustified(3, QLatin1Char('0')).toInt());
        if (!t.isValid()) return QDateTime();
    }
    // Text without a time part gives midnight.
    return QDateTime(d, t);
}

QString normalizedDateText(const QString& text)
{
    const QDateTime dt = parseSqlDateTime(text);
    // Text that does not parse is returned unchanged.
    if (!dt.isValid()) return text;
    // Text without a colon that parsed to midnight stays date-only as yyyy-MM-dd. Everything else
    // is written out with seconds.
    if (dt.time() == QTime(0, 0) && !text.contains(QLatin1Char(':'))) return dt.date().toString(Qt::ISODate);
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

static QString textOf(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// Converts a value being written into a field. A refusal returns a null QVariant and sets *error,
// so callers tell a stored NULL from a failure by *error. SQL NULL returns at once without
// touching *error.
QVariant valueForField(sqlite3_value* v, const FieldDef& def, QString* error)
{
    const int kind = sqlite3_value_type(v);
    if (kind == SQLITE_NULL) return QVariant();
    const TFieldType t = def.type;
    auto bad = [&](const QString& shown) {
        *error = QStringLiteral("'%1' no es un valor válido para el campo %2 (%3)").arg(shown, def.name, fieldTypeName(t));
        return QVariant();
    };
    if (isBinaryType(t)) {
        // A binary field takes the value's bytes whatever the value's storage class.
        return QByteArray(reinterpret_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    }
    if (isStringType(t) || isMemoType(t)) {
        // A REAL written into a text field keeps 15 significant digits, so 0.1 becomes "0.1"
        // rather than 0.10000000000000001.
        if (kind == SQLITE_FLOAT) return QString::number(sqlite3_value_double(v), 'g', 15);
        if (kind == SQLITE_BLOB) {
            // Bytes are no text of any code page: x'00ff00' is refused, not stored as "\0?".
            const QByteArray b(reinterpret_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
            *error = QStringLiteral("el valor binario x'%1' no es válido para el campo de texto %2")
                         .arg(QString::fromLatin1(b.left(16).toHex()) + (b.size() > 16 ? QStringLiteral("...") : QString()), def.name);
            return QVariant();
        }
        const QString s = textOf(v);
        // fromUtf8 turns invalid bytes into U+FFFD, so that character is taken as a sign of
        // non-UTF-8 input. A literal U+FFFD is refused as well.
        if (s.contains(QChar(0)) || s.contains(QChar(QChar::ReplacementCharacter)))
            return bad(QStringLiteral("(texto con el carácter nulo o bytes que no son UTF-8)"));
        return s;
    }
    if (t == ftDate || t == ftDateTime || t == ftTimeStamp || t == ftTime) {
        // Dates and times must arrive as text; a number is refused.
        if (kind != SQLITE_TEXT) return bad(textOf(v));
        const QString s = textOf(v);
        if (t == ftTime) {
            // H:mm:ss is tried first, then H:mm, so "7:05" is accepted as 07:05:00.
            const QTime tm = QTime::fromString(s.trimmed(), QStringLiteral("H:mm:ss"));
            if (tm.isValid()) return tm;
            const QTime tm2 = QTime::fromString(s.trimmed(), QStringLiteral("H:mm"));
            if (tm2.isValid()) return tm2;
            return bad(s);
        }
        const QDateTime dt = parseSqlDateTime(s);
        if (!dt.isValid()) return bad(s);
        // An ftDate field keeps only the date; any time in the text is dropped.
        return t == ftDate ? QVariant(dt.date()) : QVariant(dt);
    }
    if (t == ftBoolean) {
        // Any non-zero number counts as true, so 0.5 is true.
        if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) return sqlite3_value_double(v) != 0;
        // Text is trimmed and upper-cased first, so " true " and "t" are both accepted.
        const QString s = textOf(v).trimmed().toUpper();
        if (s == QLatin1String("1") || s == QLatin1String("T") || s == QLatin1String("TRUE")) return true;
        if (s == QLatin1String("0") || s == QLatin1String("F") || s == QLatin1String("FALSE")) return false;
        return bad(textOf(v));
    }
    if (isNumericType(t)) {
        QVariant in;
        if (kind == SQLITE_INTEGER) in = QVariant(qint64(sqlite3_value_int64(v)));
        else if (kind == SQLITE_FLOAT) in = QVariant(sqlite3_value_double(v));
        else in = QVariant(textOf(v).trimmed());
        bool ok = false;
        // coerceValue decides the range and format; a refusal reports the input as text.
        const QVariant out = coerceValue(in, t, &ok);
        if (!ok) return bad(in.toString());
        return out;
    }
    bool ok = false;
    const QVariant out = coerceValue(QVariant(textOf(v)), t, &ok);
    if (!ok) return bad(textOf(v));
    return out;
}

// Converts a result value for reading, typed by the field it was matched to. Unlike valueForField
// it never fails: a value of another kind falls through to the storage class SQLite holds.
QVariant resultValue(sqlite3_value* v, const FieldDef& def)
{
    const int kind = sqlite3_value_type(v);
    if (kind == SQLITE_NULL) return QVariant();
    const TFieldType t = def.type;
    switch (t) {
    case ftBoolean: return sqlite3_value_int64(v) != 0;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
        if (kind == SQLITE_INTEGER) {
            const qint64 x = sqlite3_value_int64(v);
            // Integers inside int's range come back as int, wider ones as qint64. For example,
            // 3000000000 stays 64-bit.
            if (x >= INT_MIN && x <= INT_MAX) return int(x);
            return x;
        }
        break;
    case ftLargeint:
        if (kind == SQLITE_INTEGER) return qint64(sqlite3_value_int64(v));
        break;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        // An integer result in a float field comes back as double: a SUM that yields 3 reads as
        // 3.0.
        if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) return sqlite3_value_double(v);
        break;
    case ftDate: case ftDateTime: case ftTimeStamp: {
        const QDateTime dt = parseSqlDateTime(textOf(v));
        // Date text that does not parse breaks to the switch below and returns as text.
        if (dt.isValid()) return t == ftDate ? QVariant(dt.date()) : QVariant(dt);
        break;
    }
    case ftTime: {
        // Only zero-padded HH:mm:ss is accepted, the form isoTime writes.
        const QTime tm = QTime::fromString(textOf(v), QStringLiteral("HH:mm:ss"));
        if (tm.isValid()) return tm;
        break;
    }
    default:
        if (isBinaryType(t)) return QByteArray(reinterpret_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        // A blob in a field that is neither text nor binary comes back as bytes; every other value
        // comes back as text.
        if (kind == SQLITE_BLOB && !isStringType(t) && !isMemoType(t))
            return QByteArray(reinterpret_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        return textOf(v);
    }
    // A value of another kind than the field's (an expression mixing types): as SQLite has it.
    switch (kind) {
    case SQLITE_INTEGER: return qint64(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_BLOB: return QByteArray(reinterpret_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: return textOf(v);
    }
}

namespace {

// ISO text compares as bytes; 'mm/dd/yyyy' literals are turned into ISO first.
bool looksIso(const char* s, int n)
{
    // n >= 10 is checked before s[4] and s[7] are read, so short strings never count as ISO.
    return n >= 10 && s[4] == '-' && s[7] == '-';
}

// QBDATE: a side that is not ISO and holds a slash is first rewritten by normalizedDateText. Both
// sides are then compared as bytes. Slash text that does not parse stays as written and compares
// raw.
int compareDates(void*, int n1, const void* p1, int n2, const void* p2)
{
    const char* a = static_cast<const char*>(p1);
    const char* b = static_cast<const char*>(p2);
    // These buffers keep converted text alive while a and b point into it.
    QByteArray ab, bb;
    if (!looksIso(a, n1) && std::memchr(a, '/', size_t(n1))) {
        ab = normalizedDateText(QString::fromUtf8(a, n1)).toUtf8();
        a = ab.constData();
        n1 = int(ab.size());
    }
    if (!looksIso(b, n2) && std::memchr(b, '/', size_t(n2))) {
        bb = normalizedDateText(QString::fromUtf8(b, n2)).toUtf8();
        b = bb.constData();
        n2 = int(bb.size());
    }
    const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
    // On an equal common prefix the shorter side sorts first, so a date comes before a date-time
    // of the same day.
    return c != 0 ? c : n1 - n2;
}

} // namespace

void registerDateCollation(sqlite3* db)
{
    sqlite3_create_collation(db, "QBDATE", SQLITE_UTF8, nullptr, compareDates);
}

namespace {

int compareTexts(void*, int n1, const void* p1, int n2, const void* p2)
{
    // ES compares the raw UTF-8 bytes through compareSpanish.
    return compareSpanish(static_cast<const char*>(p1), n1, static_cast<const char*>(p2), n2);
}

// like(pattern, text [, escape]) as SQLite calls it for `text LIKE pattern [ESCAPE e]`.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Any NULL argument makes the result NULL.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    char32_t escape = 0;
    if (argc == 3) {
        const QString e = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[2])), sqlite3_value_bytes(argv[2]));
        const QList<uint> cps = e.toUcs4();
        // The escape must be exactly one code point. UCS-4 counting means a character outside the
        // BMP still counts as one.
        if (cps.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE debe ser un solo carácter", -1);
            return;
        }
        escape = cps.first();
    }
    const char* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int np = sqlite3_value_bytes(argv[0]);
    // Passing -1 reads the connection's current LIKE pattern limit without changing it; SqlSession
    // sets it to 50000 bytes.
    if (np > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "el patrón de LIKE es demasiado largo", -1);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int nt = sqlite3_value_bytes(argv[1]);
    // SQLite passes the pattern first and the text second.
    sqlite3_result_int(ctx, likeSpanish(pattern, np, text, nt, escape) ? 1 : 0);
}

} // namespace

void registerTextCollation(sqlite3* db)
{
    // Registering like with 2 and 3 arguments replaces SQLite's built-in LIKE and LIKE ... ESCAPE
    // on this connection, so matching follows likeSpanish.
    sqlite3_create_collation(db, "ES", SQLITE_UTF8, nullptr, compareTexts);
    for (int args : {2, 3})
        sqlite3_create_function(db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr, nullptr);
}

} // namespace qb::sql
