// Field splitting and value conversion for text tables. Parsing works on bytes and never
// depends on the process locale; it accepts the lenient forms listed in
// docs/formats/text-tables.md and always writes the canonical ones.
#include "db/text/TextValues.h"

#include "db/CodePage.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qb::textvalues {

namespace {

// Strips only spaces and tabs, not other whitespace.
QByteArrayView trimmed(QByteArrayView t)
{
    qsizetype b = 0, e = t.size();
    while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
    while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
    return t.sliced(b, e - b);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads minDigits..maxDigits decimal digits at t[i], advancing i.
bool readDigits(QByteArrayView t, qsizetype& i, int minDigits, int maxDigits, int* value)
{
    // Reading stops after maxDigits. So "12345" with a maximum of 4 yields 1234 and leaves i on
    // '5' for the caller's next check. The value is written even when too few digits were read.
    int v = 0, n = 0;
    while (i < t.size() && n < maxDigits && isDigit(t[i])) {
        v = v * 10 + (t[i] - '0');
        ++i;
        ++n;
    }
    *value = v;
    return n >= minDigits;
}

// Text goes through parseNumber so it obeys the same grammar as file text. A bool is refused
// although it converts to double. Any other type must convert to a finite double.
bool toNumber(const QVariant& v, double* out)
{
    const int id = v.metaType().id();
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        const QByteArray t = v.toString().toLatin1();
        return parseNumber(t, out);
    }
    if (id == QMetaType::Bool || !v.canConvert<double>()) return false;
    bool ok = false;
    *out = v.toDouble(&ok);
    return ok && std::isfinite(*out);
}

// Gives the phrase used in the refusal message at the end of format.
QString expectedText(TFieldType type)
{
    switch (type) {
    case ftFloat: return QStringLiteral("un número");
    case ftInteger: case ftSmallint: return QStringLiteral("un entero");
    case ftBoolean: return QStringLiteral("un valor lógico (T/F)");
    case ftDate: return QStringLiteral("una fecha");
    case ftTime: return QStringLiteral("una hora");
    case ftDateTime: return QStringLiteral("una fecha y hora");
    default: return QStringLiteral("un valor de tipo %1").arg(fieldTypeName(type));
    }
}

} // namespace

// Example with ',' and '"': the line "a","b""c",,x gives a, b"c, an empty field and x.
int splitVarying(const char* data, qsizetype len, char separator, char delimiter, QVector<QByteArray>& out)
{
    out.clear();
    int problems = NoProblem;
    qsizetype i = 0;
    for (;;) {
        qsizetype j = i;
        // Spaces before an opening delimiter are skipped unless space is the separator. An
        // undelimited field keeps its leading spaces, because its text is taken from i, not j.
        if (delimiter && separator != ' ')
            while (j < len && data[j] == ' ') ++j;
        // A delimiter of 0 turns quoting off, so every field is plain text up to the next
        // separator.
        if (delimiter && j < len && data[j] == delimiter) {
            QByteArray v;
            bool closed = false;
            ++j;
            while (j < len) {
                const void* q = std::memchr(data + j, delimiter, size_t(len - j));
                if (!q) {
                    v.append(data + j, len - j);
                    j = len;
                    break;
                }
                const qsizetype k = static_cast<const char*>(q) - data;
                v.append(data + j, k - j);
                // A doubled delimiter adds one delimiter and the scan goes on past both.
                if (k + 1 < len && data[k + 1] == delimiter) {
                    v.append(delimiter);
                    j = k + 2;
                    continue;
                }
                j = k + 1;
                closed = true;
                break;
            }
            // With no closing delimiter, the rest of the line becomes the last field and splitting
            // stops.
            if (!closed) {
                out.append(v);
                return problems | Unterminated;
            }
            qsizetype k = j;
            if (separator != ' ')
                while (k < len && data[k] == ' ') ++k;
            const void* s = k < len ? std::memchr(data + k, separator, size_t(len - k)) : nullptr;
            const qsizetype sep = s ? static_cast<const char*>(s) - data : len;
            // Text between the closing delimiter and the next separator is joined to the value and
            // flagged. Example: "ab" c,d gives abc. Spaces alone there are dropped without a flag.
            if (k < sep) {
                problems |= TextAfterDelimiter;
                v.append(data + k, sep - k);
            }
            out.append(v);
            if (!s) return problems;
            i = sep + 1;
        } else {
            // An empty line yields one empty field, and a trailing separator adds an empty last
            // field.
            const void* s = i < len ? std::memchr(data + i, separator, size_t(len - i)) : nullptr;
            const qsizetype sep = s ? static_cast<const char*>(s) - data : len;
            out.append(QByteArray(data + i, sep - i));
            if (!s) return problems;
            i = sep + 1;
        }
    }
}

bool parseNumber(QByteArrayView text, double* out)
{
    QByteArrayView t = trimmed(text);
    if (t.isEmpty()) return false;
    qsizetype i = 0;
    if (t[0] == '+' || t[0] == '-') ++i;
    qsizetype digits = 0;
    while (i < t.size() && isDigit(t[i])) { ++i; ++digits; }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) { ++i; ++digits; }
    }
    // Digits on both sides of '.' count together, so ".5" and "5." pass and "." alone fails.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        qsizetype expDigits = 0;
        while (i < t.size() && isDigit(t[i])) { ++i; ++expDigits; }
        if (expDigits == 0) return false;
    }
    // This check refuses trailing text and forms such as "inf" or "nan" that std::from_chars would
    // otherwise accept.
    if (i != t.size()) return false;
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // std::from_chars does not accept a leading '+', so it is stepped over.
    if (*b == '+') ++b;
    double v = 0;
    const auto r = std::from_chars(b, e, v);
    // Out-of-range input such as "1e999" fails here, and *out is left untouched.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool parseBool(QByteArrayView text, bool* out)
{
    // Case-insensitive after trimming, so "yes", " t " and ".f." are all read.
    const QByteArray t = trimmed(text).toByteArray().toUpper();
    if (t == "T" || t == "TRUE" || t == "1" || t == "Y" || t == "YES" || t == "S" || t == "SI" || t == ".T.") {
        *out = true;
        return true;
    }
    if (t == "F" || t == "FALSE" || t == "0" || t == "N" || t == "NO" || t == ".F.") {
        *out = false;
        return true;
    }
    return false;
}

QDate parseDate(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    qsizetype i = 0;
    int a = 0, b = 0, c = 0;
    // Dates in ISO form need a four-digit year, then month and day of one or two digits each, so
    // "1994-4-3" is read.
    if (t.size() >= 8 && t[4] == '-') {
        if (!readDigits(t, i, 4, 4, &a) || i >= t.size() || t[i++] != '-') return {};
        if (!readDigits(t, i, 1, 2, &b) || i >= t.size() || t[i++] != '-') return {};
        if (!readDigits(t, i, 1, 2, &c) || i != t.size()) return {};
        return QDate(a, b, c);
    }
    // Otherwise the order is month/day/year: "4/3/1994" is 3 April 1994. QDate yields an invalid
    // date for impossible days such as 2/30/2000, and empty text fails at the first read.
    if (!readDigits(t, i, 1, 2, &a) || i >= t.size() || t[i++] != '/') return {};
    if (!readDigits(t, i, 1, 2, &b) || i >= t.size() || t[i++] != '/') return {};
    if (!readDigits(t, i, 4, 4, &c) || i != t.size()) return {};
    return QDate(c, a, b);
}

QTime parseTime(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    qsizetype i = 0;
    int h = 0, m = 0, s = 0, ms = 0;
    if (!readDigits(t, i, 1, 2, &h) || i >= t.size() || t[i++] != ':') return {};
    // Minutes, like seconds below, need exactly two digits.
    if (!readDigits(t, i, 2, 2, &m)) return {};
    if (i < t.size() && t[i] == ':') {
        ++i;
        if (!readDigits(t, i, 2, 2, &s)) return {};
        if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
            ++i;
            const qsizetype start = i;
            if (!readDigits(t, i, 1, 3, &ms)) return {};
            // The fraction is scaled to milliseconds: ".5" gives 500 and ".05" gives 50.
            for (qsizetype k = i - start; k < 3; ++k) ms *= 10;
        }
    }
    while (i < t.size() && t[i] == ' ') ++i;
    // Only AM or PM may follow, after optional spaces. The hour must then be 1 to 12; 12 AM
    // becomes 0 and 1 PM becomes 13.
    if (i < t.size()) {
        const QByteArray suffix = t.sliced(i).toByteArray().toUpper();
        if (suffix != "AM" && suffix != "PM") return {};
        if (h < 1 || h > 12) return {};
        if (suffix == "AM" && h == 12) h = 0;
        else if (suffix == "PM" && h != 12) h += 12;
    }
    // Without a suffix, QTime rejects out-of-range parts such as hour 24 or minute 60, which makes
    // the result invalid.
    return QTime(h, m, s, ms);
}

QDateTime parseDateTime(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    qsizetype cut = -1;
    // The first space or 'T' splits date from time. Example: "1994-04-03T10:30" gives that date at
    // 10:30.
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i] == ' ' || t[i] == 'T') {
            cut = i;
            break;
        }
    // A date with no time part is taken at midnight.
    if (cut < 0) {
        const QDate d = parseDate(t);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    const QDate d = parseDate(t.first(cut));
    const QTime tm = parseTime(t.sliced(cut + 1));
    if (!d.isValid() || !tm.isValid()) return {};
    return QDateTime(d, tm);
}

QVariant parse(TFieldType type, const QByteArray& text, const CodePage* cp, bool* bad)
{
    *bad = false;
    // String text is not trimmed. Empty text gives null without setting *bad.
    if (type == ftString) {
        if (text.isEmpty()) return {};
        return cp->decode(text);
    }
    const QByteArrayView t = trimmed(text);
    // For other types, blank text also gives null and is not counted as bad.
    if (t.isEmpty()) return {};
    switch (type) {
    case ftFloat: {
        double d = 0;
        if (parseNumber(t, &d)) return d;
        break;
    }
    case ftInteger:
    case ftSmallint: {
        double d = 0;
        const double lo = type == ftSmallint ? -32768.0 : -2147483648.0;
        const double hi = type == ftSmallint ? 32767.0 : 2147483647.0;
        // The value must be whole and in range: "3.0" gives 3 and "1e3" gives 1000, while "2.5"
        // fails, and so does "40000" for ftSmallint.
        if (parseNumber(t, &d) && d == std::floor(d) && d >= lo && d <= hi) return int(d);
        break;
    }
    case ftBoolean: {
        bool b = false;
        if (parseBool(t, &b)) return b;
        break;
    }
    case ftDate: {
        const QDate d = parseDate(t);
        if (d.isValid()) return d;
        break;
    }
    case ftTime: {
        const QTime tm = parseTime(t);
        if (tm.isValid()) return tm;
        break;
    }
    case ftDateTime: {
        const QDateTime dt = parseDateTime(t);
        if (dt.isValid()) return dt;
        break;
    }
    default:
        // Other types decode the raw, untrimmed text.
        return cp->decode(text);
    }
    *bad = true;
    return {};
}

bool format(TFieldType type, int decimals, const QVariant& value, QString* out, QString* why)
{
    out->clear();
    // Null or invalid values give empty text and succeed.
    if (value.isNull() || !value.isValid()) return true;
    const int id = value.metaType().id();
    const bool isText = id == QMetaType::QString || id == QMetaType::QByteArray;
    const QByteArray text = isText ? value.toString().trimmed().toUtf8() : QByteArray();
    // Blank text stands for null in every type except ftString.
    if (isText && text.isEmpty() && type != ftString) return true;
    switch (type) {
    case ftString:
        *out = value.toString();
        return true;
    case ftFloat: {
        double d = 0;
        // Example: 1221 with 4 decimals gives "1221.0000". With no decimals it gives the shortest
        // text that reads back to the same double. QString::number always writes '.', whatever the
        // locale.
        if (!toNumber(value, &d)) break;
        *out = decimals > 0 ? QString::number(d, 'f', decimals)
                            : QString::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case ftInteger:
    case ftSmallint: {
        double d = 0;
        if (!toNumber(value, &d)) break;
        const double lo = type == ftSmallint ? -32768.0 : -2147483648.0;
        const double hi = type == ftSmallint ? 32767.0 : 2147483647.0;
        // Fractions and out-of-range values are refused with a message that states the allowed
        // range.
        if (d != std::floor(d) || d < lo || d > hi) {
            *why = QStringLiteral("el valor %1 no es un entero entre %2 y %3")
                       .arg(QString::number(d, 'g', 17), QString::number(qint64(lo)), QString::number(qint64(hi)));
            return false;
        }
        *out = QString::number(qint64(d));
        return true;
    }
    case ftBoolean: {
        bool b = false;
        // A bool is used as is, text must pass parseBool, and any other number is true when
        // non-zero.
        if (id == QMetaType::Bool) b = value.toBool();
        else if (isText) { if (!parseBool(text, &b)) break; }
        else {
            double d = 0;
            if (!toNumber(value, &d)) break;
            b = d != 0;
        }
        *out = b ? QStringLiteral("T") : QStringLiteral("F");
        return true;
    }
    case ftDate: {
        QDate d;
        if (id == QMetaType::QDate) d = value.toDate();
        else if (id == QMetaType::QDateTime) d = value.toDateTime().date();
        else if (isText) d = parseDate(text);
        // Years are limited to 1..9999, and the month/day/year output is a form that parseDate
        // reads back.
        if (!d.isValid() || d.year() < 1 || d.year() > 9999) break;
        *out = d.toString(QStringLiteral("MM/dd/yyyy"));
        return true;
    }
    case ftTime: {
        QTime tm;
        if (id == QMetaType::QTime) tm = value.toTime();
        else if (id == QMetaType::QDateTime) tm = value.toDateTime().time();
        else if (isText) tm = parseTime(text);
        // Milliseconds are written only when non-zero.
        if (!tm.isValid()) break;
        *out = tm.toString(tm.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
        return true;
    }
    case ftDateTime: {
        QDateTime dt;
        // A QDate alone becomes that day at midnight.
        if (id == QMetaType::QDateTime) dt = value.toDateTime();
        else if (id == QMetaType::QDate) dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (isText) dt = parseDateTime(text);
        // The same year limits apply to the date part.
        if (!dt.isValid() || dt.date().year() < 1 || dt.date().year() > 9999) break;
        const QTime tm = dt.time();
        *out = dt.date().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char(' ')
            + tm.toString(tm.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
        return true;
    }
    default:
        *out = value.toString();
        return true;
    }
    *why = QStringLiteral("el valor '%1' no es %2").arg(value.toString(), expectedText(type));
    // Every case that breaks out of the switch ends here with the generic message.
    return false;
}

} // namespace qb::textvalues
