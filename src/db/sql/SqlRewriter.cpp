// Statement rewriting and the parsing of the statements the engine runs itself
// (see SqlRewriter.h for the forms handled).
#include "db/sql/SqlRewriter.h"
#include "db/sql/FunctionForms.h"

#include "db/EDBEngineError.h"

#include <QSet>

namespace qb::sql {

namespace {

// Turns a tokenized SQL statement into what the engine needs before it runs. For ordinary
// statements, rewriteStatement checks the parenthesis depth, classifies the statement by its verb,
// rewrites function forms, and turns table-file names into single quoted names. It collects each
// table the resolver finds, flags a simple one-table SELECT as a live candidate and rebuilds the
// SQL text from the tokens. CREATE/DROP TABLE and CREATE/DROP INDEX are parsed here into
// definitions instead. The helpers skip Blank tokens, and every error is thrown as an
// EDBEngineError whose message starts with "Error SQL:".
[[noreturn]] void fail(const QString& what)
{
    throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(what));
}

bool isSignificant(const Token& t) { return t.kind != TokenKind::Blank; }

// Passing -1 yields the first significant token; returns -1 when only blanks or nothing follow.
int nextSig(const QVector<Token>& t, int i)
{
    for (++i; i < t.size(); ++i)
        if (isSignificant(t[i])) return i;
    return -1;
}

// Mirror of nextSig: -1 when no significant token precedes i.
int prevSig(const QVector<Token>& t, int i)
{
    for (--i; i >= 0; --i)
        if (isSignificant(t[i])) return i;
    return -1;
}

// Index of the ')' closing the '(' at `open`, or -1.
int matchingParen(const QVector<Token>& t, int open)
{
    // Depth counts the '(' at `open` itself, so the ')' that brings it back to zero is the match;
    // for tokens ( a ( b ) ) with open 0 the depth runs 1,1,2,2,1,0 and 5 is returned.
    int depth = 0;
    for (int i = open; i < t.size(); ++i) {
        if (t[i].isSymbol("(")) ++depth;
        else if (t[i].isSymbol(")") && --depth == 0) return i;
    }
    return -1;
}

// Only these extensions make NAME.EXT one table name; with any other word after the dot the pair
// stays a qualified name such as table.column.
bool isTableExtension(const QString& ext)
{
    return ext.compare(QLatin1String("DBF"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String("TXT"), Qt::CaseInsensitive) == 0;
}

// Refuses a statement nested deeper than the engine rewrites and SQLite evaluates.
void checkNesting(const QVector<Token>& t)
{
    // A stray ')' never drives the depth below zero, so it cannot buy room for extra '(' later;
    // the first '(' past kMaxNesting fails at once.
    int depth = 0;
    for (const Token& x : t) {
        if (x.isSymbol("(") && ++depth > kMaxNesting)
            fail(QStringLiteral("la sentencia anida demasiados paréntesis (más de %1 niveles)").arg(kMaxNesting));
        else if (x.isSymbol(")") && depth > 0) --depth;
    }
}

// Any of these words at the current depth closes an open FROM list, so later commas are not read
// as separating tables.
bool endsFromClause(const Token& t)
{
    static const char* const words[] = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT",
                                        "LIMIT", "WINDOW", "SET", "VALUES", "SELECT", "RETURNING"};
    for (const char* w : words)
        if (t.isWord(w)) return true;
    return false;
}

// A name right after one of these words stands where a table goes.
bool startsTablePosition(const Token& t)
{
    return t.isWord("FROM") || t.isWord("JOIN") || t.isWord("INTO") || t.isWord("UPDATE") || t.isWord("TABLE");
}

// Names are matched in upper case, which is how selectItems stores item.function.
bool isAggregate(const QString& fn)
{
    static const QSet<QString> names = {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                        QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("TOTAL"),
                                        QStringLiteral("GROUP_CONCAT")};
    return names.contains(fn);
}

// Only NAME, "NAME", or a three-token X.NAME pair gives a column; any longer expression gives an
// empty string.
QString columnNameOf(const QVector<Token>& t, int from, int to)
{
    // A plain column reference: NAME, "NAME", T.NAME, "T.DBF"."NAME".
    QVector<int> sig;
    for (int k = from; k < to; ++k)
        if (isSignificant(t[k])) sig << k;
    if (sig.size() == 1 && (t[sig[0]].kind == TokenKind::Word || t[sig[0]].kind == TokenKind::QuotedName))
        return t[sig[0]].unquoted();
    if (sig.size() == 3 && t[sig[1]].isSymbol(".") &&
        (t[sig[2]].kind == TokenKind::Word || t[sig[2]].kind == TokenKind::QuotedName))
        return t[sig[2]].unquoted();
    return QString();
}

// Items of the outer SELECT list; empty when it holds '*'.
QVector<SelectItem> selectItems(const QVector<Token>& t, bool* hasAggregate, bool* distinct)
{
    // Only a statement whose first word is SELECT is split; WITH ... SELECT and VALUES give no
    // items.
    QVector<SelectItem> items;
    *hasAggregate = false;
    *distinct = false;
    int i = nextSig(t, -1);
    if (i < 0 || !t[i].isWord("SELECT")) return items;
    i = nextSig(t, i);
    // ALL is skipped like DISTINCT but leaves the flag false.
    if (i >= 0 && (t[i].isWord("DISTINCT") || t[i].isWord("ALL"))) {
        *distinct = t[i].isWord("DISTINCT");
        i = nextSig(t, i);
    }
    bool star = false;
    int depth = 0, start = i;
    // k runs up to t.size() inclusive so that the last item is closed even when no FROM follows;
    // items end at a comma or FROM at depth 0 only, so commas inside calls stay within one item.
    for (int k = i; k >= 0 && k <= t.size(); ++k) {
        const bool end = k == t.size() || (depth == 0 && (t[k].isWord("FROM") || t[k].isSymbol(",")));
        if (k < t.size() && !end) {
            if (t[k].isSymbol("(")) ++depth;
            else if (t[k].isSymbol(")")) --depth;
            else if (depth == 0 && t[k].isSymbol("*")) {
                // "*" or "T.*" as an item, not a product.
                const int p = prevSig(t, k);
                // A '*' is a star item when it opens the item or follows '.' or ','; in "A * B"
                // the previous token A lies inside the item and is no dot or comma, so it is read
                // as a product.
                star |= p < 0 || p < start || t[p].isSymbol(".") || t[p].isSymbol(",");
            }
            continue;
        }
        // One item: tokens [start, k). Drop "AS alias" or a trailing alias.
        QVector<int> sig;
        for (int j = start; j < k; ++j)
            if (isSignificant(t[j])) sig << j;
        // The expression ends before "AS alias", or before a trailing alias that follows ')', a
        // name, a string or a number; in "COUNT(*) N" it ends at N, while in "T.NAME" the name
        // after '.' is kept.
        int exprEnd = k;
        if (sig.size() >= 3 && t[sig[sig.size() - 2]].isWord("AS")) exprEnd = sig[sig.size() - 2];
        else if (sig.size() >= 2 && (t[sig.last()].kind == TokenKind::Word || t[sig.last()].kind == TokenKind::QuotedName) &&
                 !t[sig[sig.size() - 2]].isSymbol(".") && (t[sig[sig.size() - 2]].isSymbol(")") ||
                 t[sig[sig.size() - 2]].kind == TokenKind::Word || t[sig[sig.size() - 2]].kind == TokenKind::QuotedName ||
                 t[sig[sig.size() - 2]].kind == TokenKind::String || t[sig[sig.size() - 2]].kind == TokenKind::Number))
            exprEnd = sig.last();
        SelectItem item;
        const int first = sig.isEmpty() ? k : sig[0];
        const int open = first < k ? nextSig(t, first) : -1;
        // An item counts as a call only when its first word is followed by '(' whose ')' is the
        // last token of the expression; "SUM(PRICE)*2" fails that test and yields an item with
        // neither function nor column.
        if (first < k && t[first].kind == TokenKind::Word && open >= 0 && open < exprEnd && t[open].isSymbol("(")) {
            const int close = matchingParen(t, open);
            if (close >= 0 && nextSig(t, close) >= exprEnd) {
                item.function = t[first].text.toUpper();
                item.column = columnNameOf(t, open + 1, close);
                if (isAggregate(item.function)) *hasAggregate = true;
            }
        } else {
            item.column = columnNameOf(t, start, exprEnd);
        }
        items << item;
        // Stopping at FROM keeps the commas of the table list out of the items.
        if (k == t.size() || t[k].isWord("FROM")) break;
        start = k + 1;
    }
    // Any star item empties the whole list, which is how "all columns" is reported.
    if (star) items.clear();
    return items;
}

// A table name in the DDL forms: NAME, NAME.EXT, "NAME.EXT", 'NAME.EXT'. Advances `i`.
QString tableNameAt(const QVector<Token>& sig, int& i)
{
    // Quoted and single-quoted names are taken whole; a bare word absorbs ".EXT" only for a table
    // extension, otherwise the '.' is left for the caller, as the index parsers need for
    // table.field.
    if (i >= sig.size()) fail(QStringLiteral("falta el nombre de la tabla"));
    const Token& t = sig[i];
    if (t.kind == TokenKind::QuotedName || t.kind == TokenKind::String) { ++i; return t.unquoted(); }
    if (t.kind != TokenKind::Word) fail(QStringLiteral("se esperaba un nombre de tabla en lugar de %1").arg(t.text));
    ++i;
    if (i + 1 < sig.size() && sig[i].isSymbol(".") && sig[i + 1].kind == TokenKind::Word && isTableExtension(sig[i + 1].text)) {
        const QString name = t.text + QLatin1Char('.') + sig[i + 1].text;
        i += 2;
        return name;
    }
    return t.text;
}

QVector<Token> significant(const QVector<Token>& t)
{
    QVector<Token> out;
    for (const Token& x : t)
        if (isSignificant(x)) out << x;
    return out;
}

void expectEnd(const QVector<Token>& sig, int i)
{
    // Any significant token at or after i is an error.
    if (i < sig.size()) fail(QStringLiteral("texto inesperado después de la sentencia: %1").arg(sig[i].text));
}

} // namespace

StatementKind classify(const QVector<Token>& t)
{
    // The kind is read from the first significant word, or from the verb after WITH.
    int a = nextSig(t, -1);
    if (a < 0) return StatementKind::Other;
    if (t[a].isWord("WITH")) {
        // The statement's kind is the verb after the common table expressions: the first
        // one at the outer level (the expressions' bodies and column lists are in parentheses).
        int depth = 0;
        int verb = -1;
        // Parentheses hold the bodies and column lists of the common table expressions, so only a
        // verb at depth 0 counts; without one the statement is Other.
        for (int i = a + 1; i < t.size() && verb < 0; ++i) {
            if (t[i].isSymbol("(")) ++depth;
            else if (t[i].isSymbol(")")) --depth;
            else if (depth == 0 && (t[i].isWord("SELECT") || t[i].isWord("VALUES") || t[i].isWord("INSERT") ||
                                    t[i].isWord("REPLACE") || t[i].isWord("UPDATE") || t[i].isWord("DELETE")))
                verb = i;
        }
        if (verb < 0) return StatementKind::Other;
        a = verb;
    }
    const int b = nextSig(t, a);
    if (t[a].isWord("SELECT") || t[a].isWord("VALUES")) return StatementKind::Select;
    if (t[a].isWord("INSERT") || t[a].isWord("REPLACE")) return StatementKind::Insert;
    if (t[a].isWord("UPDATE")) return StatementKind::Update;
    if (t[a].isWord("DELETE")) return StatementKind::Delete;
    // Modifiers between the verb and TABLE or INDEX are skipped, so CREATE UNIQUE DESC INDEX is
    // CreateIndex; anything else after CREATE or DROP is Other.
    if (t[a].isWord("CREATE") || t[a].isWord("DROP")) {
        int c = b;
        while (c >= 0 && (t[c].isWord("UNIQUE") || t[c].isWord("ASC") || t[c].isWord("DESC") || t[c].isWord("DESCENDING") ||
                          t[c].isWord("ASCENDING") || t[c].isWord("PRIMARY")))
            c = nextSig(t, c);
        if (c >= 0 && t[c].isWord("TABLE")) return t[a].isWord("CREATE") ? StatementKind::CreateTable : StatementKind::DropTable;
        if (c >= 0 && t[c].isWord("INDEX")) return t[a].isWord("CREATE") ? StatementKind::CreateIndex : StatementKind::DropIndex;
    }
    return StatementKind::Other;
}

Statement rewriteStatement(QVector<Token> t, const TableResolver& resolve, const std::function<bool()>& stop)
{
    Statement st;
    // Nesting is checked before any rewriting, and the kind is taken from the tokens as written.
    checkNesting(t);
    st.kind = classify(t);
    t = rewriteFunctionForms(t, stop);

    QSet<QString> seen;
    // Tables are de-duplicated by SQL name in upper case; the first spelling and its file are
    // kept.
    auto addTable = [&](const QString& sqlName, const QString& file) {
        const QString key = sqlName.toUpper();
        if (seen.contains(key)) return;
        seen.insert(key);
        st.tables << TableRef{sqlName, file};
    };

    // One flag per open parenthesis, with the statement's own level at index 0; a ')' never pops
    // that base entry.
    QVector<bool> fromAt{false};   // a FROM list is open at this parenthesis depth
    int tablePositions = 0;
    bool joined = false;
    for (int i = 0; i < t.size(); ++i) {
        // The stop callback is polled every 1024 tokens (at 1023, 2047, ...), and a cancel is
        // thrown as an engine error.
        if (i % 1024 == 1023 && stop && stop())
            throw EDBEngineError(QStringLiteral("Error SQL: Consulta cancelada por el usuario"));
        Token& tok = t[i];
        if (!isSignificant(tok)) continue;
        if (tok.isSymbol("(")) { fromAt.push_back(false); continue; }
        if (tok.isSymbol(")")) { if (fromAt.size() > 1) fromAt.pop_back(); continue; }
        if (tok.isWord("FROM")) { fromAt.last() = true; continue; }
        if (endsFromClause(tok)) { fromAt.last() = false; }
        // Only at the outer level does a JOIN, or a comma in an open FROM list, mark the query as
        // joined.
        if (fromAt.size() == 1 && (tok.isWord("JOIN") || (fromAt.last() && tok.isSymbol(",")))) joined = true;

        const int p = prevSig(t, i);
        // A token is in table position after FROM, JOIN, INTO, UPDATE or TABLE, or after a comma
        // while a FROM list is open.
        const bool tablePos = p >= 0 && (startsTablePosition(t[p]) || (fromAt.last() && t[p].isSymbol(",")));
        const int n = nextSig(t, i);
        // Both dot flags need the dot directly beside the token, with no blank between.
        const bool dotAfter = n == i + 1 && t[n].isSymbol(".");
        const bool dotBefore = p == i - 1 && p >= 0 && t[p].isSymbol(".");

        // In "FROM CLIENTES.DBF" the three tokens become one quoted name and the next two are
        // removed, so the loop resumes after it; outside table position the pair is merged only
        // when resolve finds a file.
        if (tok.kind == TokenKind::Word && n == i + 1 && t[n].isSymbol(".") && i + 2 < t.size() &&
            t[i + 2].kind == TokenKind::Word && isTableExtension(t[i + 2].text) && !dotBefore) {
            // NAME.EXT written bare: one name for SQLite, when it is a table file (or must be one).
            const QString name = tok.text + QLatin1Char('.') + t[i + 2].text;
            const QString file = resolve(name, false);
            // In table position an unresolved NAME.EXT fails; elsewhere an unresolved pair is left
            // untouched.
            if (!file.isEmpty() || tablePos) {
                if (file.isEmpty()) fail(QStringLiteral("la tabla %1 no existe").arg(name));
                t[i] = Token{TokenKind::QuotedName, quoteName(name), tok.pos};
                t.remove(i + 1, 2);
                addTable(name, file);
                if (tablePos) ++tablePositions;
            }
            continue;
        }
        // A single-quoted string beside a dot or in table position becomes a quoted name; it is
        // resolved only on the table side (before a dot or in table position, never after a dot).
        if (tok.kind == TokenKind::String && (dotAfter || dotBefore || tablePos)) {
            // A quoted name written with single quotes (the statement runners turn double quotes into single ones).
            const QString name = tok.unquoted();
            const QString file = (dotAfter || tablePos) && !dotBefore ? resolve(name, tablePos) : QString();
            tok = Token{TokenKind::QuotedName, quoteName(name), tok.pos};
            if (!file.isEmpty()) addTable(name, file);
            else if (tablePos) fail(QStringLiteral("la tabla %1 no existe").arg(name));
            if (tablePos) ++tablePositions;
            continue;
        }
        // A quoted name not after a dot, or a bare word in table position, is resolved when it is
        // in table position or followed by a dot; an unresolved bare word is not an error, while
        // an unresolved quoted name in table position is.
        if ((tok.kind == TokenKind::QuotedName && !dotBefore) || (tok.kind == TokenKind::Word && tablePos)) {
            const QString name = tok.unquoted();
            const QString file = (tablePos || dotAfter) ? resolve(name, tablePos) : QString();
            if (!file.isEmpty()) addTable(name, file);
            else if (tablePos && tok.kind == TokenKind::QuotedName) fail(QStringLiteral("la tabla %1 no existe").arg(name));
            if (tablePos) ++tablePositions;
        }
    }

    bool aggregate = false, distinct = false;
    if (st.kind == StatementKind::Select) {
        st.items = selectItems(t, &aggregate, &distinct);
        bool grouped = false, compound = false;
        // Only GROUP, HAVING or a set operator at depth 0 counts; in subqueries they do not change
        // the outer query.
        int depth = 0;
        for (const Token& x : t) {
            if (x.isSymbol("(")) ++depth;
            else if (x.isSymbol(")")) --depth;
            else if (depth == 0 && (x.isWord("GROUP") || x.isWord("HAVING"))) grouped = true;
            else if (depth == 0 && (x.isWord("UNION") || x.isWord("EXCEPT") || x.isWord("INTERSECT"))) compound = true;
        }
        const int first = nextSig(t, -1);
        // A live candidate starts with SELECT, names exactly one table in exactly one table
        // position, and has no join, no aggregate call among the items, no DISTINCT, no grouping
        // and no compound part.
        st.liveCandidate = first >= 0 && t[first].isWord("SELECT") && tablePositions == 1 && st.tables.size() == 1 &&
                           !joined && !aggregate && !distinct && !grouped && !compound;
    }
    QString out;
    // The text is rebuilt from every token, blanks included, so the original spacing is kept
    // around the rewritten names.
    for (const Token& x : t) out += x.text;
    st.sql = out;
    return st;
}

CreateTableDef parseCreateTable(const QVector<Token>& tokens)
{
    const QVector<Token> s = significant(tokens);
    // Parsing starts after the first two significant tokens, read as CREATE TABLE.
    int i = 2; // CREATE TABLE
    CreateTableDef def;
    def.table = tableNameAt(s, i);
    if (i >= s.size() || !s[i].isSymbol("(")) fail(QStringLiteral("se esperaba '(' después de CREATE TABLE %1").arg(def.table));
    ++i;
    // Each size argument must be a Number token; it is read with toInt and the position advances
    // past it.
    auto number = [&](const char* what) {
        if (i >= s.size() || s[i].kind != TokenKind::Number)
            fail(QStringLiteral("se esperaba %1%2").arg(QString::fromUtf8(what),
                                                        i < s.size() ? QStringLiteral(" en lugar de %1").arg(s[i].text) : QString()));
        return s[i++].text.toInt();
    };
    while (i < s.size() && !s[i].isSymbol(")")) {
        // A table constraint is skipped up to the next ',' or ')' at its own depth, so parentheses
        // inside it do not end the column list.
        if (s[i].isWord("PRIMARY") || s[i].isWord("CONSTRAINT")) {
            // Table constraints are accepted and not kept: the file formats hold no keys here.
            int depth = 0;
            while (i < s.size() && !(depth == 0 && (s[i].isSymbol(",") || s[i].isSymbol(")")))) {
                if (s[i].isSymbol("(")) ++depth;
                else if (s[i].isSymbol(")")) --depth;
                ++i;
            }
        } else {
            FieldDef f;
            if (s[i].kind != TokenKind::Word && s[i].kind != TokenKind::QuotedName && s[i].kind != TokenKind::String)
                fail(QStringLiteral("se esperaba un nombre de campo en lugar de %1").arg(s[i].text));
            f.name = s[i++].unquoted();
            if (i >= s.size() || s[i].kind != TokenKind::Word) fail(QStringLiteral("falta el tipo del campo %1").arg(f.name));
            const QString type = s[i++].text.toUpper();
            QVector<int> args;
            if (i < s.size() && s[i].isSymbol("(")) {
                ++i;
                args << number("un número");
                while (i < s.size() && s[i].isSymbol(",")) { ++i; args << number("un número"); }
                if (i >= s.size() || !s[i].isSymbol(")")) fail(QStringLiteral("falta ')' en el tipo del campo %1").arg(f.name));
                ++i;
            }
            if (type == QLatin1String("CHAR") || type == QLatin1String("VARCHAR") || type == QLatin1String("CHARACTER")) {
                f.type = ftString;
                // A bare CHAR has size 1; CHAR(0) fails.
                f.size = args.value(0, 1);
                if (f.size <= 0) fail(QStringLiteral("el campo %1 necesita un tamaño mayor que 0").arg(f.name));
            } else if (type == QLatin1String("SMALLINT")) {
                f.type = ftSmallint;
            } else if (type == QLatin1String("INTEGER") || type == QLatin1String("INT")) {
                f.type = ftInteger;
            } else if (type == QLatin1String("NUMERIC") || type == QLatin1String("DECIMAL")) {
                f.type = ftBCD;
                // NUMERIC defaults to precision 15 and scale 0 and needs 0 <= scale < precision:
                // NUMERIC(10,2) passes, NUMERIC(2,2) fails.
                f.size = args.value(0, 15);
                f.decimals = args.value(1, 0);
                if (f.size <= 0 || f.decimals < 0 || f.decimals >= f.size)
                    fail(QStringLiteral("la precisión de %1 no es válida").arg(f.name));
            } else if (type == QLatin1String("FLOAT") || type == QLatin1String("DOUBLE") || type == QLatin1String("REAL")) {
                f.type = ftFloat;
            } else if (type == QLatin1String("MONEY")) {
                f.type = ftCurrency;
            } else if (type == QLatin1String("DATE")) {
                f.type = ftDate;
            } else if (type == QLatin1String("TIME")) {
                f.type = ftTime;
            } else if (type == QLatin1String("TIMESTAMP")) {
                f.type = ftDateTime;
            } else if (type == QLatin1String("BOOLEAN")) {
                f.type = ftBoolean;
            } else if (type == QLatin1String("AUTOINC")) {
                f.type = ftAutoInc;
            } else if (type == QLatin1String("BLOB")) {
                // The subtype is the second argument and the first is ignored: BLOB(10,1) is a
                // memo, while BLOB and BLOB(10) are a plain blob.
                switch (args.value(1, 2)) {
                case 1: f.type = ftMemo; break;
                case 2: f.type = ftBlob; break;
                case 3: f.type = ftFmtMemo; break;
                case 4: f.type = ftParadoxOle; break;
                case 5: f.type = ftGraphic; break;
                default: fail(QStringLiteral("subtipo de BLOB no válido en el campo %1").arg(f.name));
                }
            } else {
                fail(QStringLiteral("tipo de campo desconocido %1 en el campo %2").arg(type, f.name));
            }
            // Only NOT NULL is accepted right after the type; any other column clause reaches the
            // ',' or ')' error below.
            if (i + 1 < s.size() && s[i].isWord("NOT") && s[i + 1].isWord("NULL")) { f.required = true; i += 2; }
            def.fields << f;
        }
        if (i < s.size() && s[i].isSymbol(",")) ++i;
        else if (i >= s.size() || !s[i].isSymbol(")")) fail(QStringLiteral("se esperaba ',' o ')' en CREATE TABLE"));
    }
    if (i >= s.size()) fail(QStringLiteral("falta ')' al final de CREATE TABLE"));
    // The + 1 steps past the closing ')' before checking for trailing text.
    expectEnd(s, i + 1);
    if (def.fields.isEmpty()) fail(QStringLiteral("CREATE TABLE %1 no define campos").arg(def.table));
    return def;
}

QString parseDropTable(const QVector<Token>& tokens)
{
    const QVector<Token> s = significant(tokens);
    int i = 2;
    const QString name = tableNameAt(s, i);
    expectEnd(s, i);
    return name;
}

IndexStatementDef parseCreateIndex(const QVector<Token>& tokens)
{
    const QVector<Token> s = significant(tokens);
    IndexStatementDef def;
    // Any DESC or DESCENDING between CREATE and INDEX makes the index descending; if INDEX never
    // appears, the name check below fails.
    int i = 1;
    while (i < s.size() && !s[i].isWord("INDEX")) {
        if (s[i].isWord("DESC") || s[i].isWord("DESCENDING")) def.descending = true;
        ++i;
    }
    ++i;
    if (i >= s.size() || (s[i].kind != TokenKind::Word && s[i].kind != TokenKind::QuotedName && s[i].kind != TokenKind::String))
        fail(QStringLiteral("falta el nombre del índice"));
    def.name = s[i++].unquoted();
    if (i >= s.size() || !s[i].isWord("ON")) fail(QStringLiteral("se esperaba ON después del nombre del índice"));
    ++i;
    def.table = tableNameAt(s, i);
    if (i >= s.size() || !s[i].isSymbol("(")) fail(QStringLiteral("se esperaba '(' con los campos del índice"));
    ++i;
    while (i < s.size() && !s[i].isSymbol(")")) {
        // [table.]field, each part bare, "quoted" or 'quoted'.
        QString field;
        int j = i;
        // The first part is read like a table name, so bare, double-quoted and single-quoted forms
        // are accepted; a following '.' makes it the table and the next token the field.
        const QString first = tableNameAt(s, j);
        if (j < s.size() && s[j].isSymbol(".")) {
            ++j;
            if (j >= s.size()) fail(QStringLiteral("falta el nombre del campo del índice"));
            field = s[j++].unquoted();
        } else {
            field = first;
        }
        i = j;
        // A DESC on any field makes the whole index descending; ASC changes nothing.
        if (i < s.size() && (s[i].isWord("ASC") || s[i].isWord("DESC"))) {
            if (s[i].isWord("DESC")) def.descending = true;
            ++i;
        }
        def.fields << field;
        if (i < s.size() && s[i].isSymbol(",")) ++i;
        else if (i >= s.size() || !s[i].isSymbol(")")) fail(QStringLiteral("se esperaba ',' o ')' en la lista de campos del índice"));
    }
    if (i >= s.size()) fail(QStringLiteral("falta ')' al final de la lista de campos del índice"));
    expectEnd(s, i + 1);
    if (def.fields.isEmpty()) fail(QStringLiteral("el índice %1 no tiene campos").arg(def.name));
    return def;
}

IndexStatementDef parseDropIndex(const QVector<Token>& tokens)
{
    const QVector<Token> s = significant(tokens);
    IndexStatementDef def;
    int i = 2;
    // After DROP INDEX comes either NAME or TABLE.NAME, with the table read as in tableNameAt.
    const QString first = tableNameAt(s, i);
    if (i < s.size() && s[i].isSymbol(".")) {
        ++i;
        if (i >= s.size()) fail(QStringLiteral("falta el nombre del índice"));
        def.table = first;
        def.name = s[i++].unquoted();
    } else {
        def.name = first;
    }
    expectEnd(s, i);
    return def;
}

} // namespace qb::sql
