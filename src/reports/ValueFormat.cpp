// Texts of expression values: plain texts in the locale's separators, number masks of
// 0 # , . with ';' sections and literal text, and date masks.
#include "reports/ExprFunctions.h"
#include "reports/ExprValues.h"
#include "reports/Expression.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace qb::reports {

// Null gives an empty string. Doubles use the locale's decimal point, no group separator and the
// shortest digits that read back to the same value: 1234.5 in a comma-decimal locale gives
// "1234,5". Other numbers go through toLongLong with no locale at all. Dates are day/month/year.
QString valueToText(const QVariant& value, const QLocale& locale)
{
    using namespace values;
    if (isNull(value)) return QString();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    if (isNumber(value)) return QString::number(value.toLongLong());
    if (value.typeId() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight is shown as a date alone, so date-only values stored as
        // date-times print without "00:00:00".
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return toText(value);
}

namespace {

// Splits a mask at ';' outside quotes.
QStringList sections(const QString& mask)
{
    // The quote characters stay in each section so that formatSection can tell literal text from
    // placeholders. The result always has at least one element: "" gives [""], and "0;;" gives
    // ["0", "", ""]. formatFloat relies on this when it reads parts[0].
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Worked example: section "#,##0.00" and value 1234.5 give intZeros 1, grouping on, decZeros 2 and
// a point. The digits are "1234.50", the int part "1234" becomes "1,234", and the result is
// "1,234.50" in the locale's separators.
QString formatSection(const QString& section, double value, const QLocale& locale)
{
    // Literal text before the first and after the last placeholder; the placeholders
    // between give the digits: '0' always shown, '#' when needed, ',' thousands, '.' point.
    QString prefix, suffix;
    int intZeros = 0, decZeros = 0, decHashes = 0;
    bool grouping = false, inDecimals = false, seenPlaceholder = false, hasPoint = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // Literal text goes to the prefix until the first placeholder, and to the suffix after it.
        QString& lit = seenPlaceholder ? suffix : prefix;
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else lit += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        // ',' and '.' count as placeholders only after a placeholder, or just before a '0' or '#'.
        // So in "Pag. 0" the '.' stays literal, while ".00" starts the decimals.
        const bool placeholder = c == u'0' || c == u'#' || ((c == u',' || c == u'.') && (seenPlaceholder || (i + 1 < section.size() && (section[i + 1] == u'0' || section[i + 1] == u'#'))));
        // Once suffix text has begun, any later placeholder is kept as literal: "0 kg 0" has the
        // suffix " kg 0".
        if (placeholder && suffix.isEmpty()) {
            seenPlaceholder = true;
            if (c == u'.') {
                if (!inDecimals) inDecimals = hasPoint = true;
            } else if (c == u',') {
                // A ',' after the point is dropped. A '#' in the integer part adds nothing,
                // because leading zeros are stripped anyway.
                if (!inDecimals) grouping = true;
            } else if (inDecimals) {
                (c == u'0' ? decZeros : decHashes)++;
            } else if (c == u'0') {
                ++intZeros;
            }
            continue;
        }
        lit += c;
    }
    // A section without placeholders prints only its literal text and never the value.
    if (!seenPlaceholder) return prefix;
    const int maxDec = decZeros + decHashes;
    // The sign is dropped here; formatFloat decides it. QString::number rounds to the total count
    // of decimal placeholders.
    QString digits = QString::number(std::fabs(value), 'f', maxDec);
    QString intPart = digits, decPart;
    if (const int dot = int(digits.indexOf(u'.')); dot >= 0) {
        intPart = digits.left(dot);
        decPart = digits.mid(dot + 1);
    }
    while (decPart.size() > decZeros && decPart.endsWith(u'0')) decPart.chop(1);
    qsizetype zeros = 0;
    while (zeros < intPart.size() && intPart[zeros] == u'0') ++zeros;
    intPart.remove(0, zeros);
    while (intPart.size() < intZeros) intPart.prepend(u'0');
    if (grouping) {
        const QString sep = locale.groupSeparator();
        // Separators go in from the right every three digits: "1234567" gets them at positions 4
        // and then 1, giving "1,234,567".
        for (int pos = int(intPart.size()) - 3; pos > 0; pos -= 3) intPart.insert(pos, sep);
    }
    QString out = prefix + intPart;
    // The point shows only if decimals are left: "0.##" with 3 gives "3".
    if (hasPoint && !decPart.isEmpty()) out += locale.decimalPoint() + decPart;
    return out + suffix;
}

} // namespace

// A mask has the sections positive;negative;zero, as Excel-style masks do. An empty mask falls
// back to plain text.
QString formatFloat(const QString& mask, double value, const QLocale& locale)
{
    if (mask.isEmpty()) return valueToText(value, locale);
    const QStringList parts = sections(mask);
    // The value rounded as the positive section shows it decides between the sections.
    const QString shown = formatSection(parts[0], std::fabs(value), locale);
    // Zero is judged on the rounded positive text. With "0.00", -0.004 shows "0.00", so it counts
    // as zero and gets no minus sign.
    const bool zero = value == 0 || std::none_of(shown.begin(), shown.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // Without a non-empty zero section, a zero goes to the positive section. formatSection takes
    // the absolute value, so -0.004 prints "0.00".
    if (zero && parts.size() >= 3 && !parts[2].isEmpty()) return formatSection(parts[2], 0, locale);
    if (value < 0 && !zero) {
        // The negative section gets no sign of its own, because formatSection uses the absolute
        // value. The section's literals must carry it, as in "(0.00)".
        if (parts.size() >= 2 && !parts[1].isEmpty()) return formatSection(parts[1], value, locale);
        // The minus goes before the prefix: "$ 0.00" with -5 gives "-$ 5.00".
        return u'-' + formatSection(parts[0], value, locale);
    }
    return formatSection(parts[0], value, locale);
}

QString formatValue(const QVariant& value, const QString& format, const QLocale& locale)
{
    using namespace values;
    if (format.isEmpty() || isNull(value)) return valueToText(value, locale);
    // Integers are formatted by the number mask as well, after conversion to double.
    if (isNumber(value)) return formatFloat(format, value.toDouble(), locale);
    if (isDate(value)) {
        // A date shows in a date mask only; a number mask would make no sense of it.
        static const QRegularExpression dateLetters(QStringLiteral("[dDmMyYhHnNsS]"));
        // A date with a mask that has no date letters, such as "0.00", prints as plain text.
        if (!format.contains(dateLetters)) return valueToText(value, locale);
        // The mask goes through qtDateMask before QLocale formats the date-time.
        return locale.toString(toDateTime(value), qtDateMask(format));
    }
    // Text and other kinds ignore the format.
    return valueToText(value, locale);
}

} // namespace qb::reports
