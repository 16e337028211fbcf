// Arithmetic, comparison and conversions of expression values. Null (an invalid QVariant)
// propagates through every operator; '+' joins texts; a date plus a number adds days.
#include "reports/ExprValues.h"
#include "reports/ExprError.h"

#include <QDateTime>
#include <cmath>

namespace qb::reports::values {

// Both an invalid QVariant and a valid one holding a null value, such as a null QDate, count as
// null.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray; }
bool isDate(const QVariant& v) { return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime; }

// Numbers of integer types. arithmetic gives these the qint64 path.
static bool isIntegral(const QVariant& v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Spanish kind names for error messages. Unknown kinds fall back to Qt's type name.
static QString kindName(const QVariant& v)
{
    if (isNull(v)) return QStringLiteral("nulo");
    if (isNumber(v)) return QStringLiteral("número");
    if (isText(v)) return QStringLiteral("texto");
    if (isDate(v)) return QStringLiteral("fecha");
    if (v.typeId() == QMetaType::Bool) return QStringLiteral("lógico");
    return QString::fromLatin1(v.typeName());
}

double toDouble(const QVariant& v)
{
    if (isNumber(v)) return v.toDouble();
    // true becomes 1 and false 0, so Bool takes part in arithmetic. Null, texts and dates throw.
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    throw ExprError(QStringLiteral("Se esperaba un número y hay un valor de tipo %1").arg(kindName(v)));
}

QString toText(const QVariant& v)
{
    if (isNull(v)) return QString();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Uses 15 significant digits, so 0.1 + 0.2 prints as 0.3 rather than 0.30000000000000004.
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(Qt::ISODate);
    return v.toString();
}

bool toBool(const QVariant& v)
{
    // Null reads as false. Any nonzero number is true. Texts and dates throw.
    if (isNull(v)) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumber(v)) return v.toDouble() != 0;
    throw ExprError(QStringLiteral("Se esperaba un valor lógico y hay un valor de tipo %1").arg(kindName(v)));
}

QDateTime toDateTime(const QVariant& v)
{
    // A QDate becomes the start of that day in local time.
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    throw ExprError(QStringLiteral("Se esperaba una fecha y hay un valor de tipo %1").arg(kindName(v)));
}

QVariant number(double value)
{
    // 6.0 becomes qint64 6, while 2.5 stays a double. The 9e15 bound stays below 2^53 (about
    // 9.007e15), within which doubles hold integers exactly.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15) return qint64(value);
    return value;
}

QVariant arithmetic(QChar op, const QVariant& a, const QVariant& b)
{
    if (isNull(a) || isNull(b)) return QVariant();
    // If either side is text, '+' joins both as text: 'A' + 1 gives "A1" and 'x' + 1.5 gives
    // "x1.5".
    if (op == u'+' && (isText(a) || isText(b))) return toText(a) + toText(b);
    if (isDate(a) && (op == u'+' || op == u'-') && isNumber(b)) {
        // The day count is floored: date + 1.7 adds 1 day, and date + (-0.5) adds -1.
        const qint64 days = qint64(std::floor(toDouble(b)));
        if (a.typeId() == QMetaType::QDate) return a.toDate().addDays(op == u'+' ? days : -days);
        return a.toDateTime().addDays(op == u'+' ? days : -days);
    }
    // Gives the whole days between the calendar dates, ignoring times: 10 March minus 1 March
    // gives 9.
    if (op == u'-' && isDate(a) && isDate(b)) return qint64(toDateTime(b).date().daysTo(toDateTime(a).date()));
    if (isIntegral(a) && isIntegral(b) && op != u'/') {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        qint64 r = 0;
        switch (op.unicode()) {
        // On overflow, break skips the return and the computation is redone in floating point
        // below.
        case u'+': if (!__builtin_add_overflow(x, y, &r)) return r; break;
        case u'-': if (!__builtin_sub_overflow(x, y, &r)) return r; break;
        case u'*': if (!__builtin_mul_overflow(x, y, &r)) return r; break;
        case u'd':
        case u'm':
            if (y == 0) throw ExprError(QStringLiteral("División por cero"));
            // Minimum divided by -1 is the one qint64 quotient that overflows, so DIV returns it
            // as a double. MOD returns 0.
            if (x == std::numeric_limits<qint64>::min() && y == -1) return op == u'd' ? QVariant(double(x) * -1) : QVariant(qint64(0));
            return op == u'd' ? x / y : x % y;
        }
        // an overflow of + - * goes on in floating point
    }
    const double x = toDouble(a), y = toDouble(b);
    switch (op.unicode()) {
    case u'+': return x + y;
    case u'-': return x - y;
    case u'*': return x * y;
    case u'/':
        if (y == 0) throw ExprError(QStringLiteral("División por cero"));
        return x / y;
    case u'd':
    // Both sides are truncated toward zero first: 7.9 DIV 2.5 becomes 7 DIV 2 = 3, and 7.9 MOD 2.5
    // gives 7 - 3*2 = 1. A divisor that truncates to 0, as in 1 MOD 0.5, throws.
    case u'm': {
        const double ty = std::trunc(y);
        if (ty == 0) throw ExprError(QStringLiteral("División por cero"));
        const double q = std::trunc(std::trunc(x) / ty);
        return op == u'd' ? number(q) : number(std::trunc(x) - q * ty);
    }
    }
    throw ExprError(QStringLiteral("Operador desconocido"));
}

int compare(const QVariant& a, const QVariant& b)
{
    // Numbers and Bool compare numerically, so TRUE = 1 holds.
    if ((isNumber(a) || a.typeId() == QMetaType::Bool) && (isNumber(b) || b.typeId() == QMetaType::Bool)) {
        const double x = toDouble(a), y = toDouble(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isText(a) && isText(b)) {
        // Texts compare case-sensitively, by UTF-16 code units.
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (isDate(a) && isDate(b)) {
        // Both sides compare as date-times, with a QDate taken at its midnight. So a date equals a
        // date-time at that date's midnight.
        const QDateTime x = toDateTime(a), y = toDateTime(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Mixed kinds, such as text against a number, throw instead of converting.
    throw ExprError(QStringLiteral("No se puede comparar un valor de tipo %1 con uno de tipo %2")
                        .arg(kindName(a), kindName(b)));
}

} // namespace qb::reports::values
