// Fuzzes the SQL front end: arbitrary text through the lexer, the one-statement check, the
// statement classification and the parser or rewriter its kind calls for, then prepared
// (never run) by SQLite over a temporary folder holding one table of each format, made once.
// The tokens must cover the text exactly and every table a statement names must be a file
// of that folder.
#include "EDBEngineError.h"
#include "TTable.h"
#include "sql/SqlRewriter.h"
#include "sql/SqlSession.h"

#include <QDate>
#include <QDir>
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
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) files.insert(f);
    }
};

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
        const Statement st = rewriteStatement(tokens, session.resolver());
        for (const TableRef& t : st.tables)
            if (!folder.files.contains(t.fileName) || t.sqlName.isEmpty()) abort();
        session.attachTables(st.tables);
        sqlite3_finalize(session.prepareUser(st.sql));
    } catch (const EDBEngineError&) {
    }
    return 0;
}
