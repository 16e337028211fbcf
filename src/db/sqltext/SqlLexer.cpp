// Splitting SQL text into tokens (see SqlLexer.h).
#include "db/sqltext/SqlLexer.h"

#include "db/EDBEngineError.h"

namespace qb::sql {

bool Token::isWord(const char* upper) const
{
    // The comparison ignores case, so a Word token "select" matches isWord("SELECT").
    return kind == TokenKind::Word && text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

QString Token::unquoted() const
{
    if (kind != TokenKind::String && kind != TokenKind::QuotedName) return text;
    // A quoted token shorter than its two quote characters yields an empty string.
    if (text.size() < 2) return QString();
    const QChar q = text[0];
    QString inner = text.mid(1, text.size() - 2);
    // Brackets have no doubling in tokenize(), so the inner text goes back as it is.
    if (q == QLatin1Char('[')) return inner;
    // A doubled quote becomes one: 'it''s' gives it's.
    inner.replace(QString(2, q), QString(q));
    return inner;
}

static bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

QVector<Token> tokenize(const QString& sql)
{
    QVector<Token> out;
    const int n = int(sql.size());
    int i = 0;
    // Each token's text is sql[start, end) and its pos is start.
    auto push = [&](TokenKind k, int start, int end) { out.push_back(Token{k, sql.mid(start, end - start), start}); };
    while (i < n) {
        const QChar c = sql[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace()) ++i;
            push(TokenKind::Blank, start, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) ++i;
            push(TokenKind::Blank, start, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            // An unclosed block comment takes the rest of the text as one Blank, with no error.
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
            push(TokenKind::Blank, start, i);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            bool closed = false;
            while (i < n) {
                if (sql[i] == close) {
                    // A doubled closing quote stays inside the token, so 'a''b' is one String of
                    // six characters. ']' ends a bracketed name at once.
                    if (close != QLatin1Char(']') && i + 1 < n && sql[i + 1] == close) { i += 2; continue; }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            // The position in the message is 1-based (start + 1).
            if (!closed)
                throw EDBEngineError(QStringLiteral("Error SQL: falta cerrar %1 abierto en la posición %2")
                                         .arg(c == QLatin1Char('\'') ? QStringLiteral("el texto") : QStringLiteral("el nombre"))
                                         .arg(start + 1));
            // Only a single quote makes a String. '"', '`' and '[' make a QuotedName.
            push(c == QLatin1Char('\'') ? TokenKind::String : TokenKind::QuotedName, start, i);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            while (i < n && (sql[i].isDigit() || sql[i] == QLatin1Char('.'))) ++i;
            // The exponent is taken only when a digit follows 'e' and its optional sign. In
            // "2e+x", i stays at 'e', which then starts a Word.
            if (i < n && (sql[i] == QLatin1Char('e') || sql[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (sql[j] == QLatin1Char('+') || sql[j] == QLatin1Char('-'))) ++j;
                if (j < n && sql[j].isDigit()) {
                    i = j;
                    while (i < n && sql[i].isDigit()) ++i;
                }
            }
            push(TokenKind::Number, start, i);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(sql[i])) ++i;
            push(TokenKind::Word, start, i);
        } else {
            // Two-character operators are matched first. Anything else, ';' included, is a
            // one-character Symbol.
            static const char* const two[] = {"||", "<=", ">=", "<>", "!=", "==", "<<", ">>"};
            int len = 1;
            for (const char* t : two)
                if (i + 1 < n && sql[i] == QLatin1Char(t[0]) && sql[i + 1] == QLatin1Char(t[1])) { len = 2; break; }
            i += len;
            push(TokenKind::Symbol, start, i);
        }
    }
    return out;
}

QString quoteName(const QString& name)
{
    QString s = name;
    // A name a"b becomes "a""b".
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString quoteLiteral(const QString& text)
{
    QString s = text;
    // O'Neil becomes 'O''Neil'.
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace qb::sql
