// Date text conversion in the program's date-format notation, and elapsed-time text.
// Parsing follows the order of the fields in the format, not its widths, so "dd/mm/yyyy"
// also reads "1/2/10".
#include "util/DateText.h"

#include "util/ApplicationClock.h"
#include "util/UtilErrors.h"

#include <QList>

namespace qb {

namespace {

// Only ASCII digits count, so any other character ends a number.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A year with three or more digits is kept as written. One or two digits land in the 100 years
// that start at pivot, 50 years before the current year. With pivot 1974, "10" becomes 1910, which
// is below the pivot, so it gives 2010; "80" gives 1980.
int windowYear(int year, int digits)
{
    if (digits > 2) return year;
    const int pivot = Today().year() - 50;
    year += pivot / 100 * 100;
    if (year < pivot) year += 100;
    return year;
}

} // namespace

// Quoted text is skipped, letters match in either case, and only the first letter of each kind
// counts. So "yyyy-mm-dd" gives "YMD", while "'Day' dd/mm" finds only "DM" and falls back to
// "MDY".
QString DateFieldOrder(const QString& format)
{
    QString order;
    bool quoted = false;
    QChar quote;
    for (QChar c : format) {
        if (quoted) {
            if (c == quote) quoted = false;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quoted = true;
            quote = c;
            continue;
        }
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y')) && !order.contains(u))
            order.append(u);
    }
    return order.size() == 3 ? order : QStringLiteral("MDY");
}

QChar DateSeparator(const QLocale& locale)
{
    // An apostrophe is skipped because it opens quoted text in the locale's format rather than
    // separating fields.
    for (QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter() && c != QLatin1Char('\'')) return c;
    return QLatin1Char('/');
}

QString ShortDateFormat(const QLocale& locale)
{
    const QChar separator = DateSeparator(locale);
    QString out;
    // Only a capital M is lowered, because the program's notation reads the month from m. The
    // separator becomes "/" so that FormatDateText writes it back as the locale's separator.
    for (QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (c == QLatin1Char('M')) out.append(QLatin1Char('m'));
        else if (c == separator) out.append(QLatin1Char('/'));
        else out.append(c);
    }
    return out;
}

QDate ParseDateText(const QString& text, const QString& format, const QLocale& locale)
{
    // Fields must be split by the locale's separator, whatever the format shows. Blanks here are
    // plain spaces only.
    const QChar separator = DateSeparator(locale);
    QList<int> values, digits;
    qsizetype i = 0;
    auto skipBlanks = [&] { while (i < text.size() && text[i] == QLatin1Char(' ')) ++i; };
    for (;;) {
        skipBlanks();
        int value = 0, count = 0;
        while (i < text.size() && isDigit(text[i])) {
            // Digits after the ninth are counted but not added, so value cannot overflow an int,
            // and the count test below rejects the number.
            if (count < 9) value = value * 10 + (text[i].unicode() - '0');
            ++count;
            ++i;
        }
        // A number with no digits also rejects empty text and any leading, doubled or trailing
        // separator.
        if (count == 0 || count > 9) return QDate();
        values << value;
        digits << count;
        skipBlanks();
        if (i == text.size()) break;
        // After three values any further separator ends the parse, so a fourth number is refused.
        if (text[i] != separator || values.size() == 3) return QDate();
        ++i;
    }
    // One number alone is not read as a date.
    if (values.size() < 2) return QDate();
    const QString order = DateFieldOrder(format);
    int day = 0, month = 0, year = 0;
    if (values.size() == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == QLatin1Char('D')) day = values[k];
            else if (order[k] == QLatin1Char('M')) month = values[k];
            else year = windowYear(values[k], digits[k]);
        }
    } else {
        // With two numbers the year was left out. Removing Y from "YMD" leaves "MD", so the first
        // number is the month and the second the day.
        const QString dayMonth = QString(order).remove(QLatin1Char('Y'));
        day = values[dayMonth.indexOf(QLatin1Char('D'))];
        month = values[dayMonth.indexOf(QLatin1Char('M'))];
        year = Today().year();
    }
    // QDate rejects impossible days such as 31 in month 2, and such a result is returned as a
    // plain invalid date.
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate();
}

QString FormatDateText(const QDate& date, const QString& format, const QLocale& locale)
{
    QString out;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An unclosed quote takes the rest of the format as literal text.
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            out.append(format.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out.append(DateSeparator(locale));
            ++i;
            continue;
        }
        const QChar u = c.toUpper();
        if (u != QLatin1Char('D') && u != QLatin1Char('M') && u != QLatin1Char('Y')) {
            out.append(c);
            ++i;
            continue;
        }
        // A run is one letter repeated in either case, so "dD" is a two-letter day field.
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toUpper() == u) ++run;
        i += run;
        // One or two y give the year modulo 100 padded to two digits; three or more give the full
        // year.
        if (u == QLatin1Char('Y')) {
            out.append(run <= 2 ? QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                                : QString::number(date.year()));
        } else {
            const bool isDay = u == QLatin1Char('D');
            const int number = isDay ? date.day() : date.month();
            if (run == 1) out.append(QString::number(number));
            else if (run == 2) out.append(QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')));
            else {
                // Three letters give the short name and four or more the long one. For d this is
                // the weekday name, not the day number.
                const QLocale::FormatType type = run == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
                out.append(isDay ? locale.dayName(date.dayOfWeek(), type) : locale.monthName(number, type));
            }
        }
    }
    return out;
}

QString ConvertDateFormat(const QString& text, const QString& fromFormat, const QString& toFormat)
{
    // Reading and writing both use the default locale.
    const QDate date = ParseDateText(text, fromFormat);
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    return FormatDateText(date, toFormat);
}

QString Elapsed(const QDateTime& end, const QDateTime& start)
{
    return Elapsed(start.msecsTo(end));
}

QString Elapsed(qint64 milliseconds)
{
    // Example: 90061001 ms loses its whole day, leaving 3661001, which gives "3661.001  1:1:1".
    // The leading total is therefore the seconds within that day.
    const qint64 inDay = (milliseconds < 0 ? -milliseconds : milliseconds) % 86400000;
    const qint64 h = inDay / 3600000, m = inDay / 60000 % 60, s = inDay / 1000 % 60, ms = inDay % 1000;
    return QStringLiteral("%1.%2  %3:%4:%5")
        .arg(h * 3600 + m * 60 + s)
        .arg(ms, 3, 10, QLatin1Char('0'))
        .arg(h)
        .arg(m)
        .arg(s);
}

} // namespace qb
