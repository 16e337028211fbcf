// Fuzzes the SQL front end: arbitrary text through the lexer, the one-statement check, the
// statement classification and the parser or rewriter its kind calls for, then prepared by
// SQLite over a temporary folder holding one table of each format and stepped within a
// budget (a million SQLite steps, 200 rows read through the result cursor with every
// value); changes write to the tables, which are made again when they grow or vanish.
// The tokens must cover the text exactly and every table a statement names must be a file
// of that folder.
#include "db/EDBEngineError.h"
#include "db/TTable.h"
#include "db/sql/ResultRows.h"
#include "db/sql/SqlRewriter.h"
#include "db/sql/SqlSession.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace qb;
using namespace qb::sql;

namespace {

struct Folder {
    QTemporaryDir dir;
    QSet<QString> files;

    Folder()
    {
        if (!dir.isValid()) abort();
        make();
    }

    // The three tables as new; also after statements made them grow or removed a file.
    void make()
    {
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) QFile::remove(dir.filePath(f));
        const QVector<FieldDef> fields = {
            {QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}},
            {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
            {QStringLiteral("SALDO"), ftBCD, 12, 2, false, {}},
            {QStringLiteral("FECHA"), ftDate, 0, 0, false, {}},
        };
        for (const char* name : {"CLIENTES.DBF", "VENTAS.DB", "NOTAS.TXT"}) {
            TTable t;
            t.setDatabaseName(dir.path());
            t.setTableName(QString::fromLatin1(name));
            t.CreateTable(fields);
            t.Open();
            t.Driver()->appendRecord({1, QStringLiteral("Pérez"), 10.5, QDate(2009, 12, 31)});
            t.Driver()->appendRecord({2, QStringLiteral("Núñez"), QVariant(), QVariant()});
            t.Close();
        }
        files.clear();
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) files.insert(f);
    }

    void keepSmall()
    {
        const QFileInfoList now = QDir(dir.path()).entryInfoList(QDir::Files);
        bool rebuild = now.size() != files.size();
        for (const QFileInfo& f : now) rebuild |= f.size() > 64 * 1024 || !files.contains(f.fileName());
        if (rebuild) make();
    }
};

constexpr int kStepChecks = 50; // progress calls of SqlSession::kProgressSteps steps each
constexpr qint64 kRows = 200;

int countSteps(void* calls) { return ++*static_cast<int*>(calls) > kStepChecks ? 1 : 0; }

// Steps a prepared statement: a query's rows through the result cursor, every value read;
// a change to its end. Errors (interrupted, refused values) are answers, not faults.
void step(SqlSession& session, sqlite3_stmt* stmt, StatementKind kind)
{
    if (kind != StatementKind::Select) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {}
        sqlite3_finalize(stmt);
        return;
    }
    QVector<FieldDef> defs;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        defs << FieldDef{QString::fromUtf8(sqlite3_column_name(stmt, c)), ftString, 20, 0, false, {}};
    ResultRows rows(session.db(), stmt, 0, defs, QString(), QVector<bool>(defs.size(), true));
    for (qint64 r = 0; r < kRows && rows.exists(r); ++r)
        for (int f = 0; f < defs.size(); ++f) rows.value(r, f);
    const QVector<FieldDef> typed = rows.defs();
    for (const FieldDef& d : typed)
        if (d.type == ftUnknown) abort(); // a field typed by its values is never left without a type
}

void checkTokens(const QString& text)
{
    const QVector<Token> tokens = tokenize(text);
    int at = 0;
    for (const Token& t : tokens) {
        if (t.pos != at || t.text.isEmpty() || text.mid(t.pos, t.text.size()) != t.text) abort();
        at += int(t.text.size());
    }
    if (at != text.size()) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folder folder;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        checkTokens(text);
    } catch (const EDBEngineError&) {
        // An unterminated literal or name: refused, as singleStatement() will refuse it.
    }
    try {
        const QVector<Token> tokens = singleStatement(text);
        switch (classify(tokens)) {
        case StatementKind::CreateTable: {
            const CreateTableDef def = parseCreateTable(tokens);
            if (def.table.isEmpty()) abort();
            return 0;
        }
        case StatementKind::DropTable: parseDropTable(tokens); return 0;
        case StatementKind::CreateIndex: parseCreateIndex(tokens); return 0;
        case StatementKind::DropIndex: parseDropIndex(tokens); return 0;
        default: break;
        }
        SqlSession session(folder.dir.path(), 0);
        int calls = 0;
        session.watch(&countSteps, &calls);
        const Statement st = rewriteStatement(tokens, session.resolver());
        for (const TableRef& t : st.tables)
            if (!folder.files.contains(t.fileName) || t.sqlName.isEmpty()) abort();
        session.attachTables(st.tables);
        step(session, session.prepareUser(st.sql), st.kind);
    } catch (const EDBEngineError&) {
    }
    folder.keepSmall();
    return 0;
}
