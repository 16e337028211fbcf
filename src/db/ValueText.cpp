// Value/text conversions and value ordering shared by fields, orders, locate and batch move.
#include "db/ValueText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <QLocale>
#include <array>
#include <cmath>

namespace qb {

QString valueToText(const QVariant& value, TFieldType type, int decimals)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (type) {
    case ftBoolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: {
        const double d = value.toDouble();
        if (decimals > 0)
            return QString::number(d, 'f', decimals);
        return QString::number(d, 'g', 15);
    }
    case ftDate:
        return value.toDate().toString(Qt::ISODate);
    case ftTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case ftDateTime: case ftTimeStamp:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        if (value.typeId() == QMetaType::QByteArray && isBinaryType(type))
            return QString::fromLatin1(value.toByteArray().toHex());
        return value.toString();
    }
}

static QDate parseDate(const QString& t)
{
    // ISO is tried first, so "2024-03-05" never reaches the locale's format or the patterns below.
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) return d;
    const QLocale loc;
    d = loc.toDate(t, QLocale::ShortFormat);
    if (d.isValid()) {
        // A year below 100 from the short format is moved into a century: 24 becomes 2024 and 75
        // becomes 1975.
        if (d.year() < 100) d = d.addYears(d.year() < 50 ? 2000 : 1900);
        return d;
    }
    // Day-first patterns come before MM/dd/yyyy, so "03/04/2024" is 3 April; the month-first one
    // wins only when the day-first reading is invalid, as in "12/31/2024".
    for (const char* f : {"dd/MM/yyyy", "d/M/yyyy", "MM/dd/yyyy", "yyyyMMdd", "dd-MM-yyyy", "dd.MM.yyyy"}) {
        d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) return d;
    }
    return {};
}

static QTime parseTime(const QString& t)
{
    // Each pattern must match the whole text, so "10:15:30.250" only succeeds at the last one; the
    // locale's short time format is the final fallback and gives an invalid QTime when nothing
    // matches.
    for (const char* f : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm", "HH:mm:ss.zzz"}) {
        const QTime tm = QTime::fromString(t, QLatin1String(f));
        if (tm.isValid()) return tm;
    }
    return QLocale().toTime(t, QLocale::ShortFormat);
}

// *ok starts true and is cleared only by a failed conversion, so empty text for a non-text type
// answers null with *ok still true. String and memo text keeps its spaces; every other type is
// trimmed first.
QVariant textToValue(const QString& textIn, TFieldType type, bool* ok)
{
    *ok = true;
    const QString text = isStringType(type) || isMemoType(type) ? textIn : textIn.trimmed();
    if (text.isEmpty() && !isStringType(type) && !isMemoType(type))
        return QVariant();
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: {
        bool good = false;
        const int v = text.toInt(&good);
        if (good) return v;
        // Whole numbers written with a fraction are accepted: "12.0" and "12,0" give 12, while
        // "12.5" fails. This path takes only magnitudes below 2^31.
        const double d = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&good);
        if (good && std::floor(d) == d && std::fabs(d) < 2147483648.0) return int(d);
        *ok = false;
        return QVariant();
    }
    case ftLargeint: {
        const qint64 v = text.toLongLong(ok);
        return *ok ? QVariant(v) : QVariant();
    }
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: {
        bool good = false;
        double d = text.toDouble(&good);
        if (!good) {
            QString t = text;
            // A lone comma with no point is the decimal mark ("1,5" gives 1.5); text such as
            // "1.234,5" is left to the locale's parser.
            if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.')))
                t.replace(QLatin1Char(','), QLatin1Char('.'));
            d = t.toDouble(&good);
        }
        if (!good) d = QLocale().toDouble(text, &good);
        // Infinity and NaN are refused even when a parser accepted them.
        if (!good || !std::isfinite(d)) { *ok = false; return QVariant(); }
        return d;
    }
    case ftBoolean: {
        const QString u = text.toUpper();
        // Compared after upper-casing, so "si", "Sí" and "yes" are true and "falso" is false; any
        // other word fails.
        if (u == QLatin1String("T") || u == QLatin1String("TRUE") || u == QLatin1String("Y") ||
            u == QLatin1String("S") || u == QLatin1String("SI") || u == QString::fromUtf8("SÍ") ||
            u == QLatin1String("YES") || u == QLatin1String("1") || u == QLatin1String("VERDADERO"))
            return true;
        if (u == QLatin1String("F") || u == QLatin1String("FALSE") || u == QLatin1String("N") ||
            u == QLatin1String("NO") || u == QLatin1String("0") || u == QLatin1String("FALSO"))
            return false;
        *ok = false;
        return QVariant();
    }
    case ftDate: {
        const QDate d = parseDate(text);
        if (!d.isValid()) { *ok = false; return QVariant(); }
        return d;
    }
    case ftTime: {
        const QTime t = parseTime(text);
        if (!t.isValid()) { *ok = false; return QVariant(); }
        return t;
    }
    case ftDateTime: case ftTimeStamp: {
        // Tried in order: ISO, the form valueToText writes, the locale's short format, then date
        // and time split at the first space. Without a space the text is a date at midnight;
        // "31/12/2024 8:05" gives 2024-12-31 08:05.
        QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
        if (!dt.isValid()) dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) dt = QLocale().toDateTime(text, QLocale::ShortFormat);
        if (!dt.isValid()) {
            const int sp = text.indexOf(QLatin1Char(' '));
            const QDate d = parseDate(sp < 0 ? text : text.left(sp));
            const QTime t = sp < 0 ? QTime(0, 0) : parseTime(text.mid(sp + 1).trimmed());
            if (d.isValid() && t.isValid()) dt = QDateTime(d, t);
        }
        if (!dt.isValid()) { *ok = false; return QVariant(); }
        return dt;
    }
    default:
        // Binary fields take the text's Latin-1 bytes as they are, with no hex decoding.
        if (isBinaryType(type)) return text.toLatin1();
        return text;
    }
}

// Strings go through textToValue, so coercing text and parsing it agree. Integer types take any
// value that is a whole double below 2^31 in magnitude: 3.0 gives 3, while 3.5 and 5e9 fail. Date
// and time types accept only QDate, QTime or QDateTime, dropping the time or adding midnight; an
// int for a date fails.
QVariant coerceValue(const QVariant& value, TFieldType type, bool* ok)
{
    *ok = true;
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (value.typeId() == QMetaType::QString)
        return textToValue(value.toString(), type, ok);
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: {
        const double d = value.toDouble(ok);
        if (!*ok || std::floor(d) != d || std::fabs(d) >= 2147483648.0) { *ok = false; return {}; }
        return int(d);
    }
    case ftLargeint: {
        const qint64 v = value.toLongLong(ok);
        return *ok ? QVariant(v) : QVariant();
    }
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: {
        const double d = value.toDouble(ok);
        return *ok ? QVariant(d) : QVariant();
    }
    case ftBoolean:
        if (value.canConvert<bool>()) return value.toBool();
        *ok = false;
        return {};
    case ftDate:
        if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().date();
        if (value.typeId() == QMetaType::QDate) return value;
        *ok = false;
        return {};
    case ftTime:
        if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().time();
        if (value.typeId() == QMetaType::QTime) return value;
        *ok = false;
        return {};
    case ftDateTime: case ftTimeStamp:
        if (value.typeId() == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0));
        if (value.typeId() == QMetaType::QDateTime) return value;
        *ok = false;
        return {};
    default:
        if (isBinaryType(type)) return value.toByteArray();
        // Other non-binary types become text formatted by the value's own type: a bool gives
        // "True", a QDate ISO text, a double up to 15 significant digits.
        return valueToText(value, value.typeId() == QMetaType::Bool ? ftBoolean :
                           value.typeId() == QMetaType::QDate ? ftDate :
                           value.typeId() == QMetaType::QDateTime ? ftDateTime :
                           value.typeId() == QMetaType::Double ? ftFloat : ftString);
    }
}

// Nulls come first and equal each other. Numbers and booleans compare as doubles, so false < true.
// Text compares by UTF-16 code units, not by locale, so "Álava" sorts after "Zebra"; foldedSortKey
// keys put it beside "Alava".
int compareValues(const QVariant& a, const QVariant& b, TFieldType type, bool caseInsensitive)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumericType(type) || type == ftBoolean) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    switch (type) {
    case ftDate: { const QDate x = a.toDate(), y = b.toDate(); return x < y ? -1 : (x > y ? 1 : 0); }
    case ftTime: { const QTime x = a.toTime(), y = b.toTime(); return x < y ? -1 : (x > y ? 1 : 0); }
    case ftDateTime: case ftTimeStamp: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
        if (isBinaryType(type)) {
            const QByteArray x = a.toByteArray(), y = b.toByteArray();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return QString::compare(a.toString(), b.toString(),
                                caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
}

char16_t foldedChar(char16_t c)
{
    // Table of base letters for U+0000..U+024F built once from Unicode decompositions.
    static const auto table = [] {
        // Built once, on the first call. Each entry is the first code point of a canonical
        // decomposition, lowercased; characters with no decomposition or a non-canonical one are
        // only lowercased. "Á" gives 'a'.
        std::array<char16_t, 0x250> t{};
        for (int i = 0; i < 0x250; ++i) {
            const QChar ch(i);
            const QString d = ch.decomposition();
            const char16_t base = d.isEmpty() || ch.decompositionTag() != QChar::Canonical
                                      ? char16_t(i) : d.at(0).unicode();
            t[i] = QChar(base).toLower().unicode();
        }
        // ß has no canonical decomposition, so it is set by hand to fold to 's'.
        t[0xDF] = u's';
        return t;
    }();
    // Code units from U+0250 up are only lowercased, with no accent removal.
    return c < 0x250 ? table[c] : QChar(c).toLower().unicode();
}

QString foldedSortKey(const QString& text)
{
    // One output unit per input unit, so the key keeps the text's length and positions line up.
    QString out(text.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        o[i] = QChar(foldedChar(text.at(i).unicode()));
    return out;
}

QString displayText(const QVariant& v, const FieldDef& def)
{
    // Memo, graphic and blob fields show a placeholder, never their content: lowercase when empty
    // or invalid, uppercase when there is data. These checks run before the null test, so a null
    // memo shows "(memo)".
    if (isMemoType(def.type))
        return (!v.isValid() || v.toString().isEmpty()) ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    if (def.type == ftGraphic)
        return (!v.isValid() || v.toByteArray().isEmpty()) ? QStringLiteral("(graphic)") : QStringLiteral("(GRAPHIC)");
    if (isBinaryType(def.type))
        return (!v.isValid() || v.toByteArray().isEmpty()) ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
    if (!v.isValid() || v.isNull()) return QString();
    const QLocale loc;
    switch (def.type) {
    case ftFloat: case ftBCD: case ftFMTBcd:
        if (def.decimals > 0) return loc.toString(v.toDouble(), 'f', def.decimals);
        return loc.toString(v.toDouble(), 'g', 15);
    case ftCurrency:
        // Currency falls back to 2 decimals when the field has none, so 5 shows as "5.00" with the
        // locale's decimal mark.
        return loc.toString(v.toDouble(), 'f', def.decimals > 0 ? def.decimals : 2);
    case ftDate:
        return loc.toString(v.toDate(), QLocale::ShortFormat);
    case ftTime:
        // Times use a fixed 24-hour pattern whatever the locale; date-times join the locale's
        // short date with that same time text.
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case ftDateTime: case ftTimeStamp:
        return loc.toString(v.toDateTime().date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               v.toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    default:
        return valueToText(v, def.type);
    }
}

} // namespace qb
