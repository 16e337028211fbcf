// Values, column lists and line numbers of the import and the update (see TextImportValues.h).
#include "transfer/TextImportValues.h"

#include "db/FieldType.h"
#include "transfer/TransferError.h"
#include "util/DateText.h"

#include <QRegularExpression>
#include <QSet>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>

namespace qb::transfer {

namespace {

// Drops every whitespace character and upper-cases the rest, so "Fecha Alta", "fecha alta" and
// "FECHAALTA" all compare equal.
QString withoutBlanks(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s)
        if (!c.isSpace()) out += c;
    return out.toUpper();
}

// Returns the first match as a pointer into fields, which is valid only while that vector lives;
// nullptr when no field matches.
const FieldDef* findField(const QVector<FieldDef>& fields, const QString& name)
{
    const QString key = withoutBlanks(name);
    for (const FieldDef& f : fields)
        if (withoutBlanks(f.name) == key) return &f;
    return nullptr;
}

// A number with at most one decimal mark ("," or ".") and no grouping.
bool parseNumber(const QString& text, bool integer, QVariant* out)
{
    const QString t = text.trimmed();
    int marks = 0;
    int digits = 0;
    // A sign is accepted only at position 0, and decimal marks can stand anywhere. Digits must be
    // ASCII: other Unicode digits pass isDigit but are rejected by the < 128 test.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) ++digits;
        else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0) continue;
        else if (c == QLatin1Char(',') || c == QLatin1Char('.')) ++marks;
        else return false;
    }
    // "1.234,5" has two marks and is rejected, and "-" alone has no digits. Grouped numbers
    // therefore always fail instead of being misread.
    if (digits == 0 || marks > 1) return false;
    QString plain = t;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // Text without a mark is first read as a 64-bit integer so large integers stay exact. When
    // that overflows, integer fields fail and other fields fall through to double.
    if (marks == 0) {
        const qint64 v = plain.toLongLong(&ok);
        if (ok) {
            *out = v;
            return true;
        }
        if (integer) return false;
    }
    const double d = plain.toDouble(&ok);
    if (!ok) return false;
    if (integer) {
        // For an integer field, text with a mark is kept only if it is whole: "12,0" gives 12 and
        // "12,5" fails. Any magnitude above 9e15 also fails.
        if (d != std::floor(d) || std::abs(d) > 9.0e15) return false;
        *out = qint64(d);
    } else {
        *out = d;
    }
    return true;
}

} // namespace

// Entries are split on commas. A "-..." entry is a placeholder that uses up one file value and
// stores nothing. "field:RefFldName:RefTable:LookFldName" is the lookup form. Example:
// "Codigo,-,Cliente:Nombre:Clientes:Id" gives three columns, the second skipped.
QVector<ImportColumn> parseColumnList(const QString& list, const QVector<FieldDef>& fields, bool lookups)
{
    QVector<ImportColumn> columns;
    QSet<QString> seen;
    const QStringList entries = list.split(QLatin1Char(','));
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        // An empty list, a doubled comma or a trailing comma all give an empty entry and throw.
        if (entry.isEmpty()) throw TransferError(QStringLiteral("La lista de campos tiene una entrada vacía: [%1]").arg(list));
        ImportColumn c;
        if (entry.startsWith(QLatin1Char('-'))) {
            c.skipped = true;
            columns << c;
            continue;
        }
        const QStringList parts = entry.split(QLatin1Char(':'));
        // With lookups off, any ':' is an error; with lookups on, there must be exactly four
        // parts, none of them blank.
        if (parts.size() > 1) {
            if (!lookups || parts.size() != 4)
                throw TransferError(QStringLiteral("La entrada [%1] de la lista de campos no es válida%2")
                                        .arg(entry, lookups ? QStringLiteral(": se espera campo:RefFldName:RefTable:LookFldName")
                                                            : QString()));
            c.refField = parts[1].trimmed();
            c.refTable = parts[2].trimmed();
            c.lookField = parts[3].trimmed();
            if (c.refField.isEmpty() || c.refTable.isEmpty() || c.lookField.isEmpty())
                throw TransferError(QStringLiteral("La entrada [%1] de la lista de campos no es válida: se espera "
                                                   "campo:RefFldName:RefTable:LookFldName").arg(entry));
        }
        const FieldDef* f = findField(fields, parts[0]);
        if (!f) throw TransferError(QStringLiteral("El campo [%1] no esta definido").arg(parts[0].trimmed()));
        // Repeats are caught by the table's own field name, upper-cased, so "codigo" and "CODIGO"
        // count as the same field.
        if (seen.contains(f->name.toUpper()))
            throw TransferError(QStringLiteral("El campo [%1] está repetido en la lista de campos").arg(f->name));
        seen.insert(f->name.toUpper());
        c.field = *f;
        columns << c;
    }
    return columns;
}

QString defaultColumnList(const QVector<FieldDef>& fields)
{
    QStringList names;
    for (const FieldDef& f : fields) names << f.name;
    return names.join(QLatin1Char(','));
}

QVariant importValue(const QString& text, const FieldDef& def, const QString& dateFormat, QString* error)
{
    // The error is cleared first, so an empty error means success. Blank text is null for every
    // type, and strings and memos keep their blanks.
    error->clear();
    if (text.trimmed().isEmpty()) return QVariant();
    const TFieldType t = def.type;
    if (isStringType(t) || isMemoType(t)) return text;
    if (t == ftBoolean) {
        // The words are compared after trimming and upper-casing, so "sí" and "Si" both read as
        // true. Any other word is an error, never null.
        const QString v = text.trimmed().toUpper();
        if (v == QLatin1String("1") || v == QLatin1String("T") || v == QLatin1String("TRUE") || v == QLatin1String("S") ||
            v == QLatin1String("SI") || v == QString::fromUtf8("SÍ") || v == QLatin1String("VERDADERO"))
            return true;
        if (v == QLatin1String("0") || v == QLatin1String("F") || v == QLatin1String("FALSE") || v == QLatin1String("N") ||
            v == QLatin1String("NO") || v == QLatin1String("FALSO"))
            return false;
        *error = QStringLiteral("'%1' no es un valor lógico válido para %2").arg(text, def.name);
        return QVariant();
    }
    if (isNumericType(t)) {
        QVariant v;
        if (parseNumber(text, isIntegerType(t), &v)) return v;
        *error = QStringLiteral("'%1' no es un número válido para %2 (una sola marca decimal, sin separador de miles)").arg(text, def.name);
        return QVariant();
    }
    // Only date-time types split at the first blank. The time part is tried as "h:mm:ss", then
    // "h:mm", then "h:mm:ss.zzz", and without a blank the time stays 00:00. "5/3/2024 8:15" gives
    // 08:15:00, while for a plain date field the whole text goes to ParseDateText.
    if (t == ftDate || t == ftDateTime || t == ftTimeStamp) {
        const QString trimmed = text.trimmed();
        QString datePart = trimmed;
        QTime time(0, 0);
        const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
        if (blank > 0 && t != ftDate) {
            datePart = trimmed.left(blank);
            const QString timePart = trimmed.mid(blank + 1).trimmed();
            time = QTime::fromString(timePart, QStringLiteral("h:mm:ss"));
            if (!time.isValid()) time = QTime::fromString(timePart, QStringLiteral("h:mm"));
            if (!time.isValid()) time = QTime::fromString(timePart, QStringLiteral("h:mm:ss.zzz"));
        }
        QDate d = ParseDateText(datePart, dateFormat);
        // "/" stands for the locale's separator; a file written with "/" itself reads too
        // (the C locale of scripts writes dates with "-").
        if (!d.isValid() && datePart.contains(QLatin1Char('/')))
            d = ParseDateText(datePart, dateFormat, QLocale(QLocale::English, QLocale::UnitedStates));
        if (!d.isValid() || !time.isValid()) {
            *error = QStringLiteral("'%1' no es una fecha válida (formato %2) para %3").arg(text, dateFormat, def.name);
            return QVariant();
        }
        if (t == ftDate) return d;
        return QDateTime(d, time);
    }
    if (t == ftTime) {
        QTime v = QTime::fromString(text.trimmed(), QStringLiteral("h:mm:ss"));
        if (!v.isValid()) v = QTime::fromString(text.trimmed(), QStringLiteral("h:mm"));
        if (!v.isValid()) {
            *error = QStringLiteral("'%1' no es una hora válida para %2").arg(text, def.name);
            return QVariant();
        }
        return v;
    }
    if (isBinaryType(t)) {
        // Only whole hex pairs in either case are accepted: "0a1F" is accepted, "0A1" is not.
        const QString hex = text.trimmed();
        static const QRegularExpression hexOnly(QStringLiteral("^(?:[0-9A-Fa-f]{2})*$"));
        if (!hexOnly.match(hex).hasMatch()) {
            *error = QStringLiteral("El valor de %1 no es hexadecimal").arg(def.name);
            return QVariant();
        }
        return QByteArray::fromHex(hex.toLatin1());
    }
    // Any type not handled above is returned as the untrimmed text.
    return text;
}

// Positions come from DateFieldOrder: an order of "DMY" gives day 0, month 1, year 2. The
// separator is DateSeparator().
QuickDates::QuickDates(const QString& dateFormat) : separator(DateSeparator())
{
    const QString order = DateFieldOrder(dateFormat);
    day = int(order.indexOf(QLatin1Char('D')));
    month = int(order.indexOf(QLatin1Char('M')));
    year = int(order.indexOf(QLatin1Char('Y')));
}

namespace {

bool asciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// parseNumber's plain cases: [+-]digits or [+-]digits mark digits, at most 18 digits.
bool quickNumber(QStringView t, TFieldType type, QVariant* out)
{
    // The 32-character cap keeps buf within its 40 bytes: at most a '-' plus 32 characters are
    // written.
    if (t.size() > 32) return false;
    char buf[40];
    int n = 0;
    qsizetype i = 0;
    if (t[0] == u'-') buf[n++] = '-';
    if (t[0] == u'-' || t[0] == u'+') ++i;
    int digits = 0;
    int mark = -1;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (asciiDigit(c)) {
            ++digits;
            buf[n++] = char(c);
        } else if ((c == u',' || c == u'.') && mark < 0 && n > 0 && asciiDigit(char16_t(buf[n - 1]))) {
            mark = n;
            buf[n++] = '.';
        } else {
            return false;
        }
    }
    // 18 digits always fit in a qint64, so from_chars cannot overflow. A trailing mark such as
    // "5." declines.
    if (digits == 0 || digits > 18 || (mark >= 0 && mark == n - 1)) return false;
    if (mark < 0) {
        qint64 v = 0;
        if (std::from_chars(buf, buf + n, v).ptr != buf + n) return false;
        // ftLargeint keeps the qint64 and other integer types get an int. Non-integer numeric
        // types get a double even from "12". INT_MIN itself also declines to the general path.
        if (type == ftLargeint) {
            *out = v;
        } else if (isIntegerType(type)) {
            if (v <= INT_MIN || v > INT_MAX) return false; // out of range: the general way names it
            *out = int(v);
        } else {
            *out = double(v);
        }
        return true;
    }
    // An integer field with a mark declines here, so the general parse can still accept whole
    // values like "12,0".
    if (isIntegerType(type)) return false;
    double d = 0;
    if (std::from_chars(buf, buf + n, d).ptr != buf + n) return false;
    *out = d;
    return true;
}

// ParseDateText's plain case: three numbers split by the locale's separator, the year of
// three or four digits, no blanks.
bool quickDate(QStringView t, const QuickDates& dates, QVariant* out)
{
    // The text must be exactly three groups of one to four digits split by the locale's separator,
    // and the year group needs at least three digits. Example, order DMY with '/': "05/03/2024"
    // gives 2024-03-05, while "5/3/24" and "31/02/2024" decline.
    int values[3] = {0, 0, 0};
    int count[3] = {0, 0, 0};
    int k = 0;
    for (const QChar ch : t) {
        const char16_t c = ch.unicode();
        if (asciiDigit(c)) {
            if (++count[k] > 4) return false;
            values[k] = values[k] * 10 + (c - u'0');
        } else if (ch == dates.separator && k < 2 && count[k] > 0) {
            ++k;
        } else {
            return false;
        }
    }
    if (k != 2 || count[2] == 0 || count[dates.year] < 3) return false;
    const QDate d(values[dates.year], values[dates.month], values[dates.day]);
    if (!d.isValid()) return false;
    *out = d;
    return true;
}

// importValue's logical words, ASCII ones.
bool quickLogical(QStringView t, QVariant* out)
{
    // Nine characters is the longest word ("VERDADERO"). Only ASCII is upper-cased, so "SÍ"
    // declines and is left to importValue.
    if (t.size() > 9) return false;
    char up[10];
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= 0x80) return false;
        up[i] = char(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    const std::string_view v(up, size_t(t.size()));
    for (const char* word : {"1", "T", "TRUE", "S", "SI", "VERDADERO"})
        if (v == word) { *out = true; return true; }
    for (const char* word : {"0", "F", "FALSE", "N", "NO", "FALSO"})
        if (v == word) { *out = false; return true; }
    return false;
}

} // namespace

// True means out holds the value to store; false sends the caller to the general path. Blank text
// gives null. Strings keep their untrimmed text but decline when they contain a NUL. Any type not
// handled below declines.
bool quickStoredValue(QStringView text, const FieldDef& def, const QuickDates& dates, QVariant* out)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty()) {
        *out = QVariant();
        return true;
    }
    const TFieldType type = def.type;
    if (isStringType(type) || isMemoType(type)) {
        if (text.contains(QChar(0))) return false;
        *out = text.toString();
        return true;
    }
    if (isNumericType(type)) return quickNumber(t, type, out);
    if (type == ftDate) return quickDate(t, dates, out);
    if (type == ftBoolean) return quickLogical(t, out);
    return false;
}

// Zero-padded to at least four digits: 3 gives "0003", and 12345 stays "12345".
QString paddedLine(qint64 line) { return QStringLiteral("%1").arg(line, 4, 10, QLatin1Char('0')); }

} // namespace qb::transfer
