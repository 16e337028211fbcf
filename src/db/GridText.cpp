// Cell texts of grids and their editors; see the header.
#include "db/GridText.h"

#include "db/FieldType.h"
#include "db/ValueText.h"

#include <QDate>
#include <QDateTime>

namespace qb {

QString gridDatePattern(const QLocale& locale)
{
    // Only the order of d, M and y and the first separator come from the locale's short format;
    // widths are set below. For example, en_US "M/d/yy" gives order "Mdy" and '/', hence
    // "MM/dd/yyyy".
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    QChar separator;
    bool textMonth = format.contains(QStringLiteral("MMM"));
    for (QChar c : format) {
        const char ch = c.toLatin1();
        if (ch == 'd' || ch == 'M' || ch == 'y') {
            if (!order.contains(c)) order += c;
        } else if (separator.isNull() && !order.isEmpty() && !c.isLetter()) {
            separator = c;
        }
    }
    // A format lacking day, month or year falls back to day, month, year order.
    if (order.size() != 3) order = QStringLiteral("dMy");
    // A format with month names, or one separated by a blank or a quote, gets '/' so the pattern
    // stays numeric.
    if (textMonth || separator.isNull() || separator.isSpace() || separator == QLatin1Char('\'')) separator = QLatin1Char('/');
    QStringList parts;
    for (QChar c : order)
        parts << (c == QLatin1Char('d') ? QStringLiteral("dd") : c == QLatin1Char('M') ? QStringLiteral("MM")
                                                                                          : QStringLiteral("yyyy"));
    return parts.join(separator);
}

QString gridDateHint(const QLocale& locale)
{
    QString hint = gridDatePattern(locale);
    // "MM/dd/yyyy" becomes "mm/dd/aaaa"; the day letters already match.
    hint.replace(QStringLiteral("MM"), QStringLiteral("mm")).replace(QStringLiteral("yyyy"), QStringLiteral("aaaa"));
    return hint;
}

QString logicalText(bool value) { return value ? QStringLiteral("Verdadero") : QStringLiteral("Falso"); }

QString gridText(const QVariant& value, const FieldDef& def, const QLocale& locale)
{
    if (isMemoType(def.type) || isBinaryType(def.type) || !value.isValid() || value.isNull())
        return displayText(value, def);
    switch (def.type) {
    case ftBoolean:
        return logicalText(value.toBool());
    case ftDate:
        return locale.toString(value.toDate(), gridDatePattern(locale));
    case ftDateTime: case ftTimeStamp:
        // The time is always 24-hour with seconds, as in the pattern "dd/MM/yyyy HH:mm:ss".
        return locale.toString(value.toDateTime(), gridDatePattern(locale) + QStringLiteral(" HH:mm:ss"));
    default:
        return displayText(value, def);
    }
}

QString editorText(const QVariant& value, const FieldDef& def, const QLocale& locale)
{
    if (!value.isValid() || value.isNull()) return QString();
    if (isMemoType(def.type)) return value.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (isIntegerType(def.type)) return QString::number(value.toLongLong());
    if (isNumericType(def.type)) {
        const double d = value.toDouble();
        QString t;
        if (def.decimals > 0) {
            t = QString::number(d, 'f', def.decimals);
        } else {
            // Up to 15 significant digits. When that form uses an exponent, the fixed form is
            // built and its trailing zeros and point are cut: 1e-05 gives "0.000010000000000",
            // then "0.00001".
            t = QString::number(d, 'g', 15);
            if (t.contains(QLatin1Char('e'))) {
                t = QString::number(d, 'f', 15);
                while (t.contains(QLatin1Char('.')) && t.endsWith(QLatin1Char('0'))) t.chop(1);
                if (t.endsWith(QLatin1Char('.'))) t.chop(1);
            }
        }
        // Only the decimal point is localised, with no grouping; 3.5 with two decimals in es_ES
        // gives "3,50".
        return t.replace(QLatin1Char('.'), locale.decimalPoint());
    }
    // These reuse the grid's text, so the editor opens with what the cell shows.
    if (def.type == ftBoolean || def.type == ftDate || def.type == ftDateTime || def.type == ftTimeStamp)
        return gridText(value, def, locale);
    return valueToText(value, def.type, def.decimals);
}

} // namespace qb
