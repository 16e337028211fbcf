// Parser and evaluator of the record filter language. The parser turns the text into a
// small flat program (AND/OR/NOT nodes over comparisons whose constants are already in
// the field's type); matches() walks it per record without allocating on the usual
// paths (text values are compared as views, trimmed of their trailing blanks).
#include "db/FilterExpression.h"

#include "db/EDBEngineError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringView>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qb {

namespace {

// The six comparison operators. The parser takes them from the symbols =, <>, <, >, <= and >=, and
// applyOp turns a three-way result into each operator's truth.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
// How a field's values are compared, chosen from the field's type by classOf. None marks a type
// that requireComparable refuses at parse time, so no built comparison keeps it.
enum class ValueClass { Text, Number, Bool, Date, Time, DateTime, None };
// Token kinds. AND, OR, NOT, IS and NULL are lexed as names first and then recognised
// case-insensitively. Field covers both bare names and names in brackets.
enum class TokKind {
    End, Field, String, Number, LParen, RParen, Compare, And, Or, Not, Is, Null
};

struct Token {
    TokKind kind = TokKind::End;
    int pos = 0;        // 0-based index of the first character
    QString text;       // field name, constant text or number literal
    Op op = Op::Eq;     // for TokKind::Compare
    // Set for a name written in brackets. resolveField then also tries a trimmed match, and
    // describe shows the brackets again in messages.
    bool bracketed = false;
};

// A number as read from a constant or a value: exact when integral, else a double.
struct NumKey {
    // isInt chooses which member holds the number: i when true, d when false. parseNumber fills d
    // for integers too, but numberOf leaves it 0, so readers must test isInt first.
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
};

// 24 × 60 × 60 × 1000. A DateTime key is the Julian day × msPerDay plus the milliseconds since
// midnight.
constexpr qint64 msPerDay = 86400000;
// Limit on the levels counted by enter(): each open parenthesis and each NOT. It bounds the
// parser's recursion, and so the depth that evalNode and SqlWriter::node later recurse through.
constexpr int maxNesting = 200;
// No date or time text is longer; longer constants are refused without trying formats.
constexpr qsizetype maxDateTextLength = 64;

// The operator seen from the other side. It is used when the constant is written first, so "5 < f"
// is stored as "f > 5". Eq and Ne stay as they are.
Op flipped(Op op)
{
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Gt: return Op::Lt;
    case Op::Le: return Op::Ge;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

// cmp follows threeWay: negative, zero or positive. The final return is only reached for a value
// outside the enum.
bool applyOp(Op op, int cmp)
{
    switch (op) {
    case Op::Eq: return cmp == 0;
    case Op::Ne: return cmp != 0;
    case Op::Lt: return cmp < 0;
    case Op::Gt: return cmp > 0;
    case Op::Le: return cmp <= 0;
    case Op::Ge: return cmp >= 0;
    }
    return false;
}

// Uses only operator<. Double callers exclude NaN before calling, because with NaN both tests fail
// and the result would read as equal.
template <typename T> int threeWay(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// The order matters: the string, memo and numeric helper tests run before the switch. ftUnknown
// and ftVariant are compared as text. Every type not listed, binary included, gives None.
ValueClass classOf(TFieldType t)
{
    if (isStringType(t) || isMemoType(t) || t == ftUnknown || t == ftVariant)
        return ValueClass::Text;
    if (isNumericType(t))
        return ValueClass::Number;
    switch (t) {
    case ftBoolean: return ValueClass::Bool;
    case ftDate: return ValueClass::Date;
    case ftTime: return ValueClass::Time;
    case ftDateTime: case ftTimeStamp: return ValueClass::DateTime;
    default: return ValueClass::None;
    }
}

// The type's name for error messages. A type with no ValueClass falls back to "binario" or to
// fieldTypeName.
QString typeText(TFieldType t)
{
    switch (classOf(t)) {
    case ValueClass::Text: return QStringLiteral("texto");
    case ValueClass::Number: return QStringLiteral("numérico");
    case ValueClass::Bool: return QStringLiteral("lógico");
    case ValueClass::Date: return QStringLiteral("fecha");
    case ValueClass::Time: return QStringLiteral("hora");
    case ValueClass::DateTime: return QStringLiteral("fecha y hora");
    case ValueClass::None: break;
    }
    return isBinaryType(t) ? QStringLiteral("binario") : fieldTypeName(t);
}

// Drops only the space character U+0020, not tabs or other blanks. It returns a view over the same
// characters with no copy, e.g. "ab  " gives "ab".
QStringView trimmedRight(QStringView v)
{
    qsizetype n = v.size();
    while (n > 0 && v[n - 1] == u' ')
        --n;
    return v.first(n);
}

// ---- constants: text to the field's type (parse time only) ----

bool parseNumber(const QString& raw, NumKey& out)
{
    // The text is trimmed first, so " 42 " is read. A base-10 integer is tried before a double, so
    // "42" stays exact.
    const QString t = raw.trimmed();
    bool ok = false;
    const qint64 i = t.toLongLong(&ok, 10);
    if (ok) {
        out = {true, i, double(i)};
        return true;
    }
    // First the C locale ("1.5"), then the current locale, whose decimal and group separators may
    // differ. Non-finite results are refused.
    double d = t.toDouble(&ok);
    if (!ok)
        d = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = {false, 0, d};
    return true;
}

// The trimmed text must equal one entry of the two lists, ignoring case. Anything else is refused
// rather than read as false.
bool parseBool(const QString& raw, bool& out)
{
    const QString t = raw.trimmed();
    static const char16_t* const yes[] = {u"T", u"TRUE", u"1", u"S", u"SI", u"SÍ"};
    static const char16_t* const no[] = {u"F", u"FALSE", u"0", u"N", u"NO"};
    for (const char16_t* y : yes) {
        if (t.compare(QStringView(y), Qt::CaseInsensitive) == 0) {
            out = true;
            return true;
        }
    }
    for (const char16_t* n : no) {
        if (t.compare(QStringView(n), Qt::CaseInsensitive) == 0) {
            out = false;
            return true;
        }
    }
    return false;
}

// "dd/MM/yy" gives true; "dd/MM/yyyy" gives false because it also contains "yyyy".
bool hasTwoDigitYear(const QString& format)
{
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

// Order of attempts: the locale's short format, then the fixed forms yyyy-M-d and d/M/yyyy. The
// first valid result wins. The text is trimmed before any attempt.
bool parseDate(const QString& raw, QDate& out)
{
    const QString t = raw.trimmed();
    const QLocale loc;
    const QString shortFormat = loc.dateFormat(QLocale::ShortFormat);
    if (hasTwoDigitYear(shortFormat)) {
        // The locale format with the year written in full, then as the locale writes it
        // (two digits: 00-49 are 2000-2049, 50-99 are 1950-1999).
        QString fullYear = shortFormat;
        // Every "yy" becomes "yyyy", e.g. "dd/MM/yy" becomes "dd/MM/yyyy", so "05/03/2021" is read
        // before the two-digit form is tried.
        fullYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        out = loc.toDate(t, fullYear);
        if (out.isValid())
            return true;
        out = loc.toDate(t, shortFormat);
        if (out.isValid()) {
            // Applies the rule stated above. A parsed year before 1950 moves a century forward:
            // 1921 read from "21" becomes 2021, while 1975 from "75" is kept.
            if (out.year() < 1950)
                out = out.addYears(100);
            return true;
        }
    } else {
        out = loc.toDate(t, shortFormat);
        if (out.isValid())
            return true;
    }
    // Fallbacks that work in any locale: ISO order with optional leading zeros ("2021-3-5"), and
    // day-first with a full year.
    for (const char* f : {"yyyy-M-d", "d/M/yyyy"}) {
        out = QDate::fromString(t, QLatin1String(f));
        if (out.isValid())
            return true;
    }
    return false;
}

// The trimmed text is tried with the locale's short and long time formats, then with fixed forms.
// H needs no leading zero, so "9:05" matches "H:mm".
bool parseTime(const QString& raw, QTime& out)
{
    const QString t = raw.trimmed();
    const QLocale loc;
    for (QLocale::FormatType ft : {QLocale::ShortFormat, QLocale::LongFormat}) {
        out = loc.toTime(t, loc.timeFormat(ft));
        if (out.isValid())
            return true;
    }
    // The most precise form comes first, so "10:30:15.250" keeps its milliseconds.
    for (const char* f : {"H:mm:ss.zzz", "H:mm:ss", "H:mm"}) {
        out = QTime::fromString(t, QLatin1String(f));
        if (out.isValid())
            return true;
    }
    return false;
}

// Date and time as a wall-clock instant: days and milliseconds, no time zone involved.
qint64 naiveMs(QDate d, QTime t) { return d.toJulianDay() * msPerDay + t.msecsSinceStartOfDay(); }

bool parseDateTime(const QString& raw, qint64& out)
{
    const QString t = raw.trimmed();
    // The bound keeps the split loop below short. That loop may run parseDate, with its several
    // formats, at every blank.
    if (t.size() > maxDateTextLength)
        return false;
    QDate d;
    // A date alone is accepted and taken as its midnight.
    if (parseDate(t, d)) {
        out = naiveMs(d, QTime(0, 0));
        return true;
    }
    // A date, then blanks (or the ISO 'T') and a time; the date part may itself hold
    // blanks ("5 mar 2021 10:30"), so every split point is tried.
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        // Split points run from index 1 to size-2, so both halves are non-empty. The first split
        // where both halves parse wins, e.g. "2021-03-05T10:30" splits at the T into "2021-03-05"
        // (yyyy-M-d) and "10:30" (H:mm).
        const QChar c = t[i];
        if (!c.isSpace() && c != u'T')
            continue;
        QTime tm;
        if (parseDate(t.left(i), d) && parseTime(t.mid(i + 1), tm)) {
            out = naiveMs(d, tm);
            return true;
        }
    }
    return false;
}

// ---- values: QVariant to comparable keys (per record, no allocation) ----

QStringView textOf(const QVariant& v, QString& scratch)
{
    // A QString held in the variant is viewed in place, with no copy. Any other type is converted
    // into scratch. The view is valid only while both v and scratch live.
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    scratch = v.toString();
    return scratch;
}

// Common numeric types are read straight from the variant's storage by type id. An unsigned 64-bit
// value above qint64's maximum becomes a double. NaN is refused. Any other type, text included, is
// converted to a string and parsed, which allocates.
bool numberOf(const QVariant& v, NumKey& out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
        // Only i is set; d stays 0 because isInt is true.
        out = {true, *static_cast<const int*>(v.constData()), 0};
        return true;
    case QMetaType::LongLong:
        out = {true, *static_cast<const qlonglong*>(v.constData()), 0};
        return true;
    case QMetaType::Double:
        out = {false, 0, *static_cast<const double*>(v.constData())};
        return !std::isnan(out.d);
    case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    // A Bool counts as 1 or 0 here, so a true value equals the number 1.
    case QMetaType::Long: case QMetaType::Bool:
        out = {true, v.toLongLong(), 0};
        return true;
    case QMetaType::ULongLong: case QMetaType::ULong: {
        const qulonglong u = v.toULongLong();
        if (u <= qulonglong(std::numeric_limits<qint64>::max()))
            out = {true, qint64(u), 0};
        else
            out = {false, 0, double(u)};
        return true;
    }
    case QMetaType::Float:
        out = {false, 0, double(v.toFloat())};
        return !std::isnan(out.d);
    default: {
        QString scratch;
        return parseNumber(textOf(v, scratch).toString(), out);
    }
    }
}

// Three-way compare of two numbers; false when they cannot be ordered.
bool compareNumbers(const NumKey& a, const NumKey& b, int& cmp)
{
    // Two integers compare exactly. Otherwise both sides become doubles. A NaN side returns false,
    // which compareResolved turns into a non-match.
    if (a.isInt && b.isInt) {
        cmp = threeWay(a.i, b.i);
        return true;
    }
    const double x = a.isInt ? double(a.i) : a.d;
    const double y = b.isInt ? double(b.i) : b.d;
    if (std::isnan(x) || std::isnan(y))
        return false;
    cmp = threeWay(x, y);
    return true;
}

// Non-bool values go through their text: "S" or "1" read as true. Text that parseBool does not
// know makes the comparison fail.
bool boolOf(const QVariant& v, bool& out)
{
    if (v.typeId() == QMetaType::Bool) {
        out = *static_cast<const bool*>(v.constData());
        return true;
    }
    QString scratch;
    return parseBool(textOf(v, scratch).toString(), out);
}

// Date, time and date-time keys; a QDate read as a date-time is its midnight.
bool keyOf(const QVariant& v, ValueClass cls, qint64& out)
{
    // The unit of out follows cls: Julian day for Date, milliseconds since midnight for Time,
    // Julian day × msPerDay plus milliseconds for DateTime. A QDate cannot give a Time and a QTime
    // gives only a Time. Other variant types, text included, are refused.
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = *static_cast<const QDate*>(v.constData());
        if (!d.isValid() || cls == ValueClass::Time)
            return false;
        out = cls == ValueClass::Date ? d.toJulianDay() : d.toJulianDay() * msPerDay;
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = *static_cast<const QTime*>(v.constData());
        if (!t.isValid() || cls != ValueClass::Time)
            return false;
        out = t.msecsSinceStartOfDay();
        return true;
    }
    case QMetaType::QDateTime: {
        // The stored date and time are used as they are, with no time-zone conversion, matching
        // naiveMs for constants.
        const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
        if (!dt.isValid())
            return false;
        const QDate d = dt.date();
        const QTime t = dt.time();
        out = cls == ValueClass::Date ? d.toJulianDay()
            : cls == ValueClass::Time ? t.msecsSinceStartOfDay() : naiveMs(d, t);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// ---- the program ----

struct Comparison {
    int left = -1;           // field index
    int right = -1;          // field index, or -1 when compared with the constant
    Op op = Op::Eq;
    // For two fields of the Date and DateTime classes, the class is DateTime, so a date is read as
    // its midnight.
    ValueClass cls = ValueClass::Text;
    // Taken from foCaseInsensitive. Only Text comparisons use it.
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
    // The constant, already in the field's type.
    QString text;            // Text (trailing blanks and the prefix '*' removed)
    bool prefix = false;     // Text: compare only the value's first text.size() characters
    NumKey num;              // Number
    qint64 key = 0;          // Bool (0/1), Date (Julian day), Time (ms), DateTime (ms)
};

// Nodes sit in one flat vector and refer to each other by index. An And or Or node's children
// occupy n consecutive entries of Program::children, starting at a.
struct Node {
    enum Kind { And, Or, Not, Compare, IsNull, IsNotNull } kind = Compare;
    int a = 0; // And/Or: first entry in children; Not: child node; Compare: comparison;
               // IsNull/IsNotNull: field index
    int n = 0; // And/Or: number of children
};

// root is -1 for a blank filter, which matches every record. fields lists each referenced field
// index once and is sorted after parsing. text and options are kept as given.
struct FilterExpression::Program {
    QString text;
    TFilterOptions options;
    QVector<Node> nodes;
    QVector<int> children;
    QVector<Comparison> comparisons;
    QVector<int> fields;
    int root = -1;
};

namespace {

using Program = FilterExpression::Program;

// The comparison once its values are fetched; `rv` is null when comparing with the constant.
bool compareResolved(const Comparison& c, const QVariant& lv, const QVariant* rv)
{
    // Each class reads the left value, and the right one when it is a field, as keys of one unit.
    // Any value that cannot be read makes the result false for every operator, Ne included.
    const bool withField = rv != nullptr;
    int cmp = 0;
    switch (c.cls) {
    case ValueClass::Text: {
        QString s1, s2;
        // s1 and s2 live to the end of this case, so the views over converted values stay valid.
        QStringView l = trimmedRight(textOf(lv, s1));
        if (withField) {
            cmp = l.compare(trimmedRight(textOf(*rv, s2)), c.cs);
        } else if (c.prefix) {
            if (c.op == Op::Eq)
                return l.startsWith(c.text, c.cs);
            if (c.op == Op::Ne)
                return !l.startsWith(c.text, c.cs);
            cmp = l.first(std::min(l.size(), c.text.size())).compare(c.text, c.cs);
        } else {
            // Trailing blanks are gone from both sides, so a stored "ab   " equals the constant
            // 'ab'.
            cmp = l.compare(c.text, c.cs);
        }
        break;
    }
    case ValueClass::Number: {
        // b starts as the constant and is replaced only when the right side is a field.
        NumKey a, b = c.num;
        if (!numberOf(lv, a) || (withField && !numberOf(*rv, b)) || !compareNumbers(a, b, cmp))
            return false;
        break;
    }
    case ValueClass::Bool: {
        bool a = false, b = c.key != 0;
        if (!boolOf(lv, a) || (withField && !boolOf(*rv, b)))
            return false;
        // false orders before true.
        cmp = threeWay(int(a), int(b));
        break;
    }
    case ValueClass::Date: case ValueClass::Time: case ValueClass::DateTime: {
        qint64 a = 0, b = c.key;
        if (!keyOf(lv, c.cls, a) || (withField && !keyOf(*rv, c.cls, b)))
            return false;
        cmp = threeWay(a, b);
        break;
    }
    case ValueClass::None:
        return false;
    }
    return applyOp(c.op, cmp);
}

// A null (invalid) value on either side makes the comparison false whatever the operator, so "f <>
// 5" does not match a null f. Only IS NULL tests for null.
template <typename Get>
bool compareValues(const Comparison& c, const Get& get)
{
    const QVariant& lv = get(c.left);
    if (!lv.isValid())
        return false;
    if (c.right < 0)
        return compareResolved(c, lv, nullptr);
    const QVariant& rv = get(c.right);
    return rv.isValid() && compareResolved(c, lv, &rv);
}

// And stops at the first false child and Or at the first true one, so later fields may never be
// fetched.
template <typename Get>
bool evalNode(const Program& p, int index, const Get& get)
{
    const Node& node = p.nodes[index];
    switch (node.kind) {
    case Node::And:
        for (int i = 0; i < node.n; ++i)
            if (!evalNode(p, p.children[node.a + i], get))
                return false;
        return true;
    case Node::Or:
        for (int i = 0; i < node.n; ++i)
            if (evalNode(p, p.children[node.a + i], get))
                return true;
        return false;
    case Node::Not:
        return !evalNode(p, node.a, get);
    case Node::Compare:
        return compareValues(p.comparisons[node.a], get);
    case Node::IsNull:
        // Only an invalid QVariant counts as null; an empty string does not.
        return !get(node.a).isValid();
    case Node::IsNotNull:
        return get(node.a).isValid();
    }
    return false;
}

// ---- the parser ----

class Parser {
public:
    // Holds references to the text, the fields and the program, which must outlive run(). Nodes
    // are written straight into the program. Any error throws EDBEngineError from fail().
    Parser(const QString& text, const QVector<FieldDef>& fields, TFilterOptions options,
           Program& program)
        : m_s(text), m_fields(fields), m_options(options), m_p(program)
    {
    }

    // A filter that is blank or only spaces leaves root at -1. Tokens left after the top-level OR
    // chain are errors.
    void run()
    {
        advance();
        if (m_tok.kind == TokKind::End)
            return; // blank: every record passes
        m_p.root = parseOr();
        // parsePrimary consumes every matched ')', so one seen here closes nothing.
        if (m_tok.kind == TokKind::RParen)
            fail(m_tok.pos, QStringLiteral("paréntesis de cierre ')' sin paréntesis de apertura"));
        if (m_tok.kind != TokKind::End)
            fail(m_tok.pos, QStringLiteral("se esperaba AND, OR o el final del filtro, no %1")
                                .arg(describe(m_tok)));
    }

private:
    // index is 0-based; the message shows it 1-based.
    [[noreturn]] static void fail(int index, const QString& problem)
    {
        throw EDBEngineError(QStringLiteral("Filtro no válido en la posición %1: %2")
                                 .arg(QString::number(index + 1), problem));
    }

    // Keeps messages short: the first 40 characters plus "...".
    static QString shortened(const QString& s)
    {
        return s.size() <= 40 ? s : s.left(40) + QStringLiteral("...");
    }

    QString describe(const Token& t) const
    {
        switch (t.kind) {
        case TokKind::End: return QStringLiteral("el final del filtro");
        case TokKind::Field:
            return t.bracketed ? QStringLiteral("'[%1]'").arg(shortened(t.text))
                               : QStringLiteral("'%1'").arg(shortened(t.text));
        case TokKind::String: return QStringLiteral("el valor '%1'").arg(shortened(t.text));
        default: return QStringLiteral("'%1'").arg(shortened(t.text));
        }
    }

    // ---- lexer ----

    static bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
    // Bounds-checked, so the lexer can probe past the end. Only ASCII '0'-'9' count, even though
    // QChar::isDigit accepts digits of other scripts.
    bool digitAt(qsizetype i) const { return i < m_s.size() && m_s[i].isDigit() && m_s[i].unicode() < 128; }

    // Skips blanks, then reads one token at m_i into m_tok and moves m_i past it. pos is the index
    // after the blanks, which every error message uses.
    void advance()
    {
        const qsizetype n = m_s.size();
        while (m_i < n && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        t.pos = int(m_i);
        if (m_i >= n) {
            t.kind = TokKind::End;
            m_tok = t;
            return;
        }
        const QChar c = m_s[m_i];
        const qsizetype start = m_i;
        // A token of len characters. The text keeps the symbols, so describe can show them.
        auto single = [&](TokKind k, Op op = Op::Eq, int len = 1) {
            t.kind = k;
            t.op = op;
            t.text = m_s.mid(start, len);
            m_i += len;
        };
        // A null QChar at the end, which matches none of the tests below.
        const QChar next = m_i + 1 < n ? m_s[m_i + 1] : QChar();
        if (c == u'(') {
            single(TokKind::LParen);
        } else if (c == u')') {
            single(TokKind::RParen);
        } else if (c == u'=') {
            single(TokKind::Compare, Op::Eq);
        } else if (c == u'<') {
            if (next == u'>')
                single(TokKind::Compare, Op::Ne, 2);
            else if (next == u'=')
                single(TokKind::Compare, Op::Le, 2);
            else
                single(TokKind::Compare, Op::Lt);
        } else if (c == u'>') {
            if (next == u'=')
                single(TokKind::Compare, Op::Ge, 2);
            else
                single(TokKind::Compare, Op::Gt);
        } else if (c == u'[') {
            // The name ends at the first ']', so a bracketed name cannot contain ']'. The text is
            // kept untrimmed for the exact match tried first.
            const qsizetype close = m_s.indexOf(u']', start + 1);
            if (close < 0)
                fail(int(start), QStringLiteral("falta el corchete de cierre ']' del nombre de campo"));
            t.kind = TokKind::Field;
            t.bracketed = true;
            t.text = m_s.mid(start + 1, close - start - 1);
            if (t.text.trimmed().isEmpty())
                fail(int(start), QStringLiteral("nombre de campo vacío entre corchetes"));
            m_i = close + 1;
        } else if (c == u'\'' || c == u'"') {
            // Either quote may open a value, and only the same quote closes it. A doubled quote
            // inside stands for one quote: 'it''s' gives it's. No other escapes exist.
            QString value;
            qsizetype i = start + 1;
            for (;;) {
                if (i >= n)
                    fail(int(start), QStringLiteral("falta la comilla de cierre del valor"));
                if (m_s[i] == c) {
                    if (i + 1 < n && m_s[i + 1] == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    break;
                }
                value += m_s[i++];
            }
            t.kind = TokKind::String;
            t.text = value;
            m_i = i + 1;
        } else if (digitAt(start) || ((c == u'-' || c == u'+' || c == u'.')
                       && (digitAt(start + 1) || (next == u'.' && c != u'.' && digitAt(start + 2))))) {
            // A number starts with a digit, or with a sign or dot followed by a digit, or with a
            // sign, dot and digit: "7", "-3", ".5", "+.5". A lone '-' or '.' is refused as an
            // invalid character.
            qsizetype i = start;
            if (c == u'-' || c == u'+')
                ++i;
            while (digitAt(i))
                ++i;
            if (i < n && m_s[i] == u'.') {
                ++i;
                while (digitAt(i))
                    ++i;
            }
            // The exponent is taken only when digits follow. In "1e" only "1" is read, and "e"
            // becomes the next token, a name.
            if (i < n && (m_s[i] == u'e' || m_s[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (m_s[j] == u'-' || m_s[j] == u'+'))
                    ++j;
                if (digitAt(j)) {
                    while (digitAt(j))
                        ++j;
                    i = j;
                }
            }
            t.kind = TokKind::Number;
            t.text = m_s.mid(start, i - start);
            m_i = i;
        } else if (isNameStart(c)) {
            // Names start with a letter or '_'. A name equal to a keyword in any case becomes that
            // keyword, so a field called "Or" must be written "[Or]".
            qsizetype i = start + 1;
            while (i < n && isNameChar(m_s[i]))
                ++i;
            t.text = m_s.mid(start, i - start);
            t.kind = TokKind::Field;
            static const struct { const char* word; TokKind kind; } keywords[] = {
                {"AND", TokKind::And}, {"OR", TokKind::Or}, {"NOT", TokKind::Not},
                {"IS", TokKind::Is}, {"NULL", TokKind::Null}};
            for (const auto& k : keywords)
                if (t.text.compare(QLatin1String(k.word), Qt::CaseInsensitive) == 0)
                    t.kind = k.kind;
            m_i = i;
        } else {
            // Any other character, such as '!' or '&', is refused at its position.
            fail(int(start), QStringLiteral("carácter no válido '%1'").arg(c));
        }
        m_tok = t;
    }

    // ---- grammar: or := and {OR and}; and := not {AND not}; not := NOT not | primary;
    //      primary := '(' or ')' | operand (IS [NOT] NULL | op operand) ----

    int addNode(Node::Kind kind, int a, int n = 0)
    {
        // Returns the new node's index. Children are always added before their parent.
        m_p.nodes.append(Node{kind, a, n});
        return int(m_p.nodes.size() - 1);
    }

    // A single item is returned as it is, with no And or Or node. Otherwise the items are copied
    // as one run into children, e.g. "a AND b AND c" becomes one And node with n = 3.
    int addList(Node::Kind kind, const QVector<int>& items)
    {
        if (items.size() == 1)
            return items.front();
        const int first = int(m_p.children.size());
        m_p.children += items;
        return addNode(kind, first, int(items.size()));
    }

    // Callers decrement m_depth after the nested part. An error throws, so the count is never
    // restored on failure.
    void enter(int pos)
    {
        if (++m_depth > maxNesting)
            fail(pos, QStringLiteral("demasiados niveles de paréntesis o NOT anidados (máximo %1)")
                          .arg(maxNesting));
    }

    // OR binds loosest: "a OR b AND c" reads as a OR (b AND c).
    int parseOr()
    {
        QVector<int> items{parseAnd()};
        while (m_tok.kind == TokKind::Or) {
            advance();
            items.append(parseAnd());
        }
        return addList(Node::Or, items);
    }

    int parseAnd()
    {
        QVector<int> items{parseNot()};
        while (m_tok.kind == TokKind::And) {
            advance();
            items.append(parseNot());
        }
        return addList(Node::And, items);
    }

    // NOT binds tighter than AND: "NOT a AND b" reads as (NOT a) AND b. Each NOT adds a node and a
    // nesting level.
    int parseNot()
    {
        if (m_tok.kind != TokKind::Not)
            return parsePrimary();
        enter(m_tok.pos);
        advance();
        const int child = parseNot();
        --m_depth;
        return addNode(Node::Not, child);
    }

    static bool isOperand(const Token& t)
    {
        return t.kind == TokKind::Field || t.kind == TokKind::String || t.kind == TokKind::Number;
    }

    int parsePrimary()
    {
        // A parenthesised group adds no node of its own; it returns the inner one.
        if (m_tok.kind == TokKind::LParen) {
            const int open = m_tok.pos;
            enter(open);
            advance();
            const int inner = parseOr();
            if (m_tok.kind != TokKind::RParen)
                fail(m_tok.pos, m_tok.kind == TokKind::End
                        ? QStringLiteral("falta el paréntesis de cierre ')' del abierto en la posición %1")
                              .arg(open + 1)
                        : QStringLiteral("se esperaba AND, OR o ')', no %1").arg(describe(m_tok)));
            advance();
            --m_depth;
            return inner;
        }
        if (!isOperand(m_tok))
            fail(m_tok.pos, QStringLiteral("se esperaba una condición (campo, valor o paréntesis), no %1")
                                .arg(describe(m_tok)));
        const Token left = m_tok;
        // A field is resolved as soon as it is read, so an unknown name is reported at its own
        // position.
        const int leftField = left.kind == TokKind::Field ? resolveField(left) : -1;
        advance();

        // Only a field on the left may take IS [NOT] NULL. NULL is not an operand, so "f = NULL"
        // fails with "se esperaba un valor".
        if (m_tok.kind == TokKind::Is) {
            if (leftField < 0)
                fail(left.pos, QStringLiteral("IS NULL solo se aplica a campos"));
            advance();
            bool negated = false;
            if (m_tok.kind == TokKind::Not) {
                negated = true;
                advance();
            }
            if (m_tok.kind != TokKind::Null)
                fail(m_tok.pos, QStringLiteral("se esperaba NULL"));
            advance();
            return addNode(negated ? Node::IsNotNull : Node::IsNull, leftField);
        }
        if (m_tok.kind != TokKind::Compare)
            fail(m_tok.pos, QStringLiteral("se esperaba un operador de comparación "
                                           "(=, <>, <, >, <=, >=) o IS NULL, no %1")
                                .arg(describe(m_tok)));
        const Token opTok = m_tok;
        advance();
        if (!isOperand(m_tok))
            fail(m_tok.pos, QStringLiteral("se esperaba un valor"));
        const Token right = m_tok;
        const int rightField = right.kind == TokKind::Field ? resolveField(right) : -1;
        advance();
        return addNode(Node::Compare, buildComparison(left, leftField, opTok, right, rightField));
    }

    // First pass: a case-insensitive exact match, the first field winning. Names in brackets get a
    // second pass with both sides trimmed, so "[ Name ]" finds "Name". Each found index is
    // recorded once for referencedFields.
    int resolveField(const Token& t)
    {
        int found = -1;
        for (int i = 0; i < m_fields.size() && found < 0; ++i)
            if (m_fields[i].name.compare(t.text, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0 && t.bracketed) {
            const QString trimmed = t.text.trimmed();
            for (int i = 0; i < m_fields.size() && found < 0; ++i)
                if (m_fields[i].name.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
                    found = i;
        }
        if (found < 0)
            fail(t.pos, QStringLiteral("el campo '%1' no existe").arg(shortened(t.text)));
        if (!m_p.fields.contains(found))
            m_p.fields.append(found);
        return found;
    }

    void requireComparable(int field, int pos)
    {
        const FieldDef& f = m_fields[field];
        if (classOf(f.type) == ValueClass::None)
            fail(pos, QStringLiteral("el campo '%1' es de tipo %2 y no se puede comparar")
                          .arg(f.name, typeText(f.type)));
    }

    // At least one side must be a field. Two fields need the same class, or Date with DateTime.
    // With a constant, the field is always placed on the left and the operator flipped when
    // needed. The constant is converted now, so a bad value fails at parse time at its position.
    int buildComparison(const Token& left, int leftField, const Token& opTok, const Token& right,
                        int rightField)
    {
        Comparison c;
        c.op = opTok.op;
        c.cs = m_options.testFlag(foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (leftField < 0 && rightField < 0)
            fail(left.pos, QStringLiteral("la comparación no contiene ningún campo"));

        if (leftField >= 0 && rightField >= 0) {
            requireComparable(leftField, left.pos);
            requireComparable(rightField, right.pos);
            const ValueClass a = classOf(m_fields[leftField].type);
            const ValueClass b = classOf(m_fields[rightField].type);
            const bool dates = (a == ValueClass::Date || a == ValueClass::DateTime)
                && (b == ValueClass::Date || b == ValueClass::DateTime);
            if (a != b && !dates)
                fail(opTok.pos, QStringLiteral("no se puede comparar el campo '%1' (%2) con el campo '%3' (%4)")
                                    .arg(m_fields[leftField].name, typeText(m_fields[leftField].type),
                                         m_fields[rightField].name, typeText(m_fields[rightField].type)));
            c.left = leftField;
            c.right = rightField;
            // Same class keeps it; Date against DateTime becomes DateTime, with the date read as
            // midnight by keyOf.
            c.cls = a == b ? a : ValueClass::DateTime;
        } else {
            const bool fieldFirst = leftField >= 0;
            const Token& constant = fieldFirst ? right : left;
            c.left = fieldFirst ? leftField : rightField;
            if (!fieldFirst)
                c.op = flipped(c.op);
            requireComparable(c.left, fieldFirst ? left.pos : right.pos);
            c.cls = classOf(m_fields[c.left].type);
            convertConstant(c, constant);
        }
        m_p.comparisons.append(c);
        return int(m_p.comparisons.size() - 1);
    }

    // Turns the token into the key that compareResolved expects for c.cls. A value the field's
    // type cannot read fails with the constant's position and the field's name.
    void convertConstant(Comparison& c, const Token& t)
    {
        const FieldDef& f = m_fields[c.left];
        auto bad = [&](const char* what) {
            fail(t.pos, QStringLiteral("el valor '%1' no es %2 para el campo '%3'")
                            .arg(shortened(t.text), QString::fromUtf8(what), f.name));
        };
        switch (c.cls) {
        case ValueClass::Text:
            // Any token kind is kept as written, so the number literal 007 compares as the text
            // "007". The '*' prefix form is allowed only for quoted values, and only without
            // foNoPartialCompare.
            c.text = trimmedRight(t.text).toString();
            if (t.kind == TokKind::String && !m_options.testFlag(foNoPartialCompare)
                && c.text.endsWith(u'*')) {
                c.prefix = true;
                c.text.chop(1);
            }
            break;
        case ValueClass::Number:
            if (!parseNumber(t.text, c.num))
                bad("un número válido");
            break;
        case ValueClass::Bool: {
            bool b = false;
            if (!parseBool(t.text, b))
                bad("un valor lógico válido");
            c.key = b ? 1 : 0;
            break;
        }
        case ValueClass::Date: {
            QDate d;
            if (!parseDate(t.text, d))
                bad("una fecha válida");
            c.key = d.toJulianDay();
            break;
        }
        case ValueClass::Time: {
            QTime tm;
            if (!parseTime(t.text, tm))
                bad("una hora válida");
            c.key = tm.msecsSinceStartOfDay();
            break;
        }
        case ValueClass::DateTime:
            if (!parseDateTime(t.text, c.key))
                bad("una fecha y hora válida");
            break;
        case ValueClass::None:
            break;
        }
    }

    const QString& m_s;
    const QVector<FieldDef>& m_fields;
    TFilterOptions m_options;
    Program& m_p;
    qsizetype m_i = 0;
    Token m_tok;
    int m_depth = 0;
};

} // namespace

// The program always exists, so the accessors below never see a null pointer.
FilterExpression::FilterExpression() : m_program(std::make_unique<Program>()) {}

FilterExpression::~FilterExpression() = default;

// Text and options are stored before parsing. A syntax error throws out of run(), and the
// unique_ptr then frees the partly built expression. Sorting makes referencedFields ascending.
std::unique_ptr<FilterExpression> FilterExpression::parse(const QString& text,
    const QVector<FieldDef>& fields, TFilterOptions options)
{
    std::unique_ptr<FilterExpression> e(new FilterExpression());
    e->m_program->text = text;
    e->m_program->options = options;
    Parser(text, fields, options, *e->m_program).run();
    std::sort(e->m_program->fields.begin(), e->m_program->fields.end());
    return e;
}

// valueOf is called for each use of a field, so a field used twice is fetched twice. An invalid
// QVariant stands for null.
bool FilterExpression::matches(const std::function<QVariant(int)>& valueOf) const
{
    const Program& p = *m_program;
    if (p.root < 0)
        return true;
    return evalNode(p, p.root, valueOf);
}

// Indices past the end of values read as null.
bool FilterExpression::matches(const RecordValues& values) const
{
    const Program& p = *m_program;
    if (p.root < 0)
        return true;
    // Returned by reference, so a missing value costs no copy.
    static const QVariant null;
    auto get = [&values](int i) -> const QVariant& {
        return i < values.size() ? values[i] : null;
    };
    return evalNode(p, p.root, get);
}

// Each field index once, in ascending order.
QVector<int> FilterExpression::referencedFields() const { return m_program->fields; }

bool FilterExpression::matchesAll() const { return m_program->root < 0; }

const QString& FilterExpression::text() const { return m_program->text; }

TFilterOptions FilterExpression::options() const { return m_program->options; }

// ---- the expression as SQL for a server ----

namespace {

// Writes the program as a WHERE condition with '?' placeholders. values holds the bound values in
// placeholder order and fields the columns used. An empty string from comparison() or node() means
// that part cannot be written to answer exactly as matches().
struct SqlWriter {
    FilterExpression::SqlDialect dialect;
    const QVector<FieldDef>& defs;
    const std::function<QString(int)>& column;
    const Program& p;
    QVariantList values;
    QVector<int> fields;

    static QString opText(Op op)
    {
        switch (op) {
        case Op::Eq: return QStringLiteral("=");
        case Op::Ne: return QStringLiteral("<>");
        case Op::Lt: return QStringLiteral("<");
        case Op::Gt: return QStringLiteral(">");
        case Op::Le: return QStringLiteral("<=");
        case Op::Ge: return QStringLiteral(">=");
        }
        return QString();
    }

    // Records the field the first time its column is written.
    QString col(int f)
    {
        if (!fields.contains(f)) fields << f;
        return column(f);
    }

    // True when no character is above 0x7F. Case-insensitive texts go to the server only then.
    static bool plainAscii(const QString& s)
    {
        for (QChar ch : s)
            if (ch.unicode() >= 0x80) return false;
        return true;
    }

    // A text column as the engine compares it: trailing blanks dropped, by character codes.
    QString textValue(int f)
    {
        // The trimmed column matches trimmedRight on the engine side, so stored trailing blanks do
        // not change the result.
        switch (dialect) {
        case FilterExpression::SqlDialect::SQLite: return QStringLiteral("rtrim(%1)").arg(col(f));
        case FilterExpression::SqlDialect::Firebird: return QStringLiteral("TRIM(TRAILING FROM %1)").arg(col(f));
        case FilterExpression::SqlDialect::PostgreSQL: return QStringLiteral("rtrim(%1)").arg(col(f));
        }
        return QString();
    }

    // The SQL for the first n characters of v. Firebird needs its own syntax.
    QString firstChars(const QString& v, qsizetype n) const
    {
        if (dialect == FilterExpression::SqlDialect::Firebird) return QStringLiteral("SUBSTRING(%1 FROM 1 FOR %2)").arg(v).arg(n);
        return QStringLiteral("substr(%1, 1, %2)").arg(v).arg(n);
    }

    // One comparison, or an empty text when the server would not answer exactly as the engine.
    QString comparison(const Comparison& c, bool negated)
    {
        // Two fields are written only when both are numeric. Constants are bound as values, never
        // written into the text.
        const FieldDef& left = defs[c.left];
        QString text;
        QVariantList binds;
        if (c.right >= 0) {
            if (c.cls != ValueClass::Number || !isNumericType(defs[c.right].type)) return QString();
            text = QStringLiteral("%1 %2 %3").arg(col(c.left), opText(c.op), col(c.right));
            // Under NOT, a null side must make the comparison false. For a null f, the inner "(f
            // IS NOT NULL AND …)" is false and NOT makes it true, as in matches().
            if (negated) text = QStringLiteral("(%1 IS NOT NULL AND %2 IS NOT NULL AND %3)").arg(col(c.left), col(c.right), text);
            return text;
        }
        switch (c.cls) {
        case ValueClass::Number:
            if (!isNumericType(left.type)) return QString();
            // The value keeps its own type: a server would read it in the column's (17.5 as 18).
            text = QStringLiteral("%1 %2 CAST(? AS %3)").arg(col(c.left), opText(c.op),
                                                              c.num.isInt ? QStringLiteral("BIGINT") : QStringLiteral("DOUBLE PRECISION"));
            // Bound with the constant's own type, matching the CAST above.
            binds << (c.num.isInt ? QVariant(c.num.i) : QVariant(c.num.d));
            break;
        case ValueClass::Bool:
            // Only equality tests on boolean columns are written; any ordering is left to
            // matches().
            if (left.type != ftBoolean || (c.op != Op::Eq && c.op != Op::Ne)) return QString();
            text = QStringLiteral("%1 %2 ?").arg(col(c.left), opText(c.op));
            binds << QVariant(c.key != 0);
            break;
        case ValueClass::Date:
            // SQLite keeps dates as texts of any shape: left to the engine there.
            if (left.type != ftDate || dialect == FilterExpression::SqlDialect::SQLite) return QString();
            text = QStringLiteral("%1 %2 ?").arg(col(c.left), opText(c.op));
            // The key is a Julian day, turned back into a QDate for binding.
            binds << QVariant(QDate::fromJulianDay(c.key));
            break;
        case ValueClass::Text: {
            if (!isStringType(left.type) && !isMemoType(left.type)) return QString();
            for (QChar ch : c.text)
                if (ch.isSurrogate()) return QString(); // counted in characters by the server, in UTF-16 units here
            const bool ordering = c.op != Op::Eq && c.op != Op::Ne;
            // Firebird orders and compares by each column's collation: only the engine knows the codes' order.
            if (ordering && dialect == FilterExpression::SqlDialect::Firebird) return QString();
            QString constant = c.text;
            QString v = textValue(c.left);
            if (c.cs == Qt::CaseInsensitive) {
                if (!plainAscii(constant)) return QString();
                v = QStringLiteral("LOWER(%1)").arg(v);
                constant = constant.toLower();
            }
            // Compares only the first constant.size() characters, the engine's prefix rule; Eq
            // then amounts to startsWith.
            if (c.prefix) v = firstChars(v, constant.size());
            if (dialect == FilterExpression::SqlDialect::PostgreSQL) v += QStringLiteral(" COLLATE \"C\"");
            else if (dialect == FilterExpression::SqlDialect::SQLite) v += QStringLiteral(" COLLATE BINARY");
            // Firebird reads a value in the column's type, so a longer text would fail.
            if (dialect == FilterExpression::SqlDialect::Firebird)
                text = QStringLiteral("%1 %2 CAST(? AS VARCHAR(%3))").arg(v, opText(c.op)).arg(std::max<qsizetype>(1, constant.size()));
            else
                text = QStringLiteral("%1 %2 ?").arg(v, opText(c.op));
            binds << constant;
            break;
        }
        default:
            return QString();
        }
        // Binds are added only once the part is accepted, so placeholders and values stay in the
        // same order.
        values << binds;
        // Under NOT a comparison with a null must be false, not unknown.
        if (negated) text = QStringLiteral("(%1 IS NOT NULL AND %2)").arg(col(c.left), text);
        return text;
    }

    // The node as SQL, or empty when some part of it cannot be written exactly.
    QString node(int index, bool negated)
    {
        // negated is true when an odd number of NOTs enclose the node, and it reaches every
        // comparison below.
        const Node& n = p.nodes[index];
        switch (n.kind) {
        case Node::And: case Node::Or: {
            QStringList parts;
            const qsizetype mark = values.size();
            for (int i = 0; i < n.n; ++i) {
                const QString part = node(p.children[n.a + i], negated);
                if (part.isEmpty()) {
                    // One child that cannot be written voids the whole And or Or, and its
                    // children's values are dropped.
                    values.resize(mark);
                    return QString();
                }
                parts << part;
            }
            return QLatin1Char('(') + parts.join(n.kind == Node::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + QLatin1Char(')');
        }
        case Node::Not: {
            // Flips negated, so comparisons under it get the null guard.
            const QString inner = node(n.a, !negated);
            return inner.isEmpty() ? QString() : QStringLiteral("NOT %1").arg(inner);
        }
        case Node::Compare:
            return comparison(p.comparisons[n.a], negated);
        case Node::IsNull:
            return QStringLiteral("%1 IS NULL").arg(col(n.a));
        case Node::IsNotNull:
            return QStringLiteral("%1 IS NOT NULL").arg(col(n.a));
        }
        return QString();
    }
};

} // namespace

// A blank filter gives whole = true with an empty text. Otherwise each term of a top-level AND is
// written or dropped alone. A root that is not an And is a single term.
FilterExpression::SqlWhere FilterExpression::toSqlWhere(SqlDialect dialect, const QVector<FieldDef>& defs,
                                                        const std::function<QString(int)>& column) const
{
    SqlWhere out;
    const Program& p = *m_program;
    if (p.root < 0) {
        out.whole = true;
        return out;
    }
    // values and fields start empty.
    SqlWriter w{dialect, defs, column, p, {}, {}};
    // The terms of a top-level AND go one by one: those written are a condition every
    // passing record meets, the others are left to the engine.
    QVector<int> terms;
    const Node& root = p.nodes[p.root];
    if (root.kind == Node::And)
        for (int i = 0; i < root.n; ++i) terms << p.children[root.a + i];
    else
        terms << p.root;
    QStringList parts;
    out.whole = true;
    for (int t : terms) {
        // A dropped term's values and columns are rolled back. whole becomes false, so the engine
        // must still apply the filter.
        const qsizetype mark = w.values.size();
        const QVector<int> fieldsBefore = w.fields;
        const QString part = w.node(t, false);
        if (part.isEmpty()) {
            w.values.resize(mark);
            w.fields = fieldsBefore;
            out.whole = false;
        } else {
            parts << part;
        }
    }
    // For example, "a = 1 AND name > 'x'" under Firebird drops the text ordering and gives
    // "<column of a> = CAST(? AS BIGINT)" with the value 1 and whole = false.
    out.text = parts.join(QStringLiteral(" AND "));
    out.values = w.values;
    out.fields = w.fields;
    return out;
}

} // namespace qb
