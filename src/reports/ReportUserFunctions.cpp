// The catalogue reports' user functions. Each argument is evaluated before use; numbers of
// the user's locale are read through QLocale() (tests pin it).
#include "reports/ReportUserFunctions.h"

#include "db/TQuery.h"
#include "db/TakeCounter.h"
#include "db/EDBEngineError.h"
#include "reports/ExprError.h"
#include "reports/ExprValues.h"
#include "reports/ReportDataAccess.h"
#include "reports/SqlArgumentPlacing.h"
#include "util/Barcode.h"
#include "util/NumberWords.h"
#include "util/TextEdit.h"
#include "util/TextTokens.h"

#include <QHash>
#include <QLocale>
#include <cmath>

namespace qb::reports {

namespace {

// Inclusive bounds on how many argument texts a function takes.
struct Arity {
    int min, max;
};

const QHash<QString, Arity>& arities()
{
    // The function-local static is built once, on first use. Its keys are upper-case because
    // call() upper-cases the name before the lookup, so function names ignore case. For example,
    // OPENSQL takes 1 to 3 arguments and DATASETTOTEXT takes 0 to 3.
    static const QHash<QString, Arity> table = {
        {QStringLiteral("SETDECIMALS"), {2, 2}},     {QStringLiteral("NUMTOALPHA"), {1, 1}},
        {QStringLiteral("ENCODEASCII"), {2, 2}},     {QStringLiteral("STRKEYSVALUEOF"), {3, 3}},
        {QStringLiteral("PARSETOFLOATSTR"), {1, 1}}, {QStringLiteral("STRISFLOATVALUE"), {1, 1}},
        {QStringLiteral("CEROFILL"), {2, 2}},        {QStringLiteral("OPENSQL"), {1, 3}},
        {QStringLiteral("DATASETTOTEXT"), {0, 3}},   {QStringLiteral("OPENDYNAMICDATASET"), {1, 1}},
        {QStringLiteral("DATAARR_INIT"), {1, 1}},    {QStringLiteral("DATAARR_ADD"), {1, 1}},
        {QStringLiteral("DATAARR_INC"), {1, 1}},     {QStringLiteral("DATAARR_DISPLAY"), {1, 2}},
        {QStringLiteral("PROCLSTVALUES"), {2, 2}},   {QStringLiteral("FILTERCHARS"), {2, 2}},
        {QStringLiteral("BARCODEENCODEGS1"), {1, 1}}, {QStringLiteral("GETCOUNTER"), {1, 1}},
    };
    return table;
}

const QString kNoProcessQuery = QStringLiteral("Query for report process is not defined");
const QString kCrLf = QStringLiteral("\r\n");

QString text(const QVariant& v) { return values::toText(v); }

// In a locale with "," as the decimal mark and "." for grouping, 1234.5 at two places gives
// "1234,50" rather than "1.234,50".
QLocale plainLocale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// The value as a number of the user's locale: numbers as they are, texts read by the locale.
bool readNumber(const QVariant& v, double& number)
{
    // Values already typed as numbers pass straight through. Text is trimmed and parsed by the
    // user's locale, so "1.234,5" reads as 1234.5 only where "," is the decimal mark.
    if (values::isNumber(v)) {
        number = values::toDouble(v);
        return true;
    }
    bool ok = false;
    number = QLocale().toDouble(text(v).trimmed(), &ok);
    return ok;
}

qint64 integerOf(const QVariant& v, const QString& function)
{
    double n = 0;
    // Infinity and NaN are refused along with non-numbers. Finite values are truncated toward
    // zero, so 3.9 gives 3 and -3.9 gives -3.
    if (!readNumber(v, n) || !std::isfinite(n))
        throw ExprError(QStringLiteral("%1: [%2] no es un número").arg(function, text(v)));
    return qint64(std::trunc(n));
}

// A text reduced to "-", "." and digits, in ten-thousandths (0 when it is no number).
qint64 fixedPoint(const QString& raw)
{
    const QString t = NumericChars(raw);
    bool ok = false;
    t.toDouble(&ok);
    if (!ok) return 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    const QString digits = negative ? t.mid(1) : t;
    const int dot = digits.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? digits : digits.left(dot);
    QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);
    // Rounds half up on the fifth decimal, applied to the magnitude. For example, "-1.23456" has
    // fraction "23456"; the '6' at index 4 rounds "2345" up, giving -12346.
    const bool roundUp = fraction.size() > 4 && fraction[4] >= QLatin1Char('5');
    fraction = fraction.left(4).leftJustified(4, QLatin1Char('0'));
    // For example, "12.5" gives 12 * 10000 + 5000 = 125000. A text like ".5" has an empty whole
    // part, which reads as 0.
    qint64 v = whole.toLongLong() * 10000 + fraction.toLongLong() + (roundUp ? 1 : 0);
    return negative ? -v : v;
}

QString fixedText(qint64 tenThousandths, bool currency)
{
    // Currency text uses the locale's own currency format and decimals; only the plain branch
    // below fixes two decimals.
    if (currency) return QLocale().toCurrencyString(double(tenThousandths) / 10000.0);
    // Two decimals, rounded half away from zero, "." as the decimal mark (as the values are read).
    const bool negative = tenThousandths < 0;
    // Adding 50 before dividing the magnitude by 100 rounds to cents: 12345 ten-thousandths gives
    // 124 cents, printed "1.24". A value that rounds to zero cents, such as -40, prints "0.00"
    // with no minus sign.
    const qint64 cents = (std::llabs(tenThousandths) + 50) / 100;
    return QStringLiteral("%1%2.%3").arg(negative && cents ? QStringLiteral("-") : QString())
        .arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

QStringList lines(const QString& list)
{
    QString t = list;
    // CR LF is turned into LF first, so both line endings split alike. One trailing empty piece is
    // dropped, so "a=1\r\nb=2\r\n" gives two lines and an empty text gives none.
    t.replace(kCrLf, QStringLiteral("\n"));
    QStringList out = t.split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

} // namespace

QString SetDecimals(const QVariant& value, const QVariant& decimals)
{
    double number = 0;
    double places = 0;
    // If either argument is not a number, the value's text comes back unchanged rather than
    // raising an error.
    if (!readNumber(value, number) || !readNumber(decimals, places)) return text(value);
    // Places must be a whole number from 0 to 15, so 2.5 or 16 leaves the text as it is. For
    // example, 3.14159 with 2 places gives "3,14" in a comma-decimal locale.
    if (places < 0 || places > 15 || places != std::trunc(places)) return text(value);
    return plainLocale().toString(number, 'f', int(places));
}

QString MergeListValues(const QString& list1, const QString& list2)
{
    QStringList merged = lines(list1);
    // Whether a sum is written as currency is decided per line: only when list 1's old value
    // contains this symbol.
    const QString currencySign = QLocale().currencySymbol();
    for (const QString& line : lines(list2)) {
        const int eq = line.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        int at = -1;
        // Names are matched trimmed and ignoring case, searching the merged list. A name appended
        // earlier from list 2 can therefore absorb a later duplicate in list 2, and the first
        // match wins.
        for (int i = 0; i < merged.size() && at < 0; ++i) {
            const int e = merged[i].indexOf(QLatin1Char('='));
            if ((e < 0 ? merged[i] : merged[i].left(e)).trimmed().compare(name, Qt::CaseInsensitive) == 0) at = i;
        }
        if (at < 0) {
            // A new name is appended verbatim, with its value text left unnormalised.
            merged << line;
            continue;
        }
        const int e = merged[at].indexOf(QLatin1Char('='));
        const QString oldValue = e < 0 ? QString() : merged[at].mid(e + 1);
        // A side with no "=" or no number counts as zero. For example, "Total=10.5" plus
        // "total=2.25" gives 105000 + 22500 = 127500, written "Total=12.75" with list 1's spelling
        // of the name.
        const qint64 sum = fixedPoint(oldValue) + fixedPoint(eq < 0 ? QString() : line.mid(eq + 1));
        const bool currency = !currencySign.isEmpty() && oldValue.contains(currencySign);
        merged[at] = (e < 0 ? merged[at] : merged[at].left(e)) + QLatin1Char('=') + fixedText(sum, currency);
    }
    QString out;
    for (const QString& line : merged) out += line + kCrLf;
    return out;
}

QStringList ReportUserFunctions::names()
{
    // QHash key order is unspecified, so sorting keeps the list stable.
    QStringList n = arities().keys();
    n.sort();
    return n;
}

bool ReportUserFunctions::call(const QString& name, const QStringList& args, const Evaluate& evaluate, QVariant& result)
{
    const QString fn = name.toUpper();
    const auto arity = arities().constFind(fn);
    if (arity == arities().constEnd()) return false;
    // The count is checked before any argument is evaluated, so a wrongly called function
    // evaluates nothing.
    if (args.size() < arity->min || args.size() > arity->max)
        throw ExprError(arity->min == arity->max
                            ? QStringLiteral("%1 recibe %2 argumentos").arg(fn).arg(arity->min)
                            : QStringLiteral("%1 recibe de %2 a %3 argumentos").arg(fn).arg(arity->min).arg(arity->max));
    QVariantList a;
    // Every argument is evaluated in order, even ones a branch ignores. arg(i) yields a null
    // QVariant for an omitted optional argument; a[i] is used only where the arity guarantees
    // index i.
    for (const QString& arg : args) a << evaluate(arg);
    auto arg = [&](int i) { return i < a.size() ? a[i] : QVariant(); };

    if (fn == QLatin1String("SETDECIMALS")) {
        result = SetDecimals(a[0], a[1]);
    } else if (fn == QLatin1String("NUMTOALPHA")) {
        result = NumberToWords(integerOf(a[0], fn));
    } else if (fn == QLatin1String("ENCODEASCII")) {
        // Only the first character of the second argument is passed on; an empty second argument
        // passes an empty string.
        result = DecodeAsciiEscapes(text(a[0]), text(a[1]).left(1));
    } else if (fn == QLatin1String("STRKEYSVALUEOF")) {
        result = KeyedValueOf(text(a[0]), text(a[1]), text(a[2]), QStringLiteral("="));
    } else if (fn == QLatin1String("PARSETOFLOATSTR")) {
        result = NumericChars(text(a[0]));
    } else if (fn == QLatin1String("STRISFLOATVALUE")) {
        double n = 0;
        // The result is a bool telling whether the value reads as a number of the user's locale.
        result = readNumber(a[0], n);
    } else if (fn == QLatin1String("CEROFILL")) {
        result = PadText(text(a[0]), int(integerOf(a[1], fn)), false, QStringLiteral("0"));
    } else if (fn == QLatin1String("FILTERCHARS")) {
        result = FilterChars(text(a[0]), text(a[1]), QString());
    } else if (fn == QLatin1String("BARCODEENCODEGS1")) {
        result = EncodeBarcodeGS1(text(a[0]));
    } else if (fn == QLatin1String("OPENSQL")) {
        const QString sqlTemplate = text(a[0]);
        // Both the process query and the data access are required; the message names the template
        // that could not run.
        if (!m_processQuery || !m_access)
            throw ExprError(QStringLiteral("%1%2Can't execute [%3]").arg(kNoProcessQuery, kCrLf, sqlTemplate));
        // Only text whose trimmed, upper-cased form starts with "SELECT " followed by a space
        // passes. A tab or line break right after SELECT is refused as well.
        if (!sqlTemplate.trimmed().toUpper().startsWith(QLatin1String("SELECT ")))
            throw ExprError(QStringLiteral("SQL is not process [%1]. Other than SELECT commands are disabled for security issues")
                                .arg(sqlTemplate));
        QString statement, error;
        // The second and third arguments fill the "%s" places in order; an omitted one arrives as
        // the text of a null value.
        if (!PlaceSqlArguments(sqlTemplate, {text(arg(1)), text(arg(2))}, statement, error)) throw ExprError(error);
        result = m_access->openSql(*m_processQuery, statement, error);
    } else if (fn == QLatin1String("DATASETTOTEXT")) {
        if (!m_processQuery || !m_access) throw ExprError(kNoProcessQuery);
        // An empty separator, whether given or omitted, falls back to "," between fields and CR LF
        // between records. Note that dataSetToText takes the record separator before the field
        // separator.
        const QString fieldSep = text(arg(1)).isEmpty() ? QStringLiteral(",") : text(arg(1));
        const QString recordSep = text(arg(2)).isEmpty() ? kCrLf : text(arg(2));
        try {
            result = m_access->dataSetToText(*m_processQuery, recordSep, fieldSep, text(arg(0)));
        } catch (const EDBEngineError& e) {
            throw ExprError(e.message());
        }
    } else if (fn == QLatin1String("OPENDYNAMICDATASET")) {
        if (!m_dynamicQuery || !m_access) throw ExprError(QStringLiteral("No hay un conjunto de datos dinámico para este reporte"));
        QString error;
        // The statement goes through as written, with none of OPENSQL's SELECT check or "%s"
        // placing.
        result = m_access->openSql(*m_dynamicQuery, text(a[0]), error);
    } else if (fn == QLatin1String("DATAARR_INIT")) {
        const qint64 count = integerOf(a[0], fn);
        // DATAARR_INIT replaces the whole array with `count` zeros (0.0), discarding earlier
        // content; the size is capped at one million.
        if (count < 0 || count > 1000000) throw ExprError(QStringLiteral("DATAARR_INIT: %1 elementos no es un tamaño válido").arg(count));
        m_dataArray = QVariantList(int(count), QVariant(0.0));
        result = true;
    } else if (fn == QLatin1String("DATAARR_ADD")) {
        // The evaluated value is appended as it is, of any type, growing the array past its
        // initial size.
        m_dataArray << a[0];
        result = true;
    } else if (fn == QLatin1String("DATAARR_INC")) {
        const qint64 index = integerOf(a[0], fn);
        if (index < 0 || index >= m_dataArray.size())
            throw ExprError(QStringLiteral("DATAARR_INC: el índice %1 está fuera del arreglo de %2 elementos").arg(index).arg(m_dataArray.size()));
        QVariant& e = m_dataArray[int(index)];
        double n = 0;
        // A null or empty element counts as zero, and the element then holds a double. For
        // example, "3" becomes 4.0.
        if (values::isNull(e) || text(e).isEmpty()) n = 0;
        else if (!readNumber(e, n)) throw ExprError(QStringLiteral("DATAARR_INC: el elemento %1 [%2] no es un número").arg(index).arg(text(e)));
        e = n + 1;
        result = true;
    } else if (fn == QLatin1String("DATAARR_DISPLAY")) {
        result = dataArrayDisplay(int(integerOf(a[0], fn)), text(arg(1)));
    } else if (fn == QLatin1String("PROCLSTVALUES")) {
        result = MergeListValues(text(a[0]), text(a[1]));
    } else if (fn == QLatin1String("GETCOUNTER")) {
        result = getCounter(text(a[0]));
    }
    return true;
}

QVariant ReportUserFunctions::dataArrayDisplay(int mode, const QString& labels) const
{
    // Mode 0 joins each element's text with ", ", mode 1 builds a tally, and any other mode gives
    // an empty text.
    if (mode == 0) {
        QStringList parts;
        for (const QVariant& e : m_dataArray) parts << text(e);
        return parts.join(QStringLiteral(", "));
    }
    if (mode != 1) return QString();
    QList<double> numbers;
    double sum = 0;
    for (const QVariant& e : m_dataArray) {
        double n = 0;
        // Elements that are not numbers count as zero in both the tally and the sum.
        if (!readNumber(e, n)) n = 0;
        numbers << n;
        sum += n;
    }
    const QStringList names = labels.split(QLatin1Char(','));
    const QLocale locale = plainLocale();
    QString out;
    for (int i = 0; i < numbers.size(); ++i) {
        // Elements 3 and 1 give a sum of 4 and lines with 75.0 and 25.0. An all-zero array gives
        // 0.0 instead of dividing by zero.
        const double percent = sum == 0 ? 0.0 : numbers[i] * 100.0 / sum;
        // The count is right-aligned to width 5 and the percent to width 6 with one decimal. The
        // label is the one at the same position in the comma-separated list, or empty when labels
        // run out.
        out += QStringLiteral("%1 Pacientes. %2 % - %3").arg(qRound64(numbers[i]), 5)
                   .arg(locale.toString(percent, 'f', 1), 6).arg(i < names.size() ? names[i] : QString()) + kCrLf;
    }
    return out;
}

qint64 ReportUserFunctions::getCounter(const QString& name)
{
    // The key is trimmed and upper-cased, so " folio " and "FOLIO" share one entry.
    const QString key = name.trimmed().toUpper();
    const QString prefix = key + QLatin1Char('=');
    // A counter already taken in this run is answered from the cache without touching the
    // database.
    for (const QString& line : m_counterCache)
        if (line.startsWith(prefix)) return line.mid(prefix.size()).toLongLong();
    // Only the process query is needed here; its DatabaseName selects the database holding the
    // counter.
    if (!m_processQuery) throw ExprError(kNoProcessQuery);
    qint64 value = 0;
    try {
        value = TakeCounter(m_processQuery->DatabaseName(), key);
    } catch (const EDBEngineError& e) {
        throw ExprError(e.message());
    }
    // Caching "KEY=value" makes every later GETCOUNTER of the same name in this run return the
    // same number.
    m_counterCache << QStringLiteral("%1=%2").arg(key).arg(value);
    return value;
}

} // namespace qb::reports
