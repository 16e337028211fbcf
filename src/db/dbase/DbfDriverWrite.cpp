// Writing dBASE tables: value conversion into field bytes, record updates, appends,
// deletion marks, emptying and creating tables. Every value is converted and checked
// before the first byte is written; an append writes the record and its end marker
// first and the header count last, so an interrupted append loses at most that record.
#include "db/dbase/DbfDriver.h"

#include <algorithm>
#include <charconv>

#include "db/CodePage.h"
#include "db/EDBEngineError.h"
#include "db/FileReplace.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <cmath>
#include <cstring>
#include <ctime>

namespace qb {

namespace {

constexpr qint64 kJulian0001 = 1721426;
constexpr qint64 kMsPerDay = 86400000;

// Each helper writes the low 32 or 64 bits of v one byte at a time. The Le forms put the least
// significant byte first and the Be forms put the most significant byte first. For example,
// putLe32(p, 0x01020304) writes 04 03 02 01, while putBe32 writes 01 02 03 04.
void putLe32(char* p, quint32 v) { for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF); }
void putLe64(char* p, quint64 v) { for (int i = 0; i < 8; ++i) p[i] = char((v >> (8 * i)) & 0xFF); }
void putBe32(char* p, quint32 v) { for (int i = 0; i < 4; ++i) p[3 - i] = char((v >> (8 * i)) & 0xFF); }
void putBe64(char* p, quint64 v) { for (int i = 0; i < 8; ++i) p[7 - i] = char((v >> (8 * i)) & 0xFF); }

quint64 flipDouble(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
}

// Invalid values, null values and strings that are empty after trimming all count as empty. So "
// " is stored as a blank field instead of being rejected, while 0 and false are real values.
bool isNullValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().isEmpty();
    return false;
}

// Bool is included, so true counts as 1 in number fields. Double and Float are not included, so
// they take the floating-point paths of the encoders.
bool isIntegerVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Tries the date formats in order, and the first valid parse wins. Slash dates are read day first.
// An ISO date-time text is accepted and its time is dropped. Numbers and any other type fail with
// *ok false and an invalid date.
QDate parseDate(const QVariant& v, bool* ok)
{
    *ok = true;
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString s = v.toString().trimmed();
        for (const char* fmt : {"yyyy-MM-dd", "yyyyMMdd", "dd/MM/yyyy"}) {
            const QDate d = QDate::fromString(s, QLatin1String(fmt));
            if (d.isValid())
                return d;
        }
        const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (dt.isValid())
            return dt.date();
    }
    *ok = false;
    return {};
}

// A QDate becomes midnight UTC, and a QDateTime passes with its own time spec. Only QString text
// is parsed here, unlike parseDate, which also takes QByteArray.
QDateTime parseDateTime(const QVariant& v, bool* ok)
{
    *ok = true;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        for (const char* fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd"}) {
            // Parsed text is relabelled as UTC with its fields unchanged, so the stored value is
            // the wall-clock time as written, with no shift from the local zone. The last format,
            // date only, gives midnight.
            QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
            if (dt.isValid()) {
                dt.setTimeSpec(Qt::UTC);
                return dt;
            }
        }
    }
    *ok = false;
    return {};
}

// Keeps error messages readable. Text over 40 characters is cut to its first 37 plus "...", which
// is 40 in total.
QString shortText(const QVariant& v)
{
    QString s = v.toString();
    if (s.size() > 40)
        s = s.left(37) + QStringLiteral("...");
    return s;
}

// Stored (.DBF) name for a caller's field name: ASCII letters, digits and '_', upper case,
// starting with a letter, at most 10 characters.
QByteArray storableName(const QString& name)
{
    QByteArray out;
    for (QChar ch : name) {
        const char16_t u = ch.unicode();
        if ((u >= 'a' && u <= 'z'))
            out.append(char(u - 'a' + 'A'));
        else if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_')
            out.append(char(u));
        else
            out.append('_');
    }
    // A name that ends up empty, or that starts with a digit or '_', gets an 'F' in front. For
    // example, "2nd" becomes "F2ND" and an empty name becomes "F". Any character outside ASCII
    // letters, digits and '_', such as 'ñ', becomes '_'.
    if (out.isEmpty() || !(out[0] >= 'A' && out[0] <= 'Z'))
        out.prepend('F');
    // The cut to ten characters comes after the prefix, so "1234567890" becomes "F123456789".
    return out.left(10);
}

// The type letter, byte width and decimals that create writes into one field descriptor.
struct NewColumn {
    char type;
    int length;
    int decimals;
};

// A size of 0 or less means the default width for the type. Numeric widths are capped at 20, and
// decimals are clamped to width minus 2, which leaves room for a digit and the point. For example,
// ftFloat with size 8 and decimals 9 gets 6. The 'C' widths 8 and 19 for times and date-times
// match the "HH:mm:ss" and "yyyy-MM-dd HH:mm:ss" texts that encodeText produces.
NewColumn columnFor(const FieldDef& f, const QString& path)
{
    const int size = f.size;
    switch (f.type) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid:
        // Text longer than 254 becomes a memo field. Without a size, text gets the full 254 bytes.
        if (size > 254)
            return {'M', 10, 0};
        return {'C', size > 0 ? size : 254, 0};
    case ftSmallint: return {'N', size > 0 ? std::min(size, 20) : 6, 0};
    case ftWord: return {'N', size > 0 ? std::min(size, 20) : 6, 0};
    case ftInteger: case ftAutoInc: return {'N', size > 0 ? std::min(size, 20) : 11, 0};
    case ftLargeint: return {'N', size > 0 ? std::min(size, 20) : 20, 0};
    case ftFloat:
        if (size > 0)
            return {'N', std::min(size, 20), std::clamp(f.decimals, 0, std::max(0, std::min(size, 20) - 2))};
        // A float without a size gets width 20, with 6 decimals when none are given and at most
        // 15.
        return {'N', 20, f.decimals > 0 ? std::min(f.decimals, 15) : 6};
    case ftCurrency: return {'N', 20, 4};
    case ftBCD: case ftFMTBcd: {
        const int w = size > 0 ? std::min(size, 20) : 20;
        return {'N', w, std::clamp(f.decimals, 0, std::max(0, w - 2))};
    }
    case ftDate: return {'D', 8, 0};
    case ftTime: return {'C', 8, 0};
    case ftDateTime: case ftTimeStamp: return {'C', 19, 0};
    case ftBoolean: return {'L', 1, 0};
    case ftMemo: case ftFmtMemo: case ftOraClob: return {'M', 10, 0};
    case ftParadoxOle: case ftDBaseOle: return {'G', 10, 0};
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: case ftTypedBinary: case ftOraBlob:
        return {'B', 10, 0};
    default:
        // Unsupported types abort the whole create before any file is touched, and the message
        // names the field and its type.
        throw EDBEngineError(QStringLiteral("No se puede crear la tabla %1: el campo %2 es de un tipo que dBASE no admite (%3)")
                                 .arg(path, f.name, fieldTypeName(f.type)));
    }
}

// Today's date as the header stores it. Asking the clock for the local date reads the time
// zone each time, so the answer is kept until the next local midnight.
void headerDate(char* p)
{
    // The cache is per thread and starts at 0/0. The first call therefore always computes, because
    // now >= validUntil. A clock set back before validFrom also forces a recompute.
    thread_local qint64 validFrom = 0, validUntil = 0;
    thread_local char bytes[3] = {};
    const qint64 now = qint64(std::time(nullptr));
    if (now < validFrom || now >= validUntil) {
        const QDate today = QDate::currentDate();
        // The year is stored as its offset from 1900, clamped to one byte, so 0 to 255.
        bytes[0] = char(std::clamp(today.year() - 1900, 0, 255));
        bytes[1] = char(today.month());
        bytes[2] = char(today.day());
        validFrom = now;
        validUntil = today.addDays(1).startOfDay().toSecsSinceEpoch(); // valid where midnight is skipped
    }
    std::memcpy(p, bytes, 3);
}


// The encoders of encodeField, one per storage kind: each fills the field's `len` bytes at
// `dst` and returns an empty text, or returns why the value does not fit (the caller names
// the field). `null` says the value is empty.
using Storage = DbfDriver::Storage;

QString unencodable(const CodePage& page)
{
    // The message names the code page's number.
    return QStringLiteral("el texto tiene caracteres que la página de códigos %1 no puede representar").arg(page.number());
}

// Left-aligned, padded with blanks; dates, times and numbers in their ISO or shortest form.
QString encodeText(char* dst, int len, const QVariant& v, bool null, const CodePage& page)
{
    // Fast path: a QString is encoded straight into the record. A negative result falls through to
    // the general path below, which encodes again and reports whether the text was unrepresentable
    // or too long.
    if (!null && v.typeId() == QMetaType::QString) {
        // Text that fits goes into the field as it is encoded.
        QStringView s(*static_cast<const QString*>(v.constData()));
        // Only trailing blanks are dropped, so "ABC   " fits a 3-byte field; leading blanks count.
        while (!s.isEmpty() && s.back() == QLatin1Char(' '))
            s.chop(1);
        const qsizetype n = page.encodeInto(s, dst, len);
        if (n >= 0) {
            std::memset(dst + n, ' ', size_t(len - n));
            return {};
        }
    }
    QByteArray bytes;
    // An empty value writes zero bytes, so the whole field becomes blanks.
    if (null) {
        bytes.clear();
    } else if (v.typeId() == QMetaType::QByteArray) {
        bytes = v.toByteArray();
    } else {
        QString s;
        switch (v.typeId()) {
        case QMetaType::QDate: s = v.toDate().toString(QStringLiteral("yyyy-MM-dd")); break;
        case QMetaType::QTime: s = v.toTime().toString(QStringLiteral("HH:mm:ss")); break;
        case QMetaType::QDateTime: s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); break;
        case QMetaType::Bool: s = v.toBool() ? QStringLiteral("T") : QStringLiteral("F"); break;
        // Doubles use up to 15 significant digits, so 0.1 is stored as "0.1" and 1e20 as "1e+20".
        case QMetaType::Double: case QMetaType::Float: s = QString::number(v.toDouble(), 'g', 15); break;
        default: s = v.toString(); break;
        }
        while (!s.isEmpty() && s.back() == QLatin1Char(' '))
            s.chop(1);
        bool lossless = true;
        bytes = page.encode(s, &lossless);
        if (!lossless)
            return unencodable(page);
    }
    // The limit is in encoded bytes, so in a multi-byte code page a text of len characters can
    // overflow.
    if (bytes.size() > len)
        return QStringLiteral("el texto ocupa %1 bytes y el campo admite %2").arg(bytes.size()).arg(len);
    std::memcpy(dst, bytes.constData(), size_t(bytes.size()));
    std::memset(dst + bytes.size(), ' ', size_t(len - bytes.size()));
    return {};
}

// Right-aligned decimal text with exactly `decimals` digits after the point; no "-0".
QString encodeNumber(char* dst, int len, int decimals, const QVariant& v, bool null)
{
    // An empty number is all blanks.
    if (null) {
        std::memset(dst, ' ', size_t(len));
        return {};
    }
    // buf has room for the integer path: up to 24 characters of digits, one point and fewer than
    // 300 zeros stays under 400.
    char buf[400];
    const char* text = buf;
    qsizetype size = 0;
    QByteArray wide; // a number whose text does not fit in buf
    bool intDone = false;
    // Integers, and integer text when the field has no decimals, skip floating point, so large
    // 64-bit values keep every digit. An integer 7 in a field with 2 decimals becomes "7.00". Text
    // such as "1.6" fails toLongLong here and is rounded on the double path to "2".
    if (isIntegerVariant(v) || (v.typeId() == QMetaType::QString && decimals == 0)) {
        bool ok = false;
        const qlonglong i = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok)
                                                            : v.toLongLong(&ok);
        if (ok && decimals < 300) {
            size = std::to_chars(buf, buf + 24, i).ptr - buf;
            if (decimals > 0) {
                buf[size++] = '.';
                std::memset(buf + size, '0', size_t(decimals));
                size += decimals;
            }
            intDone = true;
        }
    }
    if (!intDone) {
        bool ok = false;
        double d = 0;
        // Text is parsed in the C locale, so '.' is the decimal point whatever the system locale
        // is.
        if (v.typeId() == QMetaType::QString)
            d = QLocale::c().toDouble(v.toString().trimmed(), &ok);
        else if (v.canConvert<double>() && v.typeId() != QMetaType::QDate && v.typeId() != QMetaType::QDateTime &&
                 v.typeId() != QMetaType::QByteArray)
            d = v.toDouble(&ok);
        if (!ok)
            return QStringLiteral("no es un número");
        if (!std::isfinite(d))
            return QStringLiteral("no es un número finito");
        // The fixed format with exactly `decimals` digits rounds. For example, 3.14159 with 2
        // decimals becomes "3.14".
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
        if (r.ec == std::errc()) {
            size = r.ptr - buf;
        } else {
            // A magnitude too long for buf is formatted into a heap buffer instead. The width
            // check below still applies.
            wide = QByteArray::number(d, 'f', decimals);
            text = wide.constData();
            size = wide.size();
        }
        // Rounding can leave a negative zero such as "-0.00" (from -0.001). Its sign is removed so
        // it stores as "0.00".
        if (size > 1 && text[0] == '-' && std::all_of(text + 1, text + size, [](char c) { return c == '0' || c == '.'; })) {
            ++text;
            --size;
        }
    }
    // Nothing is truncated: the sign and the point count toward the width, and a number wider than
    // the field is an error.
    if (size > len)
        return QStringLiteral("el número no cabe en %1 posiciones").arg(len);
    // Right-aligned: blanks on the left, digits at the end of the field.
    std::memset(dst, ' ', size_t(len - size));
    std::memcpy(dst + len - size, text, size_t(size));
    return {};
}

// YYYYMMDD; blanks when empty.
QString encodeDate(char* dst, int len, const QVariant& v, bool null)
{
    // The field is blanked first, so an empty value or an error leaves blanks.
    std::memset(dst, ' ', size_t(len));
    if (null)
        return {};
    bool ok = false;
    const QDate d = parseDate(v, &ok);
    // The year range 1 to 9999 keeps the year to four digits.
    if (!ok || !d.isValid() || d.year() < 1 || d.year() > 9999)
        return QStringLiteral("no es una fecha");
    char t[8];
    int y = d.year(), m = d.month(), day = d.day();
    // The digits are built by hand, with the year zero-padded, so year 987 is written "0987".
    for (int i = 3; i >= 0; --i) { t[i] = char('0' + y % 10); y /= 10; }
    t[4] = char('0' + m / 10); t[5] = char('0' + m % 10);
    t[6] = char('0' + day / 10); t[7] = char('0' + day % 10);
    // A field shorter than 8 bytes gets only the first len characters.
    std::memcpy(dst, t, size_t(std::min(len, 8)));
    return {};
}

// 'T', 'F' or a blank (empty).
QString encodeLogical(char* dst, int len, const QVariant& v, bool null)
{
    char out = ' ';
    if (!null) {
        // Text is matched after trimming and upper-casing. Spanish forms ("S", "SI", "SÍ", "NO")
        // are accepted alongside T/F, Y/N, 1/0, TRUE/FALSE and .T./.F. Any other text is an error,
        // not a blank.
        if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
            const QString s = v.toString().trimmed().toUpper();
            if (s == QLatin1String("T") || s == QLatin1String("Y") || s == QLatin1String("S") ||
                s == QLatin1String("1") || s == QLatin1String("TRUE") || s == QLatin1String(".T.") ||
                s == QStringLiteral("SÍ") || s == QLatin1String("SI"))
                out = 'T';
            else if (s == QLatin1String("F") || s == QLatin1String("N") || s == QLatin1String("0") ||
                     s == QLatin1String("FALSE") || s == QLatin1String(".F.") || s == QLatin1String("NO"))
                out = 'F';
            else
                return QStringLiteral("no es un valor lógico");
        } else if (v.typeId() == QMetaType::Bool || isIntegerVariant(v) || v.typeId() == QMetaType::Double) {
            // Numbers are true when they are non-zero.
            out = v.toBool() ? 'T' : 'F';
        } else {
            return QStringLiteral("no es un valor lógico");
        }
    }
    std::memset(dst, ' ', size_t(len));
    // Only the first byte carries the value, and the rest stays blank.
    dst[0] = out;
    return {};
}

// The block number is left empty here; a memo to store is added to `memos` and written with
// the record (writeMemos).
QString encodeMemoField(char* dst, int len, int field, bool isText, const QVariant& v, bool null,
                        const CodePage& page, QVector<DbfDriver::PendingMemo>& memos)
{
    // A 4-byte field holds a binary block number and starts as zero; wider fields hold decimal
    // text and start as blanks. writeMemos fills in the real number later.
    if (len == 4)
        std::memset(dst, 0, 4);
    else
        std::memset(dst, ' ', size_t(len));
    // A string that is empty or only blanks is already empty through isNullValue. An empty byte
    // array is also treated as empty here, so no memo block is written for it.
    const bool empty = null || (v.typeId() == QMetaType::QByteArray && v.toByteArray().isEmpty());
    if (empty)
        return {};
    DbfDriver::PendingMemo m;
    m.field = field;
    m.isText = isText;
    // Byte arrays are stored unchanged. Anything else is stored as its full, untrimmed text in the
    // table's code page.
    if (v.typeId() == QMetaType::QByteArray) {
        m.data = v.toByteArray();
    } else {
        bool lossless = true;
        m.data = page.encode(v.toString(), &lossless);
        if (!lossless)
            return unencodable(page);
    }
    memos.append(m);
    return {};
}

// Little-endian (FoxPro 'I') or big-endian with the sign bit flipped (dBASE 7 'I').
QString encodeInt32(char* dst, Storage storage, const QVariant& v, bool null)
{
    if (null) {
        std::memset(dst, 0, 4);
        return {};
    }
    bool ok = false;
    qlonglong i = 0;
    // Text must be an integer, so "1.5" fails. Doubles are rounded half away from zero, so 2.5
    // becomes 3. Their magnitude is bounded before llround, and the range check below then rejects
    // values outside 32 bits.
    if (v.typeId() == QMetaType::QString) {
        i = v.toString().trimmed().toLongLong(&ok);
    } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        ok = std::isfinite(d) && std::fabs(d) < 4e9;
        i = ok ? qlonglong(std::llround(d)) : 0;
    } else if (isIntegerVariant(v)) {
        i = v.toLongLong(&ok);
    }
    if (!ok)
        return QStringLiteral("no es un número entero");
    if (i < INT_MIN || i > INT_MAX)
        return QStringLiteral("fuera del rango de un entero de 32 bits");
    // The big-endian form flips the sign bit: 0 is stored as 0x80000000 and -1 as 0x7FFFFFFF, so
    // stored bytes order like the numbers.
    if (storage == Storage::Int32LE)
        putLe32(dst, quint32(qint32(i)));
    else
        putBe32(dst, quint32(qint32(i)) ^ 0x80000000u);
    return {};
}

// Currency (ten-thousandths in 64 bits), a little-endian double, or dBASE 7's flipped double.
QString encodeReal(char* dst, Storage storage, const QVariant& v, bool null)
{
    if (null) {
        std::memset(dst, 0, 8);
        return {};
    }
    bool ok = false;
    // Text is parsed in the C locale, and integers (including Bool) and floating-point values
    // convert. Any other type yields ok false.
    const double d = v.typeId() == QMetaType::QString ? QLocale::c().toDouble(v.toString().trimmed(), &ok)
                     : (isIntegerVariant(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                         ? v.toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(d))
        return QStringLiteral("no es un número");
    if (storage == Storage::Currency) {
        // Currency is stored in ten-thousandths. The 9.2e14 limit keeps d * 10000 under the qint64
        // maximum, about 9.22e18. For example, 12.34 is stored as 123400, little-endian.
        if (std::fabs(d) > 9.2e14)
            return QStringLiteral("fuera del rango de un importe");
        putLe64(dst, quint64(qint64(std::llround(d * 10000.0))));
    } else if (storage == Storage::DoubleLE) {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        putLe64(dst, bits);
    } else {
        putBe64(dst, flipDouble(d));
    }
    return {};
}

// FoxPro's Julian day and milliseconds, or dBASE 7's milliseconds since year 1 as a flipped double.
QString encodeDateTime(char* dst, Storage storage, const QVariant& v, bool null)
{
    if (null) {
        std::memset(dst, 0, 8);
        return {};
    }
    bool ok = false;
    const QDateTime dt = parseDateTime(v, &ok);
    if (!ok || !dt.isValid() || dt.date().year() < 1 || dt.date().year() > 9999)
        return QStringLiteral("no es una fecha y hora");
    // The date and time are taken as held by dt, with no time zone conversion. The Julian form
    // stores the Julian day and then the milliseconds since midnight, 4 bytes each; noon gives
    // 43200000.
    const qint64 jd = dt.date().toJulianDay();
    const qint64 ms = dt.time().msecsSinceStartOfDay();
    if (storage == Storage::JulianDateTime) {
        putLe32(dst, quint32(qint32(jd)));
        putLe32(dst + 4, quint32(qint32(ms)));
    } else {
        // The other form counts days from kJulian0001, plus one, times milliseconds per day, plus
        // the time of day. So kJulian0001 at midnight gives 86400000, stored as a flipped double
        // in big-endian order.
        putBe64(dst, flipDouble(double((jd - kJulian0001 + 1) * kMsPerDay + ms)));
    }
    return {};
}

} // namespace

// Every write failure becomes an EDBEngineError that names the table's path.
void DbfDriver::throwWrite(const QString& problem) const
{
    throw EDBEngineError(QStringLiteral("No se puede escribir en la tabla %1: %2").arg(m_path, problem));
}

// The checks run in order and the first reason found wins; a reason stored on the driver comes
// before all the others. *reason is set even on success, where it is empty.
bool DbfDriver::isWritable(QString* reason) const
{
    QString why = m_notWritableReason;
    if (why.isEmpty() && !m_file.isOpen())
        why = QStringLiteral("no hay ninguna tabla abierta");
    // Tables that have a null-flags column are read-only.
    if (why.isEmpty() && m_nullFlagsOffset >= 0)
        why = QStringLiteral("las tablas Visual FoxPro con campos nulos o de longitud variable (_NullFlags) sólo se pueden leer");
    if (why.isEmpty()) {
        for (int i = 0; i < m_columns.size(); ++i) {
            const Column& c = m_columns[i];
            if (c.storage == Storage::Unknown || c.storage == Storage::VarText || c.storage == Storage::VarBinary ||
                c.type == '+') {
                why = QStringLiteral("el campo %1 es de un tipo que no se puede escribir ('%2')")
                          .arg(m_fieldDefs[i].name, QString(QLatin1Char(c.type)));
                break;
            }
        }
    }
    if (reason)
        *reason = why;
    return why.isEmpty();
}

void DbfDriver::requireWritable() const
{
    QString why;
    if (!isWritable(&why))
        throwWrite(why);
}

// The starting image for an append. Every byte is a blank, so the flag byte means "not deleted".
// Binary fields and 4-byte memo pointers are zeroed, and text memo pointers stay blank.
QByteArray DbfDriver::blankRecord() const
{
    QByteArray rec(m_recordLength, ' ');
    for (const Column& c : m_columns) {
        switch (c.storage) {
        case Storage::Int32LE: case Storage::Int32BE: case Storage::Currency: case Storage::DoubleLE:
        case Storage::DoubleBE: case Storage::JulianDateTime: case Storage::BdeTimestamp:
            std::memset(rec.data() + c.offset, 0, size_t(c.length));
            break;
        case Storage::Memo:
            if (c.length == 4)
                std::memset(rec.data() + c.offset, 0, 4);
            break;
        default:
            break;
        }
    }
    return rec;
}

void DbfDriver::encodeRecord(QByteArray& rec, const RecordValues& values, const uchar* current,
                             QVector<PendingMemo>& memos, const std::vector<bool>* changed) const
{
    // Values beyond the column count are ignored. Columns beyond the values keep what rec already
    // holds: blanks on append, current bytes on update.
    const int n = int(std::min<qsizetype>(values.size(), m_columns.size()));
    for (int i = 0; i < n; ++i) {
        // With a mask, only marked fields are encoded. An index past the end of the mask counts as
        // unchanged.
        if (changed && (size_t(i) >= changed->size() || !(*changed)[size_t(i)]))
            continue;
        if (current && m_columns[i].storage == Storage::Memo) {
            // Rewriting an unchanged memo would only grow the memo file.
            const QVariant old = decode(current, i);
            // An equal value, or empty on both sides, keeps the old block number.
            if (old == values[i] || (isNullValue(old) && isNullValue(values[i])))
                continue;
        }
        // A bad value throws here, before writeMemos or any file write.
        encodeField(rec.data() + m_columns[i].offset, i, values[i], memos);
    }
}

void DbfDriver::encodeField(char* dst, int field, const QVariant& v, QVector<PendingMemo>& memos) const
{
    const Column& c = m_columns[field];
    const bool null = isNullValue(v);
    const int len = c.length;
    // A column of length zero has no bytes to fill.
    if (len == 0)
        return;
    QString why;
    switch (c.storage) {
    case Storage::Text: why = encodeText(dst, len, v, null, *m_codePage); break;
    case Storage::Number: why = encodeNumber(dst, len, c.decimals, v, null); break;
    case Storage::Date: why = encodeDate(dst, len, v, null); break;
    case Storage::Logical: why = encodeLogical(dst, len, v, null); break;
    case Storage::Memo: why = encodeMemoField(dst, len, field, !c.binaryMemo, v, null, *m_codePage, memos); break;
    case Storage::Int32LE: case Storage::Int32BE: why = encodeInt32(dst, c.storage, v, null); break;
    case Storage::Currency: case Storage::DoubleLE: case Storage::DoubleBE: why = encodeReal(dst, c.storage, v, null); break;
    case Storage::JulianDateTime: case Storage::BdeTimestamp: why = encodeDateTime(dst, c.storage, v, null); break;
    case Storage::VarText: case Storage::VarBinary: case Storage::Unknown:
        // These storages have no encoder and always throw.
        throwWrite(QStringLiteral("el campo %1 no se puede escribir").arg(m_fieldDefs[field].name));
    }
    if (why.isEmpty())
        return;
    // The label shows the type and, for numbers and text, the width, for example "NOMBRE (C 30)"
    // or "PRECIO (N 10,2)".
    const QString fieldLabel = QStringLiteral("%1 (%2%3)").arg(m_fieldDefs[field].name, QString(QLatin1Char(c.type)),
        c.storage == Storage::Number ? QStringLiteral(" %1,%2").arg(c.length).arg(c.decimals)
        : c.storage == Storage::Text ? QStringLiteral(" %1").arg(c.length) : QString());
    throwWrite(QStringLiteral("el valor \"%1\" no es válido para el campo %2: %3").arg(shortText(v), fieldLabel, why));
}

// This runs only after every field has encoded without error, and the memo blocks are appended
// before the record itself is written.
void DbfDriver::writeMemos(QByteArray& rec, QVector<PendingMemo>& memos)
{
    for (const PendingMemo& m : std::as_const(memos)) {
        if (!m_memo.isOpen() || !m_memo.isWritable())
            throwWrite(QStringLiteral("el archivo memo %1 no está disponible para escritura").arg(m_memoPath));
        QString err;
        const quint32 block = m_memo.append(m.data, m.isText, &err);
        // A block number of 0 from the memo file means the append failed, and err gives the cause.
        if (block == 0)
            throwWrite(QStringLiteral("error al escribir el archivo memo %1: %2").arg(m_memoPath, err));
        const Column& c = m_columns[m.field];
        char* dst = rec.data() + c.offset;
        // A 4-byte pointer is stored as binary little-endian. A wider one is stored as
        // right-aligned decimal, so block 37 in a 10-byte field becomes eight blanks and then
        // "37".
        if (c.length == 4) {
            putLe32(dst, block);
        } else {
            const QByteArray num = QByteArray::number(block);
            if (num.size() > c.length)
                throwWrite(QStringLiteral("el archivo memo %1 es demasiado grande para el campo %2")
                               .arg(m_memoPath, m_fieldDefs[m.field].name));
            std::memset(dst, ' ', size_t(c.length - num.size()));
            std::memcpy(dst + c.length - num.size(), num.constData(), size_t(num.size()));
        }
    }
}

void DbfDriver::writeHeaderCount(qint64 count)
{
    char h[7];
    headerDate(h);
    // A change that keeps the count writes only the date: nothing when the header has it
    // already (every change after the first of the day), instead of once per record.
    if (count < 0 && m_file.size() > 3 && std::memcmp(m_file.data() + 1, h, 3) == 0)
        return;
    // The count bytes are always filled, but when count is negative only the 3 date bytes are
    // written.
    putLe32(h + 3, quint32(count));
    QString err;
    if (!m_file.write(1, h, count >= 0 ? 7 : 3, &err))
        throwWrite(err);
}

qint64 DbfDriver::appendRecord(const RecordValues& values)
{
    // Each value is converted before anything is written, so a bad value changes no file. Memo
    // blocks come next, then the record, and the header count last.
    requireWritable();
    QByteArray rec = blankRecord();
    QVector<PendingMemo> memos;
    encodeRecord(rec, values, nullptr, memos);
    writeMemos(rec, memos);
    // In bulk mode the index continues after records that are buffered but not yet written, so it
    // is the record's final position.
    const qint64 index = m_count + m_bulkPending;
    // The limit keeps the index within the header's 32-bit record count.
    if (index >= 0xFFFFFFFFLL)
        throwWrite(QStringLiteral("la tabla está llena"));
    if (m_bulk) {
        // Buffered records reach the file when the buffer reaches 8 MiB, in flushBulk, or when
        // bulk mode is turned off.
        m_bulkBuffer.append(rec.constData(), size_t(rec.size()));
        ++m_bulkPending;
        if (m_bulkBuffer.size() >= size_t(8 << 20))
            flushBulk();
        return index;
    }
    // The end marker goes after the record. The next append starts at the marker's offset and
    // overwrites it. For example, with header 97 and record length 50, index 3 is written at
    // offset 247.
    rec.append('\x1A');
    QString err;
    if (!m_file.write(m_headerLength + index * m_recordLength, rec.constData(), rec.size(), &err))
        throwWrite(err);
    writeHeaderCount(index + 1);
    m_count = index + 1;
    m_headerRecordCount = m_count;
    return index;
}

void DbfDriver::setBulkMode(bool on)
{
    // Reserving 9 MiB, above the 8 MiB flush threshold, means the buffer does not reallocate
    // before it is flushed.
    if (on)
        m_bulkBuffer.reserve(9 << 20);
    if (!on) {
        flushBulk();
        // Swapping with an empty string frees the buffer's memory, which clear() alone would keep.
        std::string().swap(m_bulkBuffer);
    }
    TableDriver::setBulkMode(on);
}

void DbfDriver::flushBulk()
{
    if (m_bulkPending == 0)
        return;
    // All pending records and one end marker are written in a single call, right after the last
    // counted record.
    m_bulkBuffer.push_back('\x1A');
    QString err;
    const bool ok = m_file.write(m_headerLength + m_count * m_recordLength, m_bulkBuffer.data(),
                                 qint64(m_bulkBuffer.size()), &err);
    // The buffer and pending count are reset before the result is checked. A failed write
    // therefore drops the buffered records and leaves m_count as it was.
    const qint64 pending = m_bulkPending;
    m_bulkBuffer.clear();
    m_bulkPending = 0;
    if (!ok)
        throwWrite(err);
    // As with a single append, the header count is raised only after the records are on disk.
    writeHeaderCount(m_count + pending);
    m_count += pending;
    m_headerRecordCount = m_count;
}

void DbfDriver::updateRecord(qint64 phys, const RecordValues& values)
{
    updateFields(phys, values, {});
}

void DbfDriver::updateFields(qint64 phys, const RecordValues& values, const std::vector<bool>& changed)
{
    requireWritable();
    // record returns the current bytes, or null when phys is out of range. The message shows phys
    // as a 1-based number.
    const uchar* current = record(phys);
    if (!current)
        throwWrite(QStringLiteral("el registro %1 no existe").arg(phys + 1));
    // Working on a copy of the current bytes keeps the deletion flag and every field that is not
    // re-encoded.
    QByteArray rec(reinterpret_cast<const char*>(current), m_recordLength);
    QVector<PendingMemo> memos;
    // An empty mask means every value is encoded.
    encodeRecord(rec, values, current, memos, changed.empty() ? nullptr : &changed);
    writeMemos(rec, memos);
    QString err;
    if (!m_file.write(m_headerLength + phys * m_recordLength, rec.constData(), rec.size(), &err))
        throwWrite(err);
    // The count is unchanged, so only the date may be written.
    writeHeaderCount(-1);
}

void DbfDriver::setWriteObserver(const FileWriteObserver& observer)
{
    // Writes to both the table and its memo file reach the same observer.
    m_file.setWriteObserver(observer);
    m_memo.setWriteObserver(observer);
}

void DbfDriver::deleteRecord(qint64 phys)
{
    requireWritable();
    if (!record(phys))
        throwWrite(QStringLiteral("el registro %1 no existe").arg(phys + 1));
    QString err;
    // Deleting writes '*' into the flag byte only. The record stays in place and the count is
    // unchanged.
    if (!m_file.write(m_headerLength + phys * m_recordLength, "*", 1, &err))
        throwWrite(err);
    writeHeaderCount(-1);
}

void DbfDriver::emptyTable()
{
    requireWritable();
    // Keeps the current header, field descriptors included, and refreshes its date.
    QByteArray header(reinterpret_cast<const char*>(m_file.data()), qsizetype(m_headerLength));
    headerDate(header.data() + 1);
    // dBASE II headers are cleared at bytes 1 and 2, after the date has been written; the other
    // headers get a zero count at byte 4.
    if (m_dbase2) {
        header[1] = 0;
        header[2] = 0;
    } else {
        putLe32(header.data() + 4, 0);
    }
    // An end marker right after the header leaves a file with zero records.
    header.append('\x1A');

    const QString path = m_path;
    QString err;
    if (!replaceFileContents(path, header, &err))
        throwWrite(err);
    if (m_memo.isOpen()) {
        // The table is empty once its file is replaced: a memo file that cannot be reset as
        // well only keeps blocks no record points to any more.
        const QByteArray memoHeader = DbfMemoFile::emptyHeader(
            m_memo.kind(), m_memo.blockSize(), QFileInfo(path).completeBaseName().toUpper().toLatin1());
        // The result is not checked; the existing comment says why.
        replaceFileContents(m_memo.path(), memoHeader, &err);
    }
    // Reopening reloads the driver's state from the emptied files.
    open(path, false);
}

void DbfDriver::create(const QString& filePath, const QVector<FieldDef>& fields)
{
    // Any open table is closed first.
    close();
    m_path = resolvePathCaseInsensitive(filePath);
    auto failCreate = [&](const QString& why) {
        throw EDBEngineError(QStringLiteral("No se puede crear la tabla %1: %2").arg(m_path, why));
    };
    if (fields.isEmpty())
        failCreate(QStringLiteral("la tabla no tiene campos"));
    if (fields.size() > 1024)
        failCreate(QStringLiteral("demasiados campos (%1; el máximo es 1024)").arg(fields.size()));

    // Code page 1252 is used unless an override is set.
    const int cp = m_codePageOverride > 0 ? m_codePageOverride : 1252;
    const CodePage* page = CodePage::forNumber(cp);
    if (!page)
        failCreate(QStringLiteral("el código de página %1 no está disponible").arg(cp));
    // A language driver value of 0 means the header cannot name this code page, so a .cpg file is
    // written for it below.
    const unsigned char ldid = CodePage::toLanguageDriver(cp);

    QVector<NewColumn> cols;
    QVector<QByteArray> names;
    QSet<QByteArray> used;
    bool memo = false;
    // The record length starts at 1 for the deletion flag byte.
    int recordLength = 1;
    for (const FieldDef& f : fields) {
        const NewColumn c = columnFor(f, m_path);
        memo = memo || c.type == 'M' || c.type == 'B' || c.type == 'G';
        recordLength += c.length;
        QByteArray name = storableName(f.name);
        // Duplicate names get "_2", "_3" and so on, with the base cut to keep ten characters. For
        // example, a second "DESCRIPCION" (stored as "DESCRIPCIO") becomes "DESCRIPC_2".
        for (int n = 2; used.contains(name); ++n) {
            const QByteArray suffix = '_' + QByteArray::number(n);
            name = storableName(f.name).left(10 - suffix.size()) + suffix;
        }
        used.insert(name);
        names.append(name);
        cols.append(c);
    }
    // The record length must fit the header's 16-bit field.
    if (recordLength > 0xFFFF)
        failCreate(QStringLiteral("el registro ocupa %1 bytes (el máximo es 65535)").arg(recordLength));

    // The header is 32 bytes plus 32 per field plus one terminator, so three fields give 129.
    const int headerLength = 32 + 32 * int(cols.size()) + 1;
    QByteArray h(headerLength, '\0');
    // The first byte depends on whether any 'M', 'B' or 'G' column exists.
    h[0] = char(memo ? 0x8B : 0x03);
    headerDate(h.data() + 1);
    putLe32(h.data() + 4, 0);
    // The header and record lengths are stored as 16-bit little-endian values.
    h[8] = char(headerLength & 0xFF);
    h[9] = char(headerLength >> 8);
    h[10] = char(recordLength & 0xFF);
    h[11] = char(recordLength >> 8);
    h[29] = char(ldid);
    for (int i = 0; i < cols.size(); ++i) {
        char* fd = h.data() + 32 + 32 * i;
        // Names are at most 10 bytes, and the zero-filled header leaves the rest of the 11-byte
        // name area as zeros.
        std::memcpy(fd, names[i].constData(), size_t(names[i].size()));
        fd[11] = cols[i].type;
        // The widths from columnFor are at most 254, so each fits in one byte.
        fd[16] = char(cols[i].length);
        fd[17] = char(cols[i].decimals);
    }
    // The last header byte, 0x0D, ends the descriptor list, and the 0x1A end marker follows it.
    h[headerLength - 1] = 0x0D;
    h.append('\x1A');

    const QFileInfo fi(m_path);
    QString err;
    if (!replaceFileContents(m_path, h, &err))
        failCreate(err);
    // The memo file is created only when a memo-type column exists, with 512-byte blocks.
    if (memo) {
        const QString memoPath = resolveFileCaseInsensitive(fi.path(), fi.completeBaseName() + QStringLiteral(".DBT"));
        const QByteArray mh = DbfMemoFile::emptyHeader(DbfMemoFile::Kind::DbtIV, 512,
                                                       fi.completeBaseName().toUpper().toLatin1());
        if (!replaceFileContents(memoPath, mh, &err))
            failCreate(QStringLiteral("%1: %2").arg(memoPath, err));
    }
    const QString cpgPath = resolveFileCaseInsensitive(fi.path(), fi.completeBaseName() + QStringLiteral(".cpg"));
    if (ldid == 0) {
        // The .cpg holds "UTF-8" for code page 65001 and the page number otherwise.
        const QByteArray text = cp == 65001 ? QByteArray("UTF-8") : QByteArray::number(cp);
        if (!replaceFileContents(cpgPath, text, &err))
            failCreate(QStringLiteral("%1: %2").arg(cpgPath, err));
    } else if (QFileInfo::exists(cpgPath)) {
        // A .cpg left by the table this one replaces would override the new header.
        QFile::remove(cpgPath);
    }
    // Opening the new file loads its columns and state the same way as any existing table.
    open(m_path, false);
}

} // namespace qb

namespace qb {

bool DbfDriver::canAppendRawFrom(const TableDriver& source) const
{
    // A raw copy needs another DbfDriver with the same record length, code page and column layout.
    // Memo fields are excluded because copied block numbers would point into the source's memo
    // file. Tables with null flags, and the table itself as source, are also excluded.
    const auto* src = dynamic_cast<const DbfDriver*>(&source);
    if (!src || src == this || m_hasMemoFields || src->m_hasMemoFields || m_nullFlagsOffset >= 0 ||
        src->m_nullFlagsOffset >= 0 || src->m_recordLength != m_recordLength ||
        src->m_columns.size() != m_columns.size() || !m_codePage || !src->m_codePage ||
        src->m_codePage->number() != m_codePage->number())
        return false;
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column& a = m_columns[i];
        const Column& b = src->m_columns[i];
        if (a.type != b.type || a.offset != b.offset || a.length != b.length || a.decimals != b.decimals ||
            a.storage != b.storage)
            return false;
    }
    return true;
}

qint64 DbfDriver::appendRawFrom(const TableDriver& source, qint64 phys)
{
    requireWritable();
    // The static_cast relies on canAppendRawFrom having returned true for this source.
    const auto& src = static_cast<const DbfDriver&>(source);
    const uchar* rec = src.record(phys);
    if (!rec)
        throwWrite(QStringLiteral("el registro %1 de %2 no existe").arg(phys + 1).arg(src.filePath()));
    QByteArray copy(reinterpret_cast<const char*>(rec), m_recordLength);
    // The flag byte is reset to blank, so a deleted source record arrives as a live record.
    copy[0] = ' ';
    // From here the steps match appendRecord: buffered in bulk mode, otherwise written with the
    // end marker and then the header count.
    const qint64 index = m_count + m_bulkPending;
    if (m_bulk) {
        m_bulkBuffer.append(copy.constData(), size_t(copy.size()));
        ++m_bulkPending;
        if (m_bulkBuffer.size() >= size_t(8 << 20))
            flushBulk();
        return index;
    }
    copy.append('\x1A');
    QString err;
    if (!m_file.write(m_headerLength + index * m_recordLength, copy.constData(), copy.size(), &err))
        throwWrite(err);
    writeHeaderCount(index + 1);
    m_count = index + 1;
    m_headerRecordCount = m_count;
    return index;
}

} // namespace qb
