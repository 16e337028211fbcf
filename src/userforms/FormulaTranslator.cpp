// Tokenizer and checker of the formula language. The grammar is regular apart from
// parentheses, so a state (operand or operator expected) and a depth counter check it:
//   expression := [sign] operand (binary operand)*
//   operand    := number | variable | function "(" expression ")" | "(" expression ")"
//   after "^"  := number | variable | "(" expression ")"
// A sign is allowed only at the start of an expression (start or after "(").
#include "userforms/FormulaTranslator.h"

#include <QHash>
#include <vector>

namespace qb {

namespace {

// The language's functions and the muparser functions they become (the qb_ ones are
// defined by Formula).
const QHash<QString, QString>& functions()
{
    // Both sgn and sign map to sign, and both heaviside and h map to qb_h; these names shadow any
    // field with the same lower-cased name, because translateFormula looks up functions before
    // fields.
    static const QHash<QString, QString> map = {
        {QStringLiteral("sin"), QStringLiteral("sin")},     {QStringLiteral("cos"), QStringLiteral("cos")},
        {QStringLiteral("tg"), QStringLiteral("tan")},      {QStringLiteral("ctg"), QStringLiteral("qb_ctg")},
        {QStringLiteral("abs"), QStringLiteral("abs")},     {QStringLiteral("sgn"), QStringLiteral("sign")},
        {QStringLiteral("sign"), QStringLiteral("sign")},   {QStringLiteral("sqrt"), QStringLiteral("sqrt")},
        {QStringLiteral("ln"), QStringLiteral("ln")},       {QStringLiteral("exp"), QStringLiteral("exp")},
        {QStringLiteral("arcsin"), QStringLiteral("asin")}, {QStringLiteral("arccos"), QStringLiteral("acos")},
        {QStringLiteral("arctg"), QStringLiteral("atan")},  {QStringLiteral("arcctg"), QStringLiteral("qb_arcctg")},
        {QStringLiteral("sh"), QStringLiteral("sinh")},     {QStringLiteral("ch"), QStringLiteral("cosh")},
        {QStringLiteral("th"), QStringLiteral("tanh")},     {QStringLiteral("cth"), QStringLiteral("qb_cth")},
        {QStringLiteral("heaviside"), QStringLiteral("qb_h")}, {QStringLiteral("h"), QStringLiteral("qb_h")},
    };
    return map;
}

// Covers every token the language has; any other non-space character is rejected while the text is
// tokenized.
enum class Tok { Number, Name, Plus, Minus, Times, Divide, Power, Open, Close };

struct Token {
    Tok kind;
    int pos;       // 1-based
    QString text;  // numbers with "." decimals; names lower-cased
};

// isLetter accepts letters of any script, so field names need not be ASCII; only the generated qbv
// names reach muparser.
bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// Either separator is read as the decimal point and written as ".".
bool isSeparator(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); }

// Leaves ok false, so the caller sees a failure carrying the position and the Spanish text.
FormulaTranslation fail(int pos, const QString& problem)
{
    FormulaTranslation t;
    t.position = pos;
    t.problem = problem;
    return t;
}

} // namespace

std::string formulaVariableName(int index) { return "qbv" + std::to_string(index); }

FormulaTranslation translateFormula(const QString& formula, const QStringList& variableNames)
{
    // Lower-casing the whole text also turns an "E" exponent into "e", which the number scanner
    // expects.
    const QString text = formula.toLower();
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        const int pos = int(i) + 1;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A number may begin with a separator only when a digit follows, so ".5" and ",5" are
        // numbers while a lone "." is reported as a disallowed character.
        if (isAsciiDigit(c) || (isSeparator(c) && i + 1 < text.size() && isAsciiDigit(text[i + 1]))) {
            QString number;
            bool separator = false;
            // Only the first separator is taken; in "1.2.3" the scan stops at the second one, and
            // the check further down rejects it there.
            while (i < text.size() && (isAsciiDigit(text[i]) || (isSeparator(text[i]) && !separator))) {
                if (isSeparator(text[i])) {
                    separator = true;
                    number += QLatin1Char('.');
                } else {
                    number += text[i];
                }
                ++i;
            }
            // Traces "1,5e-3" to "1.5e-3"; "2e" or "2e+" fails at the position just after the last
            // character read.
            if (i < text.size() && text[i] == QLatin1Char('e')) {
                qsizetype j = i + 1;
                QString exponent = QStringLiteral("e");
                if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) exponent += text[j++];
                if (j >= text.size() || !isAsciiDigit(text[j]))
                    return fail(int(j) + 1, QStringLiteral("falta el exponente del número"));
                while (j < text.size() && isAsciiDigit(text[j])) exponent += text[j++];
                number += exponent;
                i = j;
            }
            // Catches numbers glued to a name or a second separator, such as "12abc" or "1.2.3".
            if (i < text.size() && (isSeparator(text[i]) || isNameChar(text[i])))
                return fail(int(i) + 1, QStringLiteral("número mal escrito"));
            tokens.push_back({Tok::Number, pos, number});
            continue;
        }
        if (isNameStart(c)) {
            qsizetype j = i;
            while (j < text.size() && isNameChar(text[j])) ++j;
            tokens.push_back({Tok::Name, pos, text.mid(i, j - i)});
            i = j;
            continue;
        }
        Tok kind;
        switch (c.unicode()) {
        case '+': kind = Tok::Plus; break;
        case '-': kind = Tok::Minus; break;
        case '*': kind = Tok::Times; break;
        case '/': kind = Tok::Divide; break;
        case '^': kind = Tok::Power; break;
        case '(': kind = Tok::Open; break;
        case ')': kind = Tok::Close; break;
        default: return fail(pos, QStringLiteral("carácter no permitido \"%1\"").arg(c));
        }
        tokens.push_back({kind, pos, QString(c)});
        ++i;
    }
    // Also reached when the text is only spaces.
    if (tokens.empty()) return fail(1, QStringLiteral("la fórmula está vacía"));

    QStringList lowerNames;
    for (const QString& n : variableNames) lowerNames << n.toLower();

    std::string out;
    // Alternates between operand and operator; a sign or "(" keeps it expecting an operand.
    bool expectOperand = true;
    bool signAllowed = true;     // at an expression's start
    bool exponentOperand = false;  // the operand after "^"
    int depth = 0;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        // One token of lookahead decides between a function call and a variable.
        const bool nextIsOpen = k + 1 < tokens.size() && tokens[k + 1].kind == Tok::Open;
        if (expectOperand) {
            switch (t.kind) {
            case Tok::Plus:
            case Tok::Minus:
                // A sign is allowed only at an expression's start, so "2*-3" and "--3" fail while
                // "2*(-3)" passes; after "^", signAllowed is already false, so "a^-2" fails too.
                if (!signAllowed) return fail(t.pos, QStringLiteral("signo fuera de lugar"));
                signAllowed = false;
                out += t.kind == Tok::Plus ? '+' : '-';
                continue;
            case Tok::Number:
                out += t.text.toStdString();
                break;
            case Tok::Name: {
                if (const auto f = functions().constFind(t.text); f != functions().constEnd()) {
                    // The exponent may not be a function call: "2^sin(x)" fails, but "2^(sin(x))"
                    // passes because "(" resets exponentOperand.
                    if (exponentOperand) return fail(t.pos, QStringLiteral("el exponente debe ser un número, un campo o un paréntesis"));
                    if (!nextIsOpen) return fail(t.pos, QStringLiteral("falta \"(\" tras la función %1").arg(t.text));
                    out += f->toStdString();
                    out += '(';
                    // Consumes the "(" that the lookahead found and writes it together with the
                    // function name.
                    ++k;
                    ++depth;
                    signAllowed = true;
                    exponentOperand = false;
                    continue;
                }
                // indexOf returns the first match, so when two names differ only in case, the
                // first of them wins.
                const qsizetype index = lowerNames.indexOf(t.text);
                if (index < 0) return fail(t.pos, QStringLiteral("nombre desconocido \"%1\"").arg(t.text));
                if (nextIsOpen) return fail(t.pos, QStringLiteral("\"%1\" no es una función").arg(t.text));
                // With names ["Precio","IVA"], "Precio*1,16" becomes "qbv0*1.16".
                out += formulaVariableName(int(index));
                break;
            }
            case Tok::Open:
                out += '(';
                ++depth;
                signAllowed = true;
                exponentOperand = false;
                continue;
            // A closing parenthesis or an operator where an operand is due, as in "()" or "1+*2",
            // ends here.
            default:
                return fail(t.pos, QStringLiteral("falta un número, un campo o \"(\""));
            }
            expectOperand = false;
            exponentOperand = false;
            signAllowed = false;
            continue;
        }
        switch (t.kind) {
        case Tok::Plus: out += '+'; break;
        case Tok::Minus: out += '-'; break;
        case Tok::Times: out += '*'; break;
        case Tok::Divide: out += '/'; break;
        case Tok::Power: out += '^'; exponentOperand = true; break;
        // After ")" an operator is still expected, so "(1)2" fails with "falta un operador".
        case Tok::Close:
            if (depth == 0) return fail(t.pos, QStringLiteral("\")\" sin \"(\""));
            --depth;
            out += ')';
            continue;
        default:
            return fail(t.pos, QStringLiteral("falta un operador"));
        }
        expectOperand = true;
    }
    // The reported position is one past the last character, pointing at the end of the formula.
    if (expectOperand) return fail(int(text.size()) + 1, QStringLiteral("la fórmula está incompleta"));
    if (depth > 0) return fail(int(text.size()) + 1, QStringLiteral("falta \")\""));
    FormulaTranslation t;
    t.ok = true;
    t.expression = std::move(out);
    return t;
}

} // namespace qb
