// Rewriting the dialect's function forms in one walk (see FunctionForms.h).
#include "db/sql/FunctionForms.h"

#include "db/EDBEngineError.h"

namespace qb::sql {

namespace {

// Every error raised here carries the same "Error SQL: " prefix.
[[noreturn]] void fail(const QString& what)
{
    throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(what));
}

// Blank tokens are skipped when looking for the next token after a name and when finding the
// top-level arguments.
bool isSignificant(const Token& t) { return t.kind != TokenKind::Blank; }
// Built tokens get 0 as their third field.
Token word(const QString& s) { return Token{TokenKind::Word, s, 0}; }
Token symbol(const QString& s) { return Token{TokenKind::Symbol, s, 0}; }

// Matching parentheses of a whole statement, found in one pass: for each '(' the index of
// its ')', -1 for every other token and for a '(' left open.
QVector<int> matchParens(const QVector<Token>& t)
{
    QVector<int> match(t.size(), -1);
    QVector<int> open;
    for (int i = 0; i < t.size(); ++i) {
        // Open parentheses wait on a stack. A ')' with none open stays -1. For the tokens "( a ( b
        // ) )", match[0]=5 and match[2]=4.
        if (t[i].isSymbol("(")) open.push_back(i);
        else if (t[i].isSymbol(")") && !open.isEmpty()) match[open.takeLast()] = i;
    }
    return match;
}

// One walk: each token is visited once, at its own level.
class FunctionForms {
public:
    // m_t and m_stop are kept as references, so the object must not outlive the call that builds
    // it.
    FunctionForms(const QVector<Token>& t, const std::function<bool()>& stop) : m_t(t), m_match(matchParens(t)), m_stop(stop) {}

    QVector<Token> run()
    {
        QVector<Token> out;
        // The output usually has about as many tokens as the input. EXTRACT adds tokens, so it may
        // grow.
        out.reserve(m_t.size());
        range(0, int(m_t.size()), false, out);
        return out;
    }

private:
    // This returns -1 when only blanks remain before `end`.
    int nextSig(int i, int end) const
    {
        for (++i; i < end; ++i)
            if (isSignificant(m_t[i])) return i;
        return -1;
    }

    void tick()
    {
        // Only tokens visited by range() are counted, so `stop` is asked on the 1024th, 2048th
        // token and so on.
        if (++m_visited % 1024 == 0 && m_stop && m_stop())
            throw EDBEngineError(QStringLiteral("Error SQL: Consulta cancelada por el usuario"));
    }

    // Tokens [from, to) into `out`; with `substring`, FROM and FOR at this level become commas.
    void range(int from, int to, bool substring, QVector<Token>& out)
    {
        for (int i = from; i < to; ++i) {
            tick();
            const Token& tok = m_t[i];
            // The '(' must close inside this range for its inside to be walked one level down.
            // Otherwise a nested walk could run past its own ')'. An unmatched '(' is copied like
            // any other token.
            if (tok.isSymbol("(") && m_match[i] >= 0 && m_match[i] < to) {
                out << tok;
                range(i + 1, m_match[i], false, out);
                out << m_t[m_match[i]];
                i = m_match[i];
                continue;
            }
            // FROM and FOR become commas only at the SUBSTRING's own level. The nested walk passes
            // false, so in SUBSTRING(x FROM (SELECT a FROM t)) the inner FROM stays.
            if (substring && (tok.isWord("FROM") || tok.isWord("FOR"))) { out << symbol(QStringLiteral(",")); continue; }
            if (tok.kind == TokenKind::Word) {
                // A word counts as a call only when the next token that is not a blank is a '('
                // closing within this range.
                const int open = nextSig(i, to);
                if (open >= 0 && m_t[open].isSymbol("(") && m_match[open] >= 0 && m_match[open] < to) {
                    const int done = function(i, open, m_match[open], out);
                    // On -1 the word is copied at the line below. The '(' is then handled on the
                    // next turn by the parenthesis branch, so forms inside an unknown call are
                    // still rewritten.
                    if (done >= 0) { i = done; continue; }
                }
            }
            out << tok;
        }
    }

    // Significant tokens of an argument list at its own level.
    QVector<int> topLevel(int open, int close) const
    {
        QVector<int> top;
        for (int k = open + 1; k < close; ++k) {
            // A nested group counts as one entry, its '(' index, and its contents are skipped.
            if (m_t[k].isSymbol("(") && m_match[k] >= 0) { top << k; k = m_match[k]; continue; }
            if (isSignificant(m_t[k])) top << k;
        }
        return top;
    }

    // Writes the rewritten call at `name` and answers its last token, or -1 when the call
    // is none of the forms (it is then copied as it stands by the caller).
    int function(int name, int open, int close, QVector<Token>& out)
    {
        const Token& fn = m_t[name];
        if (fn.isWord("SUBSTRING")) {
            out << word(QStringLiteral("SUBSTR"));
            // The blanks between the name and '(' are kept.
            range(name + 1, open, false, out);
            out << m_t[open];
            // For example, SUBSTRING(x FROM 2 FOR 3) becomes SUBSTR(x , 2 , 3), keeping each blank
            // around the new commas. A plain SUBSTRING(x, 2, 3) is only renamed.
            range(open + 1, close, true, out);
            out << m_t[close];
            return close;
        }
        if (fn.isWord("TRIM")) {
            const QVector<int> top = topLevel(open, close);
            int spec = -1, from = -1;
            for (int k : top)
                if (from < 0 && m_t[k].isWord("FROM")) from = k;
            if (!top.isEmpty() && (m_t[top[0]].isWord("LEADING") || m_t[top[0]].isWord("TRAILING") || m_t[top[0]].isWord("BOTH")))
                spec = top[0];
            // A plain TRIM(x) has neither a spec nor a FROM and is left to the caller as it
            // stands.
            if (spec < 0 && from < 0) return -1;
            const QString name2 = spec >= 0 && m_t[spec].isWord("LEADING") ? QStringLiteral("LTRIM")
                                : spec >= 0 && m_t[spec].isWord("TRAILING") ? QStringLiteral("RTRIM") : QStringLiteral("TRIM");
            const int charsStart = spec >= 0 ? spec + 1 : open + 1;
            out << word(name2) << symbol(QStringLiteral("("));
            // The string to trim is what follows FROM. Without FROM it is what follows the spec,
            // so TRIM(LEADING x) becomes LTRIM(x, ' ').
            if (from >= 0) range(from + 1, close, false, out);
            else range(charsStart, close, false, out);
            out << symbol(QStringLiteral(","));
            bool anyChar = false;
            // This checks whether anything but blanks lies between the spec (or '(') and FROM.
            // TRIM(BOTH FROM x) has nothing there and gets ' ' as its characters.
            for (int k = charsStart; from >= 0 && k < from; ++k) anyChar |= isSignificant(m_t[k]);
            // For example, TRIM(LEADING '0' FROM code) becomes LTRIM( code, '0' ) with its blanks
            // kept. The blanks between TRIM and '(' are not copied.
            if (anyChar) range(charsStart, from, false, out);
            else out << Token{TokenKind::String, QStringLiteral("' '"), 0};
            out << symbol(QStringLiteral(")"));
            return close;
        }
        if (fn.isWord("EXTRACT")) {
            const QVector<int> top = topLevel(open, close);
            // EXTRACT must have a part word followed by FROM at its own level. Any other shape is
            // copied unchanged.
            if (top.size() < 2 || !m_t[top[1]].isWord("FROM")) return -1;
            static const struct { const char* name; const char* fmt; } parts[] = {
                {"YEAR", "%Y"}, {"MONTH", "%m"}, {"DAY", "%d"}, {"HOUR", "%H"}, {"MINUTE", "%M"}, {"SECOND", "%S"}};
            const char* fmt = nullptr;
            for (const auto& p : parts)
                if (m_t[top[0]].isWord(p.name)) fmt = p.fmt;
            // An unknown part such as WEEK is an error rather than a pass-through.
            if (!fmt) fail(QStringLiteral("EXTRACT no admite %1").arg(m_t[top[0]].text));
            out << word(QStringLiteral("CAST")) << symbol(QStringLiteral("(")) << word(QStringLiteral("strftime"))
                << symbol(QStringLiteral("(")) << Token{TokenKind::String, QLatin1Char('\'') + QLatin1String(fmt) + QLatin1Char('\''), 0}
                << symbol(QStringLiteral(","));
            // The date expression is walked, so forms nested in it are rewritten too.
            // EXTRACT(MONTH FROM d) becomes CAST(strftime('%m', d) AS INTEGER).
            range(top[1] + 1, close, false, out);
            out << symbol(QStringLiteral(")")) << Token{TokenKind::Blank, QStringLiteral(" "), 0} << word(QStringLiteral("AS"))
                << Token{TokenKind::Blank, QStringLiteral(" "), 0} << word(QStringLiteral("INTEGER")) << symbol(QStringLiteral(")"));
            return close;
        }
        return -1;
    }

    const QVector<Token>& m_t;
    const QVector<int> m_match;
    const std::function<bool()>& m_stop;
    // This counts visits across the whole walk, recursion included, for tick().
    qint64 m_visited = 0;
};

} // namespace

QVector<Token> rewriteFunctionForms(const QVector<Token>& tokens, const std::function<bool()>& stop)
{
    // The temporary lives until run() returns, so its referenced tokens and `stop` outlive it.
    return FunctionForms(tokens, stop).run();
}

} // namespace qb::sql
