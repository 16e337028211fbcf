// Turns a statement of the engine's SQL dialect into SQLite's: table files named as
// CLIENTES.DBF, "CLIENTES.DBF", 'CLIENTES.DBF' or CLIENTES become virtual-table names,
// SUBSTRING(x FROM a FOR b), TRIM(LEADING c FROM x) and EXTRACT(YEAR FROM d) become
// SQLite functions. Also parses the statements the engine runs itself (CREATE/DROP TABLE,
// CREATE/DROP INDEX), and refuses a text holding more than one statement.
#pragma once

#include "db/sqltext/SingleStatement.h"
#include "db/sqltext/SqlLexer.h"
#include "db/TableDriver.h"

#include <functional>

namespace qb::sql {

enum class StatementKind { Select, Insert, Update, Delete, CreateTable, DropTable, CreateIndex, DropIndex, Other };

// Finds the table file a name in a statement stands for. `name` is the name as written
// (without quotes); `bare` is true when a name without extension may match a single file
// NAME.DBF/.DB/.TXT. Answers the file name inside the database folder, or empty when the
// name is not a table file. Throws EDBEngineError for names that are not allowed.
using TableResolver = std::function<QString(const QString& name, bool bare)>;

struct TableRef {
    QString sqlName;   // the name SQLite sees (a virtual table of that name is created)
    QString fileName;  // the file inside the database folder
};

// One item of a SELECT list, for typing the result's fields.
struct SelectItem {
    QString function;  // upper-cased outer function name ("COUNT", "SUM" ...), or empty
    QString column;    // plain column named by the item or by the function's one argument
};

struct Statement {
    StatementKind kind = StatementKind::Other;
    QString sql;                    // SQLite text
    QVector<TableRef> tables;
    QVector<SelectItem> items;      // SELECT only; empty when the list holds "*"
    bool liveCandidate = false;     // a single-table SELECT without DISTINCT/GROUP BY/aggregates
};

struct CreateTableDef {
    QString table;
    QVector<FieldDef> fields;
};

struct IndexStatementDef {
    QString name;
    QString table;        // empty for "DROP INDEX NAME"
    QStringList fields;
    bool descending = false;
};

// Deepest nesting of parentheses a statement may have: deeper statements are refused
// before they are rewritten ("la sentencia anida demasiados paréntesis").
constexpr int kMaxNesting = 100;

// The kind of a statement by its verb, comments skipped; after WITH, the verb that follows
// the common table expressions (WITH ... DELETE is a Delete). VALUES is a Select.
StatementKind classify(const QVector<Token>& tokens);

// Rewrites a statement in time linear in its length. `stop`, when given, is asked every
// thousand or so tokens; answering true raises "Error SQL: Consulta cancelada por el usuario".
Statement rewriteStatement(QVector<Token> tokens, const TableResolver& resolve, const std::function<bool()>& stop = {});
CreateTableDef parseCreateTable(const QVector<Token>& tokens);
QString parseDropTable(const QVector<Token>& tokens);
IndexStatementDef parseCreateIndex(const QVector<Token>& tokens);
IndexStatementDef parseDropIndex(const QVector<Token>& tokens);

} // namespace qb::sql
