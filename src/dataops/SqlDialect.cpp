// The dialect profile of the "INTRBASE" driver and the SQL literal writers. Date and time
// separators of SQL literals are always "/" and ":", whatever the locale says, because the
// engine reads them; the date text given by the user is read in the locale's own format.
#include "dataops/SqlDialect.h"

#include "util/DateText.h"
#include "util/UtilErrors.h"

#include <QLocale>
#include <QStringList>

namespace qb {

namespace {

// A function-local static, so it starts as the profile's format on first use; SqlDateFormatScope
// writes to it and restores it through the returned reference.
QString& dateFormatInForce()
{
    static QString format = SqlDialect().dateFormat;
    return format;
}

// The format with every "/" outside quoted literals turned into a quoted "/", so that
// FormatDateText writes it as it is instead of the locale's date separator.
QString withLiteralSeparators(const QString& format)
{
    QString out;
    QChar quote;
    // A quoted run is copied as it is until its closing quote, so a "/" inside one is not quoted
    // twice; e.g. mm/dd/yyyy becomes mm'/'dd'/'yyyy.
    for (const QChar c : format) {
        if (!quote.isNull()) {
            out.append(c);
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            out.append(c);
        } else if (c == QLatin1Char('/')) {
            out.append(QStringLiteral("'/'"));
        } else {
            out.append(c);
        }
    }
    return out;
}

// The first character of the locale's short time format that is neither a letter nor a blank, e.g.
// "." for "HH.mm"; ":" when there is none.
QChar localeTimeSeparator(const QLocale& locale)
{
    for (const QChar c : locale.timeFormat(QLocale::ShortFormat))
        if (!c.isLetter() && !c.isSpace()) return c;
    return QLatin1Char(':');
}

bool endsWithMarker(QString& text, const QString& marker)
{
    // An empty marker never matches, so a locale without an AM or PM text falls through to the
    // literal "AM" and "PM" checks.
    if (marker.isEmpty() || !text.endsWith(marker, Qt::CaseInsensitive)) return false;
    text.chop(marker.size());
    text = text.trimmed();
    return true;
}

} // namespace

const SqlDialectProfile& SqlDialect()
{
    static const SqlDialectProfile profile{QStringLiteral("INTRBASE"), 1, true, QStringLiteral("mm/dd/yyyy")};
    return profile;
}

QString SQLDateFormat() { return dateFormatInForce(); }

// Saves the format in force before replacing it, so nested scopes put the formats back in reverse
// order.
SqlDateFormatScope::SqlDateFormatScope(const QString& dateFormat) : m_previous(dateFormatInForce())
{
    dateFormatInForce() = dateFormat;
}

SqlDateFormatScope::~SqlDateFormatScope() { dateFormatInForce() = m_previous; }

QString SQLBoolean(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

QString SQLDate(const QString& dateText)
{
    // The text is read in the locale's short date format and written in the SQL format with its
    // "/" kept literal.
    return ConvertDateFormat(dateText, ShortDateFormat(), withLiteralSeparators(SQLDateFormat()));
}

QString SQLTime(const QTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

QTime ParseTimeText(const QString& text)
{
    const QLocale locale;
    QString t = text.trimmed();
    int meridiem = 0; // 1 am, 2 pm
    if (endsWithMarker(t, locale.amText()) || endsWithMarker(t, QStringLiteral("AM"))) meridiem = 1;
    else if (endsWithMarker(t, locale.pmText()) || endsWithMarker(t, QStringLiteral("PM"))) meridiem = 2;

    const QChar separator = localeTimeSeparator(locale);
    QString normalized = t;
    if (separator != QLatin1Char(':')) normalized.replace(separator, QLatin1Char(':'));
    const QStringList parts = normalized.split(QLatin1Char(':'));
    // More than three parts fails; fewer leave minutes and seconds at 0, so "9" reads as 09:00:00
    // and "9:30" as 09:30:00.
    if (parts.size() > 3) return {};
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        // Each part must be one or two ASCII digits; an empty part, as in "9::30", fails the whole
        // time.
        if (part.isEmpty() || part.size() > 2) return {};
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
        numbers[i] = part.toInt();
    }
    int hour = numbers[0];
    if (meridiem != 0) {
        if (hour < 1 || hour > 12) return {};
        // 12 AM becomes 0, 12 PM stays 12, 3 PM becomes 15; with no marker the hour is taken as a
        // 24-hour value.
        hour = hour % 12 + (meridiem == 2 ? 12 : 0);
    }
    const QTime time(hour, numbers[1], numbers[2]);
    // QTime rejects an hour over 23 or minutes or seconds over 59, e.g. "25:00", which answers an
    // invalid time.
    return time.isValid() ? time : QTime();
}

QString SQLDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // Only the first blank splits date from time; further blanks, such as the one before "PM",
    // stay in the time text.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank < 0) return SQLDate(t).trimmed();
    const QString timeText = t.mid(blank + 1);
    const QTime time = ParseTimeText(timeText);
    if (!time.isValid())
        throw EConvertError(QStringLiteral("'") + timeText.trimmed() + QStringLiteral("' no es una hora válida"));
    return (SQLDate(t.left(blank)) + QLatin1Char(' ') + SQLTime(time)).trimmed();
}

QString SQLQuotedText(const QString& value)
{
    QString out(QLatin1Char('\''));
    for (const QChar c : value) {
        // A double quote also becomes two single quotes because the runners turn every double
        // quote into a single one, and a lone single quote would end the literal early.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) out.append(QStringLiteral("''"));
        else out.append(c);
    }
    out.append(QLatin1Char('\''));
    return out;
}

} // namespace qb
