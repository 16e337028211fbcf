// Tokens of an SQL statement as the engine's dialect writes them: words, numbers,
// 'literals', "quoted names", operators, blanks and comments. The rewriter and the server
// connections work on these tokens, so text inside literals and comments is never mistaken for SQL.
#pragma once

#include <QString>
#include <QVector>

namespace qb::sql {

enum class TokenKind { Word, Number, String, QuotedName, Symbol, Blank };

struct Token {
    TokenKind kind = TokenKind::Blank;
    QString text;      // as written (quotes included for String and QuotedName)
    int pos = 0;       // offset in the statement

    bool isWord(const char* upper) const;
    bool isSymbol(const char* s) const { return kind == TokenKind::Symbol && text == QLatin1String(s); }
    // Content of a String or QuotedName token without its quotes (doubled quotes undone).
    QString unquoted() const;
};

// Splits a statement; EDBEngineError for an unterminated literal or quoted name.
QVector<Token> tokenize(const QString& sql);
// The text of a name as a double-quoted SQL identifier.
QString quoteName(const QString& name);
// The text as a single-quoted SQL literal.
QString quoteLiteral(const QString& text);

} // namespace qb::sql
