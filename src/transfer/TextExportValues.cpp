// Field values as export text: exact locale numbers, four-digit years, hexadecimal binaries.
#include "transfer/TextExportValues.h"

#include "db/ValueText.h"

#include <QDateTime>
#include <QRegularExpression>

namespace qb::transfer {

// Every run of 'y' becomes "yyyy", so "dd/MM/yy" gives "dd/MM/yyyy" and a format that already has
// "yyyy" comes out the same. The expression is static, so it is built once.
QString exportDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(years, QStringLiteral("yyyy"));
    return format;
}

// The locale is taken by value, so turning off the group separator leaves the caller's locale as
// it was. With decimals above zero the text has exactly that many places: 2.5 with 2 gives "2.50"
// in the locale's decimal mark. Otherwise it is the shortest text that reads back as the same
// double.
static QString numberText(double value, int decimals, QLocale locale)
{
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (decimals > 0) return locale.toString(value, 'f', decimals);
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

// An invalid or null value gives empty text for every type. Times are always 24-hour "HH:mm:ss",
// whatever the locale, and a date-time is its date, a blank and that time. Binary and graphic
// values become upper-case hex pairs, strings and memos pass unchanged, and any other type goes
// through valueToText.
QString exportValueText(const QVariant& value, const FieldDef& def, const QLocale& locale)
{
    if (!value.isValid() || value.isNull()) return QString();
    switch (def.type) {
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return numberText(value.toDouble(), def.decimals, locale);
    case ftDate:
        return locale.toString(value.toDate(), exportDateFormat(locale));
    case ftTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case ftDateTime: case ftTimeStamp: {
        const QDateTime dt = value.toDateTime();
        return locale.toString(dt.date(), exportDateFormat(locale)) + QLatin1Char(' ') +
               dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    default:
        if (isBinaryType(def.type) || def.type == ftGraphic)
            return QString::fromLatin1(value.toByteArray().toHex().toUpper());
        if (isStringType(def.type) || isMemoType(def.type)) return value.toString();
        return valueToText(value, def.type);
    }
}

QString quoteExportValue(const QString& text, QChar separator)
{
    // With separator '|', the text a|b becomes "a|b" and "x" becomes """x""". A quote inside the
    // text, with no separator and no line break, leaves the text unquoted as it is.
    const bool needs = text.startsWith(QLatin1Char('"')) || text.contains(separator) ||
                       text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!needs) return text;
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString plainExportValue(const QString& text, QChar separator, const QString& lineBreak)
{
    QString out = text;
    // Blanks go in first, then only CR LF pairs are replaced; a lone CR or LF stays in the value.
    out.replace(separator, QLatin1Char(' '));
    out.replace(QLatin1String("\r\n"), lineBreak);
    return out;
}

} // namespace qb::transfer
