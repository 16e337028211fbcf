// The built-in functions of report expressions. Null arguments give null, except in the
// text functions, where null is the empty text.
#include "reports/ExprFunctions.h"
#include "reports/ExprError.h"
#include "reports/ExprValues.h"
#include "reports/Expression.h"

#include <QDateTime>
#include <QHash>
#include <cmath>

namespace qb::reports {

namespace {

// Minimum and maximum argument counts a call must have.
struct Arity {
    int min, max;
};

const QHash<QString, Arity>& arities()
{
    // Keys are upper-case and lookups are exact, so callers must pass names already upper-cased.
    static const QHash<QString, Arity> table = {
        {QStringLiteral("FORMATFLOAT"), {2, 2}}, {QStringLiteral("FORMATDATETIME"), {2, 2}},
        {QStringLiteral("STR"), {1, 1}},         {QStringLiteral("COPY"), {3, 3}},
        {QStringLiteral("LENGTH"), {1, 1}},      {QStringLiteral("POS"), {2, 2}},
        {QStringLiteral("TRIM"), {1, 1}},        {QStringLiteral("UPPERCASE"), {1, 1}},
        {QStringLiteral("LOWERCASE"), {1, 1}},   {QStringLiteral("INT"), {1, 1}},
        {QStringLiteral("ROUND"), {1, 1}},       {QStringLiteral("ABS"), {1, 1}},
        {QStringLiteral("STRTODATE"), {1, 1}},
    };
    return table;
}

QString text(const QVariant& v) { return values::toText(v); }

} // namespace

bool builtinArity(const QString& name, int& minArgs, int& maxArgs)
{
    // Names not in the table answer false and leave minArgs and maxArgs untouched.
    const auto it = arities().constFind(name);
    if (it == arities().constEnd()) return false;
    minArgs = it->min;
    maxArgs = it->max;
    return true;
}

QString qtDateMask(const QString& mask)
{
    // Delphi: m/mm after h or hh is minutes, n/nn minutes, am/pm and a/p the 12-hour clock.
    QString out;
    bool afterHour = false;
    const int n = int(mask.size());
    for (int i = 0; i < n;) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        // Quoted text becomes a Qt literal with inner single quotes doubled; an unclosed quote
        // runs to the end of the mask.
        if (c == u'"' || c == u'\'') {
            int j = i + 1;
            while (j < n && mask[j] != c) ++j;
            out += u'\'' + mask.mid(i + 1, j - i - 1).replace(u'\'', QStringLiteral("''")) + u'\'';
            i = j + 1;
            continue;
        }
        int run = 1;
        while (i + run < n && mask[i + run].toLower() == lc) ++run;
        if (mask.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("AP");
            i += 5;
            continue;
        }
        switch (lc.unicode()) {
        // Non-letters keep afterHour as it was, so in "hh:mm" the colon does not stop mm being
        // read as minutes.
        case u'd': out += QString(qMin(run, 4), u'd'); afterHour = false; break;
        // One or two y give "yy"; any longer run gives "yyyy".
        case u'y': out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); afterHour = false; break;
        case u'h': out += QString(qMin(run, 2), u'h'); afterHour = true; break;
        case u'n': out += QString(qMin(run, 2), u'm'); afterHour = false; break;
        case u's': out += QString(qMin(run, 2), u's'); afterHour = false; break;
        case u'z': out += QStringLiteral("zzz"); break;
        case u'm':
            if (afterHour && run <= 2) out += QString(run, u'm');
            else out += QString(qMin(run, 4), u'M');
            afterHour = false;
            break;
        default:
            // Other letters are quoted so Qt does not read them as format codes.
            if (c.isLetter()) out += u'\'' + QString(run, c) + u'\'';
            else out += QString(run, c);
        }
        i += run;
    }
    return out;
}

// Arguments are indexed directly, so the argument count must already have been checked against
// builtinArity.
QVariant callBuiltin(const QString& name, const QList<QVariant>& a, const QLocale& locale)
{
    using namespace values;
    if (name == u"FORMATFLOAT") {
        if (isNull(a[1])) return QString();
        return formatFloat(text(a[0]), toDouble(a[1]), locale);
    }
    if (name == u"FORMATDATETIME") {
        if (isNull(a[1])) return QString();
        const QDateTime dt = toDateTime(a[1]);
        return locale.toString(dt, qtDateMask(text(a[0])));
    }
    if (name == u"STR") return isNull(a[0]) ? QVariant() : QVariant(valueToText(a[0], locale));
    if (name == u"COPY") {
        const QString s = text(a[0]);
        const qint64 start = qint64(toDouble(a[1])), count = qint64(toDouble(a[2]));
        if (start < 1 || count <= 0 || start > s.size()) return QString();
        // 1-based: COPY('abcdef', 2, 3) gives 'bcd'; a count running past the end is cut short by
        // mid.
        return s.mid(start - 1, count);
    }
    if (name == u"LENGTH") return qint64(text(a[0]).size());
    // 1-based position, or 0 when the first text is not in the second (indexOf gives -1).
    if (name == u"POS") return qint64(text(a[1]).indexOf(text(a[0])) + 1);
    if (name == u"TRIM") return text(a[0]).trimmed();
    if (name == u"UPPERCASE") return text(a[0]).toUpper();
    if (name == u"LOWERCASE") return text(a[0]).toLower();
    // The text functions above have already answered; from here on, a null first argument gives
    // null.
    if (isNull(a[0])) return QVariant();
    if (name == u"INT") return number(std::trunc(toDouble(a[0])));
    // std::round rounds halves away from zero (2.5 gives 3, -2.5 gives -3), while INT truncates
    // toward zero (-2.7 gives -2).
    if (name == u"ROUND") return number(std::round(toDouble(a[0])));
    // An integer argument stays an integer; any other value becomes a double.
    if (name == u"ABS") return a[0].typeId() == QMetaType::LongLong ? QVariant(qAbs(a[0].toLongLong())) : QVariant(std::fabs(toDouble(a[0])));
    if (name == u"STRTODATE") {
        if (isDate(a[0])) return a[0];
        const QString s = text(a[0]).trimmed();
        // Tries ISO first, then the locale's short format, then day/month/year; a value that is
        // already a date is returned as it is.
        QDate d = QDate::fromString(s, Qt::ISODate);
        if (!d.isValid()) d = locale.toDate(s, QLocale::ShortFormat);
        if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("d/M/yyyy"));
        if (!d.isValid()) throw ExprError(QStringLiteral("'%1' no es una fecha válida").arg(s));
        return d;
    }
    throw ExprError(QStringLiteral("Función desconocida: %1").arg(name));
}

} // namespace qb::reports
