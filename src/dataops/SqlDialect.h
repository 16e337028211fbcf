// The SQL dialect profile in force (fixed for the "INTRBASE" driver) and the SQL literals
// written under it: Boolean values, dates, times and date-times, and quoted texts. SQL
// literals never depend on the user's locale; only the texts they are read from do.
#pragma once

#include <QString>
#include <QTime>

namespace qb {

struct SqlDialectProfile {
    QString driverName;          // "INTRBASE"
    int kind = 1;                // 1: Interbase (Boolean literals 1/0, upper-cased table names)
    bool upperCaseLiveQueries = true; // OpenSQL upper-cases live statements outside literals
    QString dateFormat;          // "mm/dd/yyyy", program date-format notation
};

// The profile chosen at start-up; it does not change while the program runs.
const SqlDialectProfile& SqlDialect();

// The SQL date format in force: the profile's, unless a SqlDateFormatScope replaced it.
QString SQLDateFormat();

// Replaces the SQL date format while it lives (a text import writes dates in the format its
// user chose) and puts the previous one back when destroyed, also after an error.
class SqlDateFormatScope {
public:
    explicit SqlDateFormatScope(const QString& dateFormat);
    ~SqlDateFormatScope();
    SqlDateFormatScope(const SqlDateFormatScope&) = delete;
    SqlDateFormatScope& operator=(const SqlDateFormatScope&) = delete;

private:
    QString m_previous;
};

// "1" or "0".
QString SQLBoolean(bool value);
// A date written in the locale's short date format, rewritten in the SQL date format.
// Throws EConvertError ("'%s' no es una fecha válida") when the text is not a date.
QString SQLDate(const QString& dateText);
// "hh:mm:ss" (24-hour clock).
QString SQLTime(const QTime& time);
// "<date> <time>" texts: SQLDate of the part before the first blank, a blank and SQLTime of
// the part after it (read as a time of the locale: h, h:m or h:m:s with ":" or the locale's
// time separator, optionally followed by AM/PM); a text without a blank is SQLDate of the
// whole. The text is trimmed first. Throws EConvertError when either part does not convert.
QString SQLDateTime(const QString& text);
// A text literal that stays one literal through the statement runners: the value between
// single quotes, each single or double quote in it written as two single quotes.
QString SQLQuotedText(const QString& value);

// Reads a time as SQLDateTime does; invalid QTime when the text is not a time.
QTime ParseTimeText(const QString& text);

} // namespace qb
