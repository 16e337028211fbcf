// Dates as text in the program's date-format notation ("dd/mm/yyyy": d, dd, ddd, dddd,
// m, mm, mmm, mmmm, yy, yyyy, quoted literals, and "/" standing for the locale's date
// separator), and elapsed-time text. The locale is the default one (QLocale()).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace qb {

// The locale's date separator (the first non-letter of its short date format).
QChar DateSeparator(const QLocale& locale = QLocale());
// The locale's short date format in the program's notation ("d/M/yy" -> "d/m/yy").
QString ShortDateFormat(const QLocale& locale = QLocale());

// The order of the day, month and year in a format: "DMY", "MDY", "YMD" ... ("MDY" when
// the format does not name all three).
QString DateFieldOrder(const QString& format);

// Reads a date written as numbers in the order of format (day, month and year as the
// format places them), separated by the locale's date separator; blanks around numbers are
// allowed, the year may be left out (current year) and a one- or two-digit year falls in
// the 100 years from 50 years back. Returns an invalid date when the text is not a date.
QDate ParseDateText(const QString& text, const QString& format, const QLocale& locale = QLocale());
// Writes a date under format; month and day names in the locale's language.
QString FormatDateText(const QDate& date, const QString& format, const QLocale& locale = QLocale());

// Reads text under fromFormat and writes it under toFormat. Throws EConvertError
// ("'%s' no es una fecha válida") when the text is not a date under fromFormat.
QString ConvertDateFormat(const QString& text, const QString& fromFormat, const QString& toFormat);

// end - start as "<total seconds>.<ms, 3 digits>  h:m:s": 75.04 s gives "75.040  0:1:15".
// Whole days are dropped; a negative difference counts as its absolute value.
QString Elapsed(const QDateTime& end, const QDateTime& start);
QString Elapsed(qint64 milliseconds);

} // namespace qb
