// Typed cell text to field values; see the header for the rules.
#include "db/FieldInput.h"

#include "db/CodePage.h"
#include "db/FieldType.h"
#include "db/GridText.h"
#include "db/ValueText.h"

#include <QDate>
#include <QRegularExpression>
#include <limits>

namespace qb {

namespace {

// Answers true for an empty view; readTypedDate tests for empty parts before calling this.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Order of day, month and year in the locale's short date format: e.g. "dMy".
QString dateOrder(const QLocale& locale)
{
    QString order;
    // Keeps only the first occurrence of each of d, M and y, so "dd/MM/yyyy" gives "dMy" and
    // "MM/dd/yy" gives "Mdy".
    for (QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        const char ch = c.toLatin1();
        if ((ch == 'd' || ch == 'M' || ch == 'y') && !order.contains(QLatin1Char(ch))) order += QLatin1Char(ch);
    }
    // A format that does not name all three parts falls back to day, month, year.
    return order.size() == 3 ? order : QStringLiteral("dMy");
}

// The value is null; FieldInput::ok() looks only at the message.
FieldInput refuse(const QString& message) { return FieldInput{QVariant(), message}; }

FieldInput parseNumber(const QString& text, const FieldDef& def, const QLocale& locale)
{
    QString canonical;
    if (!readTypedNumber(text, locale, &canonical)) {
        // Both marks are counted only to choose the hint, so "1.234,5" gets the advice about a
        // single decimal mark and no thousands separator.
        const int marks = int(text.count(QLatin1Char('.')) + text.count(QLatin1Char(',')));
        QString message = QStringLiteral("'%1' no es un número válido para el campo %2").arg(text, def.name);
        if (marks > 1)
            message += QStringLiteral(": escríbalo con una sola marca decimal y sin separador de miles");
        return refuse(message);
    }
    const bool negative = canonical.startsWith(QLatin1Char('-'));
    const QString digits = negative ? canonical.mid(1) : canonical;
    const int point = int(digits.indexOf(QLatin1Char('.')));
    const QString intPart = point < 0 ? digits : digits.left(point);
    // The canonical form has no '+', and a '-' only for a nonzero number. Dropping trailing zeros
    // makes "2.50" count one decimal and lets "3.0" go into an integer field.
    QString frac = point < 0 ? QString() : digits.mid(point + 1);
    while (frac.endsWith(QLatin1Char('0'))) frac.chop(1);

    if (isIntegerType(def.type)) {
        if (!frac.isEmpty())
            return refuse(QStringLiteral("El campo %1 no admite decimales ('%2')").arg(def.name, text));
        // The sign counts toward the width: size 3 takes "-99" and "999" but refuses "-100".
        // Leading zeros were already stripped, so "007" is one digit.
        if (def.size > 0 && int(intPart.size()) + (negative ? 1 : 0) > def.size)
            return refuse(QStringLiteral("'%1' no cabe en el campo %2 (tamaño %3)").arg(text, def.name).arg(def.size));
        bool ok = false;
        const qint64 v = (negative ? QStringLiteral("-") + intPart : intPart).toLongLong(&ok);
        // The default range is 32-bit int, used for ftInteger and ftAutoInc; ftSmallint and ftWord
        // narrow it and ftLargeint widens it to 64 bits.
        qint64 lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        if (def.type == ftSmallint) { lo = -32768; hi = 32767; }
        else if (def.type == ftWord) { lo = 0; hi = 65535; }
        else if (def.type == ftLargeint) { lo = std::numeric_limits<qint64>::min(); hi = std::numeric_limits<qint64>::max(); }
        // toLongLong fails on digits beyond the 64-bit range, so such a number is refused as out
        // of range instead of wrapping.
        if (!ok || v < lo || v > hi)
            return refuse(QStringLiteral("'%1' está fuera del rango del campo %2 (%3 a %4)")
                              .arg(text, def.name).arg(lo).arg(hi));
        // Only ftLargeint keeps a qint64; the range check makes every other integer type fit in
        // int.
        return FieldInput{def.type == ftLargeint ? QVariant(v) : QVariant(int(v)), QString()};
    }

    // Fields of a declared width or number of decimals take only what they can hold.
    if (def.size > 0 || def.decimals > 0) {
        // Trailing zeros are already gone, so "1.50" passes with one decimal; with two declared
        // decimals "1.234" is refused, naming 3.
        if (frac.size() > def.decimals) {
            if (def.decimals == 0)
                return refuse(QStringLiteral("El campo %1 no admite decimales ('%2')").arg(def.name, text));
            return refuse(QStringLiteral("El campo %1 admite %2 decimales ('%3' tiene %4)")
                              .arg(def.name).arg(def.decimals).arg(text).arg(frac.size()));
        }
        // The width is that of the stored form: sign, integer digits, then the point and all
        // declared decimals, even if fewer were typed. With size 6 and 2 decimals, "-12.5" gives
        // 1+2+1+2 = 6 and fits; "-123.5" gives 7 and is refused.
        const int width = (negative ? 1 : 0) + int(intPart.size()) + (def.decimals > 0 ? 1 + def.decimals : 0);
        if (def.size > 0 && width > def.size)
            return refuse(QStringLiteral("'%1' no cabe en el campo %2 (tamaño %3 con %4 decimales)")
                              .arg(text, def.name).arg(def.size).arg(def.decimals));
    }
    bool ok = false;
    const double d = canonical.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return refuse(QStringLiteral("'%1' no es un número válido para el campo %2").arg(text, def.name));
    // Every non-integer numeric type comes back as a double. No rounding is needed because extra
    // decimals were refused above.
    return FieldInput{d, QString()};
}

FieldInput parseLogical(const QString& text, const FieldDef& def)
{
    // Upper-casing makes the match ignore case, so "sí", "Si" and "yes" all count as true.
    // parseFieldInput has already trimmed the text and handled an empty one.
    const QString u = text.toUpper();
    static const QStringList yes = {QStringLiteral("VERDADERO"), QStringLiteral("V"), QStringLiteral("TRUE"),
                                    QStringLiteral("T"), QStringLiteral("SÍ"), QStringLiteral("SI"),
                                    QStringLiteral("S"), QStringLiteral("YES"), QStringLiteral("Y"),
                                    QStringLiteral("1")};
    static const QStringList no = {QStringLiteral("FALSO"), QStringLiteral("F"), QStringLiteral("FALSE"),
                                   QStringLiteral("NO"), QStringLiteral("N"), QStringLiteral("0")};
    if (yes.contains(u)) return FieldInput{true, QString()};
    if (no.contains(u)) return FieldInput{false, QString()};
    // Any other word or number, such as "2", is refused.
    return refuse(QStringLiteral("'%1' no es un valor lógico para el campo %2 (escriba Verdadero o Falso)")
                      .arg(text, def.name));
}

FieldInput parseText(const QString& text, const FieldDef& def, const CodePage* codePage)
{
    QString value = text;
    if (isMemoType(def.type)) {
        // Memo lines are stored with CR LF, whatever the editor used.
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The first replace collapses existing pairs so this one does not double them: "a\r\nb\nc"
        // becomes "a\r\nb\r\nc". A lone CR stays as it is.
        value.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    if (codePage) {
        bool lossless = true;
        // The whole text is encoded once to see whether anything is lost. Only then is each code
        // point encoded alone, listing each character that does not fit once, in order of first
        // appearance.
        codePage->encode(value, &lossless);
        if (!lossless) {
            // Name the characters, so the user knows what to change in a long text.
            QStringList lost;
            for (char32_t c : value.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                bool fits = true;
                codePage->encode(one, &fits);
                if (!fits && !lost.contains(one)) lost << one;
            }
            return refuse(QStringLiteral("El texto del campo %1 tiene caracteres que la página de códigos "
                                         "de la tabla (%2) no puede guardar: %3")
                              .arg(def.name, codePage->name(), lost.join(QLatin1Char(' '))));
        }
    }
    if (isStringType(def.type) && def.size > 0) {
        // Trailing blanks are dropped only for the byte count, so "ab   " fits a field of size 2;
        // the accepted value still keeps them.
        QString stored = value;
        while (stored.endsWith(QLatin1Char(' '))) stored.chop(1);
        // With a code page the limit is in encoded bytes, so a character stored as several bytes
        // counts that many times; without one, each UTF-16 unit counts as one.
        const int bytes = textBytes(stored, codePage);
        if (bytes > def.size)
            return refuse(QStringLiteral("El texto ocupa %1 bytes y el campo %2 admite %3: acórtelo")
                              .arg(bytes).arg(def.name).arg(def.size));
    }
    return FieldInput{value, QString()};
}

} // namespace

bool readTypedNumber(const QString& textIn, const QLocale& locale, QString* canonical)
{
    Q_UNUSED(locale); // either mark is read as decimal when it is the only one
    // Surrounding whitespace is ignored and only one leading sign is taken off, so "+-1" is
    // refused because its second sign is not a digit.
    QString t = textIn.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    int marks = 0;
    qsizetype markAt = -1;
    // Any character other than a digit or one of the two marks refuses the text, so exponents,
    // grouping blanks and currency signs all fail.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) { ++marks; markAt = i; }
        else if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    // "1,234.5" is refused rather than guessed at, while a lone mark is always decimal, so "1,234"
    // reads as 1.234.
    if (marks > 1) return false;
    QString intPart = markAt < 0 ? t : t.left(markAt);
    const QString frac = markAt < 0 ? QString() : t.mid(markAt + 1);
    // A bare mark or a bare sign has neither part and is refused; ".5" and "5." are accepted as
    // 0.5 and 5.
    if (intPart.isEmpty() && frac.isEmpty()) return false;
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0'))) intPart.remove(0, 1);
    // Leading zeros are reduced to one digit, so "007.10" becomes "7.10". The fraction keeps its
    // trailing zeros here; parseNumber drops them.
    if (intPart.isEmpty()) intPart = QStringLiteral("0");
    QString out = intPart;
    if (!frac.isEmpty()) out += QLatin1Char('.') + frac;
    bool zero = true;
    for (QChar c : out) if (c != QLatin1Char('0') && c != QLatin1Char('.')) zero = false;
    // The sign is kept only when some digit is nonzero, so "-0.00" yields "0.00" and never a
    // negative zero.
    if (negative && !zero) out.prepend(QLatin1Char('-'));
    if (canonical) *canonical = out;
    return true;
}

QDate readTypedDate(const QString& textIn, const QLocale& locale)
{
    // A run of separators counts as one, and kinds may be mixed: "1 / 2-2024" splits into 1, 2 and
    // 2024.
    static const QRegularExpression separators(QStringLiteral("[/\\-. ]+"));
    const QStringList parts = textIn.trimmed().split(separators);
    // Exactly three parts are needed, so "2024-01" or a date followed by a time is refused.
    if (parts.size() != 3) return {};
    for (const QString& p : parts)
        if (p.isEmpty() || p.size() > 4 || !allDigits(p)) return {};
    int day = 0, month = 0, year = 0;
    QString yearText;
    // A four-digit first part is always read as year, month, day, whatever the locale's order.
    if (parts[0].size() == 4) {                 // ISO: yyyy-mm-dd
        yearText = parts[0];
        month = parts[1].toInt();
        day = parts[2].toInt();
        if (parts[1].size() > 2 || parts[2].size() > 2) return {};
    } else {
        const QString order = dateOrder(locale);
        for (int i = 0; i < 3; ++i) {
            const QChar which = order.at(i);
            if (which == QLatin1Char('y')) { yearText = parts[i]; continue; }
            // In locale order the day and month take at most two digits; the year part may have 1,
            // 2 or 4 digits, since three are refused below.
            if (parts[i].size() > 2) return {};
            (which == QLatin1Char('d') ? day : month) = parts[i].toInt();
        }
    }
    if (yearText.size() == 3) return {};
    year = yearText.toInt();
    // Years of one or two digits use the pivot: "49" becomes 2049, "50" becomes 1950 and "5"
    // becomes 2005.
    if (yearText.size() <= 2) year += year < kTwoDigitYearPivot ? 2000 : 1900;
    // Refuses a year of 0000, which a four-digit year text can still give.
    if (year < 1) return {};
    return QDate(year, month, day);  // invalid for an impossible day or month
}

int textBytes(const QString& text, const CodePage* codePage)
{
    return codePage ? int(codePage->encode(text).size()) : int(text.size());
}

FieldInput parseFieldInput(const QString& text, const FieldDef& def, const QLocale& locale,
                           const CodePage* codePage)
{
    // Text and memo fields get the raw text, so blanks the user typed are kept, and an empty text
    // gives an empty string rather than the null that other types get.
    if (isStringType(def.type) || isMemoType(def.type))
        return parseText(text, def, codePage);
    const QString t = text.trimmed();
    // For every other type, a blank cell means a null value, which clears the field.
    if (t.isEmpty()) return FieldInput{QVariant(), QString()};
    if (isNumericType(def.type)) return parseNumber(t, def, locale);
    if (def.type == ftBoolean) return parseLogical(t, def);
    if (def.type == ftDate) {
        const QDate d = readTypedDate(t, locale);
        if (!d.isValid())
            return refuse(QStringLiteral("'%1' no es una fecha válida para el campo %2 (escriba %3)")
                              .arg(t, def.name, gridDateHint(locale)));
        return FieldInput{d, QString()};
    }
    if (def.type == ftDateTime || def.type == ftTimeStamp) {
        // The date ends at the first blank, so the date part cannot use blanks as separators: "1 2
        // 2024 10:00" gives "1" as the date and is refused.
        const int sp = int(t.indexOf(QLatin1Char(' ')));
        const QDate d = readTypedDate(sp < 0 ? t : t.left(sp), locale);
        bool ok = false;
        // With no blank, the time is midnight, so "3/4/2024" becomes 00:00:00 of that day.
        const QVariant time = sp < 0 ? QVariant(QTime(0, 0)) : textToValue(t.mid(sp + 1).trimmed(), ftTime, &ok);
        if (d.isValid() && time.isValid()) return FieldInput{QDateTime(d, time.toTime()), QString()};
        return refuse(QStringLiteral("'%1' no es una fecha y hora válida para el campo %2 (escriba %3 hh:mm:ss)")
                          .arg(t, def.name, gridDateHint(locale)));
    }
    bool ok = false;
    // Any remaining type, such as ftTime, is read by textToValue, and any failure it reports
    // becomes a generic refusal.
    const QVariant v = textToValue(t, def.type, &ok);
    if (!ok) return refuse(QStringLiteral("'%1' no es un valor válido para el campo %2").arg(t, def.name));
    return FieldInput{v, QString()};
}

} // namespace qb
