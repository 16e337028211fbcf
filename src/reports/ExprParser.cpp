// The expression parser: a hand-written lexer and precedence climbing over
//   or < and < not < comparison < + - < * / div mod < unary - < primary.
// Every syntax error names its 0-based position. IF is lazy; aggregates and unknown
// functions keep their argument texts; the built-ins evaluate theirs.
#include "reports/ExprFunctions.h"
#include "reports/ExprNode.h"
#include "reports/ExprValues.h"

#include <QDateTime>
#include <atomic>

namespace qb::reports {

namespace {

// Each aggregate call parsed anywhere takes the next value of this counter as its id, so two
// aggregates with the same text still get different ids. Being atomic, parses running on several
// threads never draw the same value.
std::atomic<int> g_aggregateIds{0};

// QuotedName is a double-quoted text that is used as a name or a field name. Op covers the
// arithmetic and comparison operators and ':='.
enum class Tok { End, Number, String, Name, QuotedName, Op, LParen, RParen, LBracket, RBracket, Comma, Dot };

// pos and end mark the token's span [pos, end) in the source text. Error messages use it, and so
// does parseCall, which passes end to rawArguments as the place to start scanning.
struct Token {
    Tok kind = Tok::End;
    QString text;   // names upper-cased in `upper`
    QString upper;
    // Holds the literal of Number, String and QuotedName tokens: a qint64 for a run of digits that
    // fits, otherwise a double.
    QVariant value;
    int pos = 0;
    int end = 0;
};

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
// '#' can appear after the first character, so PAGE# and LINE# lex as single names.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#'; }

class Lexer {
public:
    // Only a reference to the string is stored, so the text must outlive the lexer. In this file
    // it is the same string the Parser holds.
    explicit Lexer(const QString& s) : m_s(s) {}

    // Skips whitespace and returns the token that starts there. At the end of input it returns an
    // End token with pos == end == size.
    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
        Token t;
        t.pos = m_i;
        if (m_i >= m_s.size()) {
            t.end = m_i;
            return t;
        }
        const QChar c = m_s[m_i];
        // A number is digits, optionally followed by '.' and at least one more digit. So "3."
        // lexes as the number 3 followed by a Dot token.
        if (c.isDigit()) {
            int j = m_i;
            while (j < m_s.size() && m_s[j].isDigit()) ++j;
            bool real = false;
            if (j + 1 < m_s.size() && m_s[j] == u'.' && m_s[j + 1].isDigit()) {
                real = true;
                ++j;
                while (j < m_s.size() && m_s[j].isDigit()) ++j;
            }
            const QString text = m_s.mid(m_i, j - m_i);
            t.kind = Tok::Number;
            bool ok = false;
            if (!real) {
                const qint64 n = text.toLongLong(&ok);
                if (ok) t.value = n;
            }
            if (!ok) t.value = text.toDouble();
            m_i = j;
        } else if (c == u'\'' || c == u'"') {
            QString text;
            int j = m_i + 1;
            bool closed = false;
            while (j < m_s.size()) {
                if (m_s[j] == c) {
                    if (j + 1 < m_s.size() && m_s[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                text += m_s[j++];
            }
            // The error is reported at the opening quote.
            if (!closed) throw ExprError(QStringLiteral("Falta la comilla que cierra el texto"), m_i);
            t.kind = c == u'\'' ? Tok::String : Tok::QuotedName;
            t.text = text;
            t.upper = text.toUpper();
            t.value = text;
            m_i = j;
        } else if (isNameStart(c)) {
            int j = m_i;
            while (j < m_s.size() && isNameChar(m_s[j])) ++j;
            t.kind = Tok::Name;
            t.text = m_s.mid(m_i, j - m_i);
            t.upper = t.text.toUpper();
            m_i = j;
        } else {
            ++m_i;
            switch (c.unicode()) {
            case u'(': t.kind = Tok::LParen; break;
            case u')': t.kind = Tok::RParen; break;
            case u'[': t.kind = Tok::LBracket; break;
            case u']': t.kind = Tok::RBracket; break;
            case u',': t.kind = Tok::Comma; break;
            case u'.': t.kind = Tok::Dot; break;
            case u'+': case u'-': case u'*': case u'/': case u'=':
                t.kind = Tok::Op;
                t.text = c;
                break;
            case u'<':
                t.kind = Tok::Op;
                t.text = c;
                if (m_i < m_s.size() && (m_s[m_i] == u'>' || m_s[m_i] == u'=')) t.text += m_s[m_i++];
                break;
            case u'>':
                t.kind = Tok::Op;
                t.text = c;
                if (m_i < m_s.size() && m_s[m_i] == u'=') t.text += m_s[m_i++];
                break;
            case u':':
                if (m_i < m_s.size() && m_s[m_i] == u'=') {
                    ++m_i;
                    t.kind = Tok::Op;
                    t.text = QStringLiteral(":=");
                    break;
                }
                // A lone ':' ends up in the unexpected-character error.
                [[fallthrough]];
            default:
                throw ExprError(QStringLiteral("Carácter inesperado '%1'").arg(c), t.pos);
            }
        }
        t.end = m_i;
        return t;
    }

    // Moves the scanner to a new position. rawArguments calls it after scanning a call's text by
    // hand, so lexing resumes after the ')'.
    void seek(int pos) { m_i = pos; }

private:
    const QString& m_s;
    int m_i = 0;
};

// ---- nodes ----

struct ConstNode : ExprNode {
    QVariant value;
    // Holds literals from the text and the values of TRUE, FALSE and NULL.
    explicit ConstNode(QVariant v) : value(std::move(v)) {}
    QVariant eval(EvalContext&) const override { return value; }
};

struct NameNode : ExprNode {
    QString name;
    // Report variables are looked up first, so a variable named PAGE# or DATE hides the built-in
    // name. Next come the built-in names, then a field of the empty link, and otherwise an error
    // is thrown.
    QVariant eval(EvalContext& ctx) const override
    {
        QVariant v;
        if (ctx.variable(name, v)) return v;
        const QString upper = name.toUpper();
        if (upper == u"PAGE#") return ctx.pageNumber();
        if (upper == u"LINE#") return ctx.lineNumber();
        if (upper == u"DATE") return QDate::currentDate();
        // TIME yields text, not a QTime, so it compares and joins as text.
        if (upper == u"TIME") return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        if (ctx.field(QString(), name, v)) return v;
        throw ExprError(QStringLiteral("Nombre desconocido: %1").arg(name));
    }
};

struct FieldNode : ExprNode {
    QString link, field;
    QVariant eval(EvalContext& ctx) const override
    {
        QVariant v;
        if (ctx.field(link, field, v)) return v;
        // Link and field names are kept as written in the expression.
        throw ExprError(QStringLiteral("Campo desconocido: %1.\"%2\"").arg(link, field));
    }
};

struct UnaryNode : ExprNode {
    QChar op;   // '-' or 'n' (not)
    NodePtr arg;
    QVariant eval(EvalContext& ctx) const override
    {
        const QVariant v = arg->eval(ctx);
        if (values::isNull(v)) return QVariant();
        if (op == u'n') return !values::toBool(v);
        if (values::isNumber(v) && v.typeId() != QMetaType::Double) return -v.toLongLong();
        return -values::toDouble(v);
    }
    void children(QList<const ExprNode*>& out) const override { out << arg.get(); }
};

struct BinaryNode : ExprNode {
    // 'd' and 'm' are the codes parseMultiplicative gives to DIV and MOD.
    QString op;   // + - * / d m = <> < > <= >= and or
    NodePtr a, b;
    QVariant eval(EvalContext& ctx) const override
    {
        // AND and OR use three-valued logic. A side that settles the result wins even when the
        // other side is null: FALSE AND NULL is false, NULL OR TRUE is true. Any other null gives
        // null. The right side is skipped only when the left side already decides.
        if (op == u"and" || op == u"or") {
            const QVariant x = a->eval(ctx);
            if (!values::isNull(x)) {
                const bool bx = values::toBool(x);
                if (op == u"and" && !bx) return false;
                if (op == u"or" && bx) return true;
            }
            const QVariant y = b->eval(ctx);
            if (!values::isNull(y)) {
                const bool by = values::toBool(y);
                if (op == u"and" && !by) return false;
                if (op == u"or" && by) return true;
                if (!values::isNull(x)) return by;
            }
            return QVariant();
        }
        const QVariant x = a->eval(ctx);
        const QVariant y = b->eval(ctx);
        // Arithmetic does its own null handling. Comparisons below return null when either side is
        // null; otherwise they read the three-way result of compare.
        if (op.size() == 1 && QStringLiteral("+-*/dm").contains(op[0])) return values::arithmetic(op[0], x, y);
        if (values::isNull(x) || values::isNull(y)) return QVariant();
        const int c = values::compare(x, y);
        if (op == u"=") return c == 0;
        if (op == u"<>") return c != 0;
        if (op == u"<") return c < 0;
        if (op == u">") return c > 0;
        if (op == u"<=") return c <= 0;
        return c >= 0;
    }
    void children(QList<const ExprNode*>& out) const override { out << a.get() << b.get(); }
};

struct IfNode : ExprNode {
    NodePtr cond, then, otherwise;
    QVariant eval(EvalContext& ctx) const override
    {
        // Only the chosen branch is evaluated. A null condition counts as false and takes the
        // otherwise branch.
        return values::toBool(cond->eval(ctx)) ? then->eval(ctx) : otherwise->eval(ctx);
    }
    void children(QList<const ExprNode*>& out) const override { out << cond.get() << then.get() << otherwise.get(); }
};

struct BuiltinNode : ExprNode {
    QString name;
    QList<NodePtr> args;
    // All arguments are evaluated left to right before the call. The name is already upper-case,
    // and the context's locale is passed for formatting.
    QVariant eval(EvalContext& ctx) const override
    {
        QList<QVariant> values;
        for (const NodePtr& a : args) values << a->eval(ctx);
        return callBuiltin(name, values, ctx.locale());
    }
    void children(QList<const ExprNode*>& out) const override
    {
        for (const NodePtr& a : args) out << a.get();
    }
};

struct UserFunctionNode : ExprNode {
    QString name;
    QStringList args;
    // Arguments reach the context as unevaluated, trimmed texts. The context decides what they
    // mean.
    QVariant eval(EvalContext& ctx) const override
    {
        QVariant result;
        if (!ctx.userFunction(name, args, result))
            throw ExprError(QStringLiteral("Función desconocida: %1").arg(name));
        return result;
    }
};

// ---- parser ----

class Parser {
public:
    // Reads the first token straight away, so parseAll can recognise an empty or all-space text.
    explicit Parser(const QString& text) : m_text(text), m_lexer(text) { advance(); }

    NodePtr parseAll()
    {
        if (m_tok.kind == Tok::End) throw ExprError(QStringLiteral("Expresión vacía"), 0);
        NodePtr n = parseOr();
        // Tokens left after a complete expression, as in "1 2", are reported at the first extra
        // token.
        if (m_tok.kind != Tok::End) unexpected();
        return n;
    }

private:
    void advance() { m_tok = m_lexer.next(); }
    [[noreturn]] void unexpected()
    {
        if (m_tok.kind == Tok::End) throw ExprError(QStringLiteral("La expresión termina antes de tiempo"), m_tok.pos);
        // The message quotes the offending token's own source text.
        throw ExprError(QStringLiteral("No se esperaba '%1'").arg(m_text.mid(m_tok.pos, m_tok.end - m_tok.pos)), m_tok.pos);
    }
    void expect(Tok kind, const char* what)
    {
        if (m_tok.kind != kind) {
            if (m_tok.kind == Tok::End)
                throw ExprError(QStringLiteral("Falta '%1'").arg(QLatin1String(what)), m_tok.pos);
            throw ExprError(QStringLiteral("Se esperaba '%1'").arg(QLatin1String(what)), m_tok.pos);
        }
        advance();
    }
    // Keywords are Name tokens compared without regard to case through upper. A double-quoted
    // "AND" is a QuotedName and is never a keyword.
    bool isWord(const char* w) const { return m_tok.kind == Tok::Name && m_tok.upper == QLatin1String(w); }

    NodePtr binary(QString op, NodePtr a, NodePtr b)
    {
        auto n = std::make_shared<BinaryNode>();
        n->op = std::move(op);
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }

    // Each precedence level loops, which makes it left-associative: "a - b - c" builds ((a - b) -
    // c).
    NodePtr parseOr()
    {
        NodePtr n = parseAnd();
        while (isWord("OR")) {
            advance();
            n = binary(QStringLiteral("or"), n, parseAnd());
        }
        return n;
    }
    NodePtr parseAnd()
    {
        NodePtr n = parseNot();
        while (isWord("AND")) {
            advance();
            n = binary(QStringLiteral("and"), n, parseNot());
        }
        return n;
    }
    // NOT binds more loosely than comparisons, so "NOT a = b" parses as NOT (a = b). Repeated NOTs
    // recurse.
    NodePtr parseNot()
    {
        if (isWord("NOT")) {
            advance();
            auto n = std::make_shared<UnaryNode>();
            n->op = u'n';
            n->arg = parseNot();
            return n;
        }
        return parseComparison();
    }
    // Comparisons also chain left to right: "1 < 2 = TRUE" gives ((1 < 2) = TRUE).
    NodePtr parseComparison()
    {
        NodePtr n = parseAdditive();
        while (m_tok.kind == Tok::Op &&
               (m_tok.text == u"=" || m_tok.text == u"<>" || m_tok.text == u"<" || m_tok.text == u">" ||
                m_tok.text == u"<=" || m_tok.text == u">=")) {
            const QString op = m_tok.text;
            advance();
            n = binary(op, n, parseAdditive());
        }
        return n;
    }
    NodePtr parseAdditive()
    {
        NodePtr n = parseMultiplicative();
        while (m_tok.kind == Tok::Op && (m_tok.text == u"+" || m_tok.text == u"-")) {
            const QString op = m_tok.text;
            advance();
            n = binary(op, n, parseMultiplicative());
        }
        return n;
    }
    NodePtr parseMultiplicative()
    {
        NodePtr n = parseUnary();
        for (;;) {
            QString op;
            if (m_tok.kind == Tok::Op && (m_tok.text == u"*" || m_tok.text == u"/")) op = m_tok.text;
            else if (isWord("DIV")) op = QStringLiteral("d");
            else if (isWord("MOD")) op = QStringLiteral("m");
            else return n;
            advance();
            n = binary(op, n, parseUnary());
        }
    }
    // Unary minus binds more tightly than * and /, so "-2 * 3" is (-2) * 3. Unary plus produces no
    // node at all.
    NodePtr parseUnary()
    {
        if (m_tok.kind == Tok::Op && (m_tok.text == u"-" || m_tok.text == u"+")) {
            const bool minus = m_tok.text == u"-";
            advance();
            NodePtr arg = parseUnary();
            if (!minus) return arg;
            auto n = std::make_shared<UnaryNode>();
            n->op = u'-';
            n->arg = std::move(arg);
            return n;
        }
        return parsePrimary();
    }

    // The raw texts of a call's arguments, up to the closing parenthesis (brackets,
    // parentheses and quotes nest), each with its start position.
    QList<std::pair<QString, int>> rawArguments(int openEnd)
    {
        // openEnd is the index just past '('. The token already read ahead in m_tok is not used
        // here. Once the closing ')' is found, seek and advance bring the lexer back in step.
        QList<std::pair<QString, int>> out;
        int depth = 0;
        const int n = int(m_text.size());
        int start = openEnd;
        while (start < n && m_text[start].isSpace()) ++start;
        int i = start;
        bool any = false;
        while (i < n) {
            const QChar c = m_text[i];
            if (c == u'\'' || c == u'"') {
                int j = i + 1;
                while (j < n && !(m_text[j] == c && (j + 1 >= n || m_text[j + 1] != c))) j += (m_text[j] == c ? 2 : 1);
                if (j >= n) throw ExprError(QStringLiteral("Falta la comilla que cierra el texto"), i);
                i = j + 1;
                any = true;
                continue;
            }
            if (c == u'(' || c == u'[') ++depth;
            else if ((c == u')' || c == u']') && depth > 0) --depth;
            else if (c == u')' && depth == 0) {
                const QString arg = m_text.mid(start, i - start);
                // A list of nothing but spaces, such as "COUNT( )", gives no arguments. After a
                // comma, an empty last argument is kept, so "f(a,)" gives two.
                if (any || !arg.trimmed().isEmpty() || !out.isEmpty()) out.append({arg, start});
                m_lexer.seek(i + 1);
                advance();
                return out;
            } else if (c == u',' && depth == 0) {
                out.append({m_text.mid(start, i - start), start});
                start = i + 1;
                while (start < n && m_text[start].isSpace()) ++start;
            }
            if (!c.isSpace()) any = true;
            ++i;
        }
        // With no closing ')', the error is placed at the end of the text.
        throw ExprError(QStringLiteral("Falta ')'"), n);
    }
    NodePtr parseCall(const Token& name, int openEnd)
    {
        // Four kinds of call, chosen by the upper-case name: IF, the five aggregates, the
        // built-ins that builtinArity knows, and anything else as a user function.
        const QString upper = name.upper;
        if (upper == u"IF") {
            auto n = std::make_shared<IfNode>();
            // IF parses its three parts as full expressions from the token stream. The laziness
            // lives in IfNode, not in the parse.
            n->cond = parseOr();
            expect(Tok::Comma, ",");
            n->then = parseOr();
            expect(Tok::Comma, ",");
            n->otherwise = parseOr();
            expect(Tok::RParen, ")");
            return n;
        }
        if (upper == u"SUM" || upper == u"COUNT" || upper == u"AVG" || upper == u"MIN" || upper == u"MAX") {
            auto n = std::make_shared<AggregateNode>();
            n->call.kind = upper == u"SUM" ? AggregateCall::Sum : upper == u"COUNT" ? AggregateCall::Count
                         : upper == u"AVG" ? AggregateCall::Avg : upper == u"MIN" ? AggregateCall::Min : AggregateCall::Max;
            n->call.id = ++g_aggregateIds;
            const auto args = rawArguments(openEnd);
            // COUNT takes only an optional band. The others take an expression plus an optional
            // band; for example, "SUM(Qty * Price, Detail)" keeps "Detail" as the band.
            const int maxArgs = n->call.kind == AggregateCall::Count ? 1 : 2;
            if (int(args.size()) > maxArgs)
                throw ExprError(QStringLiteral("Demasiados argumentos para %1").arg(upper), args[maxArgs].second);
            if (n->call.kind != AggregateCall::Count) {
                if (args.isEmpty()) throw ExprError(QStringLiteral("Falta el argumento de %1").arg(upper), openEnd);
                try {
                    n->call.argument = Expression::parse(args[0].first);
                } catch (const ExprError& e) {
                    // The argument is parsed as a separate Expression, so its error positions are
                    // shifted to the whole text. An error at 3 in an argument starting at 4 is
                    // reported at 7, and a negative (unknown) position maps to the argument's
                    // start.
                    throw ExprError(e.message(), args[0].second + qMax(0, e.position()));
                }
            }
            const int bandArg = n->call.kind == AggregateCall::Count ? 0 : 1;
            if (args.size() > bandArg) n->call.band = args[bandArg].first.trimmed();
            return n;
        }
        int minArgs = 0, maxArgs = 0;
        if (builtinArity(upper, minArgs, maxArgs)) {
            auto n = std::make_shared<BuiltinNode>();
            n->name = upper;
            // "f()" gives zero arguments. The arity is checked only after all arguments are
            // parsed, and the error is reported at the current token.
            if (m_tok.kind != Tok::RParen) {
                n->args << parseOr();
                while (m_tok.kind == Tok::Comma) {
                    advance();
                    n->args << parseOr();
                }
            }
            const int count = int(n->args.size());
            if (count < minArgs || count > maxArgs)
                throw ExprError(QStringLiteral("%1 lleva %2 argumentos y tiene %3")
                                    .arg(upper, minArgs == maxArgs ? QString::number(minArgs)
                                                                   : QStringLiteral("%1 a %2").arg(minArgs).arg(maxArgs))
                                    .arg(count),
                                m_tok.pos);
            expect(Tok::RParen, ")");
            return n;
        }
        auto n = std::make_shared<UserFunctionNode>();
        // A user function keeps the name as written, not upper-cased.
        n->name = name.text;
        const auto args = rawArguments(openEnd);
        // More than three argument texts fail at the start of the fourth.
        if (args.size() > 3)
            throw ExprError(QStringLiteral("Una función de usuario lleva a lo sumo tres argumentos: %1").arg(name.text),
                            args[3].second);
        for (const auto& a : args) n->args << a.first.trimmed();
        return n;
    }

    NodePtr parsePrimary()
    {
        const Token t = m_tok;
        switch (t.kind) {
        case Tok::Number:
        case Tok::String:
            advance();
            return std::make_shared<ConstNode>(t.value);
        case Tok::LParen:
        case Tok::LBracket: {
            advance();
            NodePtr n = parseOr();
            // '(' must close with ')' and '[' with ']'. Both only group and add no node.
            expect(t.kind == Tok::LParen ? Tok::RParen : Tok::RBracket, t.kind == Tok::LParen ? ")" : "]");
            return n;
        }
        case Tok::QuotedName:
        case Tok::Name: {
            advance();
            // TRUE, FALSE, NULL, TOTALPAGES and calls are recognised only on unquoted names. A
            // quoted "TRUE" is looked up as an ordinary name.
            if (t.kind == Tok::Name) {
                if (t.upper == u"TRUE") return std::make_shared<ConstNode>(true);
                if (t.upper == u"FALSE") return std::make_shared<ConstNode>(false);
                if (t.upper == u"NULL") return std::make_shared<ConstNode>(QVariant());
                if (t.upper == u"TOTALPAGES") return std::make_shared<TotalPagesNode>();
                if (m_tok.kind == Tok::LParen) {
                    // openEnd is the index just past '(', where rawArguments starts scanning.
                    const int openEnd = m_tok.end;
                    advance();
                    return parseCall(t, openEnd);
                }
            }
            // In the form link.field, either part may be quoted.
            if (m_tok.kind == Tok::Dot) {
                advance();
                if (m_tok.kind != Tok::Name && m_tok.kind != Tok::QuotedName)
                    throw ExprError(QStringLiteral("Falta el nombre del campo"), m_tok.pos);
                auto n = std::make_shared<FieldNode>();
                n->link = t.text;
                n->field = m_tok.text;
                advance();
                return n;
            }
            auto n = std::make_shared<NameNode>();
            n->name = t.text;
            return n;
        }
        default:
            // unexpected never returns, so no value is needed after the switch.
            unexpected();
        }
    }

    const QString& m_text;
    Lexer m_lexer;
    // One-token lookahead. Every parse function returns with it on the first token it did not
    // consume.
    Token m_tok;
};

} // namespace

void AggregateNode::children(QList<const ExprNode*>& out) const
{
    // The aggregate's argument is a separate Expression, so the walk continues into its root. The
    // band is plain text and contributes no nodes.
    if (call.argument.root()) out << call.argument.root();
}

NodePtr parseExpressionTree(const QString& text)
{
    // A fresh Parser for each call. The text only has to live for the duration of this call,
    // because the nodes keep their own QString copies.
    Parser p(text);
    return p.parseAll();
}

} // namespace qb::reports
