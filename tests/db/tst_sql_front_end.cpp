// The SQL front end under hostile statements: how statements are routed (comments, VALUES,
// WITH before a change), the rewriter's time, nesting limit and cancelling, computed result
// columns typed by what arrives, SQLite's limits and the functions and tables a statement
// may not reach, and an SQLite alias refusing other files.
#include "db/EDBEngineError.h"
#include "SqlTestSupport.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/sql/SqlRewriter.h"
#include "db/sql/SqlSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::sql;
using namespace qb::test;

namespace {

const QVector<FieldDef> kCuentas = {
    {QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}},
    {QStringLiteral("SALDO"), ftBCD, 14, 2, false, {}},
};

QString nested(const QString& open, const QString& inner, const QString& close, int depth)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

} // namespace

class TestSqlFrontEnd : public QObject {
    Q_OBJECT
private slots:
    void init();
    void routing_data();
    void routing();
    void openRefusesChangesAfterWith();
    void rewriterIsLinear();
    void rewriterNestingAndCancel();
    void computedColumnsWiden_data();
    void computedColumnsWiden();
    void computedColumnsRunOnce();
    void limits_data();
    void limits();
    void reachableBuiltins();
    void sqliteAliasKeepsToItsFile_data();
    void sqliteAliasKeepsToItsFile();

private:
    QTemporaryDir m_dir;
};

void TestSqlFrontEnd::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(m_dir.filePath(QStringLiteral("CUENTAS.DBF")));
    // The first balance is null and the second has decimals: COALESCE gives 0 and then -355.47.
    makeTable(m_dir.path(), QStringLiteral("CUENTAS.DBF"), kCuentas,
              {{1, QVariant()}, {2, -355.47}, {3, 12.5}});
}

void TestSqlFrontEnd::routing_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("kind");
    const int select = int(StatementKind::Select), del = int(StatementKind::Delete), ins = int(StatementKind::Insert),
              upd = int(StatementKind::Update), other = int(StatementKind::Other);
    QTest::newRow("block comment first") << "/* x */ SELECT 1" << select;
    QTest::newRow("line comment first") << "-- consulta\nSELECT 1" << select;
    QTest::newRow("values") << "VALUES (1),(2)" << select;
    QTest::newRow("with select") << "WITH x AS (SELECT 1) SELECT * FROM x" << select;
    QTest::newRow("with delete") << "WITH x AS (SELECT 1) DELETE FROM T WHERE A IN (SELECT * FROM x)" << del;
    QTest::newRow("with columns, two tables, update") << "WITH a(n) AS (SELECT 1), b AS (SELECT 2) UPDATE T SET A = 1" << upd;
    QTest::newRow("with recursive insert") << "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n<3) "
                                              "INSERT INTO T SELECT n FROM c" << ins;
    QTest::newRow("with materialized values") << "WITH x AS MATERIALIZED (VALUES (1)) SELECT * FROM x" << select;
    QTest::newRow("comment hiding a delete") << "/* DELETE */ SELECT 1" << select;
    QTest::newRow("with alone") << "WITH x AS (SELECT 1)" << other;
    QTest::newRow("comment only") << "-- nada" << other;
}

void TestSqlFrontEnd::routing()
{
    QFETCH(QString, sql);
    QFETCH(int, kind);
    QCOMPARE(int(classify(singleStatement(sql))), kind);
}

void TestSqlFrontEnd::openRefusesChangesAfterWith()
{
    const QString message = errorOf([&] {
        select(m_dir.path(), QStringLiteral("WITH x AS (SELECT 1) DELETE FROM CUENTAS.DBF WHERE CODIGO <= 10"));
    });
    QVERIFY2(message.contains(QLatin1String("Open solo ejecuta sentencias SELECT")), qPrintable(message));
    QCOMPARE(select(m_dir.path(), QStringLiteral("SELECT COUNT(*) FROM CUENTAS.DBF")), QStringLiteral("3"));
    // Statements the old first-word test sent to ExecSQL give their rows.
    QCOMPARE(select(m_dir.path(), QStringLiteral("/* x */ SELECT COUNT(*) FROM CUENTAS.DBF")), QStringLiteral("3"));
    QCOMPARE(select(m_dir.path(), QStringLiteral("VALUES (1),(2)")), QStringLiteral("1;2"));
}

void TestSqlFrontEnd::rewriterIsLinear()
{
    // Twenty thousand function forms side by side: each rewrite used to move the rest of
    // the statement, which took minutes at this size.
    QStringList items;
    for (int i = 0; i < 20000; ++i)
        items << QStringLiteral("TRIM(LEADING 'x' FROM SUBSTRING(N FROM 1 FOR 3))");
    const QString sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM T");
    QElapsedTimer timer;
    timer.start();
    const Statement st = rewriteStatement(singleStatement(sql), [](const QString&, bool) { return QString(); });
    // A bound far above the linear time (well under a second, a few seconds under the
    // sanitizers on a loaded machine) and far below the old quadratic one.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(st.sql.count(QLatin1String("LTRIM(")), 20000);
    QVERIFY(!st.sql.contains(QLatin1String("FROM 1")));

    // Nested forms are rewritten inside out, the answer as SQLite gives it.
    const QString deep = QStringLiteral("SELECT ") +
        nested(QStringLiteral("TRIM(LEADING 'x' FROM "), QStringLiteral("'xxxxxxxxxxab'"), QStringLiteral(")"), 10) + QStringLiteral(" AS R");
    QCOMPARE(select(m_dir.path(), deep), QStringLiteral("ab"));
}

void TestSqlFrontEnd::rewriterNestingAndCancel()
{
    QElapsedTimer timer;
    timer.start();
    const QString tooDeep = QStringLiteral("SELECT ") +
        nested(QStringLiteral("TRIM(LEADING 'x' FROM "), QStringLiteral("'xa'"), QStringLiteral(")"), 2000);
    const QString message = errorOf([&] { select(m_dir.path(), tooDeep); });
    QVERIFY2(message.startsWith(QStringLiteral("Error SQL: la sentencia anida demasiados paréntesis")), qPrintable(message));
    // A bound far above the linear time (well under a second, a few seconds under the
    // sanitizers on a loaded machine) and far below the old quadratic one.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    // Within the engine's limit SQLite's own parser may still give up: the message says so in Spanish.
    const QString parser = errorOf([&] { select(m_dir.path(), QStringLiteral("SELECT ") + nested(QStringLiteral("abs("), QStringLiteral("1"), QStringLiteral(")"), 90)); });
    QVERIFY2(parser.contains(QLatin1String("anida demasiadas expresiones")), qPrintable(parser));

    // The cancel check reaches the rewriter: asked while it works, and its answer stops it.
    QStringList items;
    for (int i = 0; i < 5000; ++i) items << QStringLiteral("SUBSTRING(N FROM 1 FOR 2)");
    const QVector<Token> tokens = singleStatement(QStringLiteral("SELECT ") + items.join(QLatin1Char(',')) + QStringLiteral(" FROM T"));
    int asked = 0;
    const QString cancelled = errorOf([&] {
        rewriteStatement(tokens, [](const QString&, bool) { return QString(); }, [&] { return ++asked >= 3; });
    });
    QCOMPARE(cancelled, QStringLiteral("Error SQL: Consulta cancelada por el usuario"));
    QCOMPARE(asked, 3);
    // And through TQuery: a handler that answers true cancels the statement while it is rewritten.
    TQuery q;
    q.setDatabaseName(m_dir.path());
    q.SQL().append(QStringLiteral("SELECT ") + items.join(QLatin1Char(',')) + QStringLiteral(" FROM CUENTAS.DBF"));
    int calls = 0;
    q.setProgressHandler([&] { ++calls; return true; });
    QCOMPARE(errorOf([&] { q.Open(); }), QStringLiteral("Error SQL: Consulta cancelada por el usuario"));
    QCOMPARE(calls, 1);
}

void TestSqlFrontEnd::computedColumnsWiden_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("type");
    QTest::newRow("integer then decimals") << "SELECT COALESCE(SALDO, 0) AS S FROM CUENTAS.DBF ORDER BY CODIGO"
                                           << "0;-355.47;12.5" << int(ftFloat);
    QTest::newRow("number, text, number") << "SELECT 1 AS V UNION ALL SELECT 'texto' UNION ALL SELECT 2.75"
                                          << "1;texto;2.75" << int(ftString);
    QTest::newRow("null first") << "SELECT NULL AS V UNION ALL SELECT 5" << ";5" << int(ftInteger);
    QTest::newRow("integer then large") << "SELECT 1 AS V UNION ALL SELECT 9000000000" << "1;9000000000" << int(ftLargeint);
    QTest::newRow("only nulls") << "SELECT NULL AS V" << "" << int(ftString);
    QTest::newRow("long text after short") << "SELECT 'a' AS V UNION ALL SELECT printf('%.40c', 'b')"
                                           << "a;" + QString(40, QLatin1Char('b')) << int(ftString);
}

void TestSqlFrontEnd::computedColumnsWiden()
{
    QFETCH(QString, sql);
    QFETCH(QString, rows);
    QFETCH(int, type);
    TQuery q;
    q.setDatabaseName(m_dir.path());
    q.SQL().append(sql);
    q.Open();
    QCOMPARE(rowsText(q), rows);
    QCOMPARE(int(q.Fields(0)->DataType()), type);
    if (type == ftString && rows.contains(QLatin1String("bbb"))) QVERIFY(q.Fields(0)->Size() >= 40);
}

void TestSqlFrontEnd::computedColumnsRunOnce()
{
    // The work SQLite does (counted by the progress calls) for a sorted result is the same
    // whether a column is computed or not: the statement is not run a second time to type it.
    exec(m_dir.path(), QStringLiteral("INSERT INTO CUENTAS.DBF (CODIGO, SALDO) WITH RECURSIVE c(n) AS (SELECT 4 UNION ALL "
                                      "SELECT n + 1 FROM c WHERE n < 30000) SELECT n, n / 7.0 FROM c"));
    auto work = [&](const QString& column) {
        TQuery q;
        q.setDatabaseName(m_dir.path());
        q.SQL().append(QStringLiteral("SELECT %1 FROM CUENTAS.DBF ORDER BY SALDO DESC, CODIGO").arg(column));
        int calls = 0;
        q.setProgressHandler([&] { ++calls; return false; });
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {}
        return calls;
    };
    const int plain = work(QStringLiteral("CODIGO"));
    const int computed = work(QStringLiteral("CODIGO * 2 AS DOBLE"));
    QVERIFY2(plain >= 5, qPrintable(QString::number(plain)));
    QVERIFY2(computed < plain * 3 / 2, qPrintable(QStringLiteral("%1 against %2").arg(computed).arg(plain)));
}

void TestSqlFrontEnd::limits_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::newRow("endless recursion") << "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) SELECT COUNT(*) FROM r"
                                       << "la consulta recursiva superó el límite";
    QTest::newRow("recursion without the word") << "WITH r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) SELECT MAX(n) FROM r"
                                                << "la consulta recursiva superó el límite";
    QTest::newRow("doubling text") << "WITH RECURSIVE r(n,s) AS (SELECT 1,'x' UNION ALL SELECT n+1, s||s FROM r WHERE n<40) "
                                      "SELECT max(length(s)) FROM r" << "supera el tamaño máximo";
    QTest::newRow("huge blob") << "SELECT length(zeroblob(200000000))" << "supera el tamaño máximo";
    QTest::newRow("huge hex") << "SELECT length(hex(zeroblob(60000000)))" << "supera el tamaño máximo";
    QTest::newRow("fts3_tokenizer") << "SELECT hex(fts3_tokenizer('simple'))" << "las consultas no admiten";
    QTest::newRow("load_extension") << "SELECT load_extension('/tmp/x.so')" << "las consultas no admiten";
    QTest::newRow("pragma table") << "SELECT * FROM pragma_table_info('CUENTAS.DBF')" << "las consultas no admiten";
    QTest::newRow("dbstat") << "SELECT * FROM dbstat" << "Error SQL:";
    QTest::newRow("too many compound terms") << "SELECT 1" + QString(" UNION ALL SELECT 1").repeated(600) << "Error SQL:";
}

void TestSqlFrontEnd::limits()
{
    QFETCH(QString, sql);
    QFETCH(QString, message);
    SqlSession::setRecursiveStepBudget(20'000'000); // a fraction of a second; the default takes seconds
    QElapsedTimer timer;
    timer.start();
    const QString error = errorOf([&] { select(m_dir.path(), sql); });
    SqlSession::setRecursiveStepBudget(SqlSession::kRecursiveStepBudget);
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed()))); // sanitizer builds included
}

void TestSqlFrontEnd::reachableBuiltins()
{
    SqlSession::setRecursiveStepBudget(20'000'000);
    // A recursion that ends runs, within the budget; json_each and json_tree work.
    const QString counted = select(m_dir.path(), QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r "
                                                                 "WHERE n < 100000) SELECT COUNT(*) FROM r"));
    SqlSession::setRecursiveStepBudget(SqlSession::kRecursiveStepBudget);
    QCOMPARE(counted, QStringLiteral("100000"));
    QCOMPARE(select(m_dir.path(), QStringLiteral("SELECT SUM(value) FROM json_each('[1,2,3]')")), QStringLiteral("6"));
    QCOMPARE(select(m_dir.path(), QStringLiteral("SELECT COUNT(*) FROM json_tree('{\"a\":[1,2]}')")), QStringLiteral("4"));
    QCOMPARE(select(m_dir.path(), QStringLiteral("SELECT c.CODIGO FROM CUENTAS.DBF c, json_each('[2,3]') j "
                                                 "WHERE c.CODIGO = j.value ORDER BY 1")), QStringLiteral("2;3"));
}

void TestSqlFrontEnd::sqliteAliasKeepsToItsFile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("attach") << "ATTACH DATABASE '%1/otra.sqlite' AS otra";
    QTest::newRow("vacuum into") << "VACUUM INTO '%1/otra.sqlite'";
    QTest::newRow("vacuum schema into") << "/* copia */ VACUUM main INTO '%1/otra.sqlite'";
    QTest::newRow("attach as a function call") << "SELECT 1 FROM (SELECT 1) WHERE 0; ATTACH '%1/otra.sqlite' AS o";
}

void TestSqlFrontEnd::sqliteAliasKeepsToItsFile()
{
    QFETCH(QString, sql);
    QFile lite(m_dir.filePath(QStringLiteral("lite.sqlite")));
    if (!lite.exists()) {
        QVERIFY(lite.open(QIODevice::WriteOnly));
        lite.close();
        QFile aliases(m_dir.filePath(QStringLiteral("aliases.ini")));
        QVERIFY(aliases.open(QIODevice::WriteOnly));
        aliases.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1\r\n").arg(lite.fileName()).toUtf8());
        aliases.close();
        Session().setAliasFile(aliases.fileName());
        exec(QStringLiteral("LITE"), QStringLiteral("CREATE TABLE T (A INTEGER)"));
    }
    const QString message = errorOf([&] { exec(QStringLiteral("LITE"), sql.arg(m_dir.path())); });
    QVERIFY2(message.startsWith(QLatin1String("Error SQL:")), qPrintable(message));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("otra.sqlite"))));
    // The alias's own file still works, VACUUM of it included.
    exec(QStringLiteral("LITE"), QStringLiteral("VACUUM"));
    QCOMPARE(select(QStringLiteral("LITE"), QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("0"));
    // A change after WITH counts its rows there too, and Open refuses it.
    exec(QStringLiteral("LITE"), QStringLiteral("INSERT INTO T VALUES (1)"));
    const QString change = QStringLiteral("WITH x AS (SELECT 1) DELETE FROM T WHERE A IN (SELECT * FROM x)");
    QVERIFY(errorOf([&] { select(QStringLiteral("LITE"), change); }).contains(QStringLiteral("Open solo ejecuta")));
    QCOMPARE(exec(QStringLiteral("LITE"), change), qint64(1));
}

QTEST_GUILESS_MAIN(TestSqlFrontEnd)
#include "tst_sql_front_end.moc"
