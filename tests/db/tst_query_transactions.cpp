// Bound values and transactions of TQuery: values never read as SQL, a statement prepared
// once and run per set of values, and a transaction over several statements and tables
// that a rollback undoes byte for byte on folder tables (dBASE with memos, Paradox, text)
// and through the server on an SQLite file, an embedded Firebird database and a PostgreSQL
// server this test starts itself (tests/support/pg-test-server.sh).
#include "SqlTestSupport.h"
#include "db/TQuery.h"
#include "db/TSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// ENGINE_TRY opens a try block that ENGINE_CATCH must close in the same scope. An EDBEngineError
// then fails the test with its message instead of escaping the slot.
#define ENGINE_TRY try {
#define ENGINE_CATCH } catch (const EDBEngineError& e) { QFAIL(qPrintable(e.message())); }

// The script path is built at compile time from QB_TEST_SOURCE_DIR.
const QString kPgScript = QStringLiteral(QB_TEST_SOURCE_DIR "/support/pg-test-server.sh");

// Every file of a folder with its bytes, for "nothing changed" checks.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    // Keyed by file name in a sorted QMap, so comparing two snapshots checks both the set of names
    // and every byte. Files that cannot be opened are left out.
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly)) files.insert(name, f.readAll());
    }
    return files;
}

} // namespace

// m_dir holds the SQLite file, the Firebird database and the alias file for the whole run. m_pgDir
// records where the server was started, so cleanup can stop it.
class TestQueryTransactions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void folderValuesAreNeverSql_data();
    void folderValuesAreNeverSql();
    void folderRollbackRestoresEveryFile_data();
    void folderRollbackRestoresEveryFile();
    void folderCancelEndsTheTransaction();
    void serverTransactions_data();
    void serverTransactions();

private:
    void makeFolderTables(const QString& dir, const QString& ext);
    QTemporaryDir m_dir;
    QString m_pgDir;
};

void TestQueryTransactions::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString root = m_dir.path();
    // An empty file is created to serve as the SQLite database.
    QFile lite(root + QStringLiteral("/lite.sqlite"));
    QVERIFY(lite.open(QIODevice::WriteOnly));
    lite.close();
    // The Firebird database is created by running this script through isql-fb, which is given up
    // to 60 seconds.
    QFile create(root + QStringLiteral("/create.sql"));
    QVERIFY(create.open(QIODevice::WriteOnly));
    create.write(QStringLiteral("CREATE DATABASE '%1/fb.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n").arg(root).toUtf8());
    create.close();
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-i"), create.fileName()});
    QVERIFY2(isql.waitForFinished(60000) && isql.exitCode() == 0, qPrintable(isql.readAllStandardError()));
    // The process id keeps concurrent runs in separate folders. The port is drawn at random from
    // 20000 to 39999.
    m_pgDir = QDir::tempPath() + QStringLiteral("/qb-pg-%1").arg(QCoreApplication::applicationPid());
    const int port = 20000 + int(QRandomGenerator::global()->bounded(20000));
    QProcess pg;
    // The script is given up to two minutes to start the server, and a non-zero exit fails the
    // whole test case with its stderr.
    pg.start(kPgScript, {QStringLiteral("start"), m_pgDir, QString::number(port)});
    QVERIFY2(pg.waitForFinished(120000) && pg.exitCode() == 0, qPrintable(pg.readAllStandardError()));
    const QString aliases = root + QStringLiteral("/aliases.ini");
    QFile f(aliases);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Three aliases are written: LITE and FB point to files in m_dir, and PG's Host is the folder
    // the server was started with.
    f.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1/lite.sqlite\r\n\r\n"
                           "[FB]\r\nType=FIREBIRD\r\nPath=%1/fb.fdb\r\nUser=SYSDBA\r\n\r\n"
                           "[PG]\r\nType=POSTGRESQL\r\nHost=%2\r\nPort=%3\r\nDatabase=qbtest\r\nUser=postgres\r\n")
                .arg(root, m_pgDir).arg(port).toUtf8());
    f.close();
    // Once the alias file is set, the names LITE, FB and PG can be passed to setDatabaseName and
    // the helpers.
    Session().setAliasFile(aliases);
    Session().setPasswordPrompt({});
}

void TestQueryTransactions::cleanupTestCase()
{
    // The server is stopped only if initTestCase got as far as choosing its folder.
    if (!m_pgDir.isEmpty()) QProcess::execute(kPgScript, {QStringLiteral("stop"), m_pgDir});
}

// Tables A and B start identical, with 50 rows each. Text tables get no NOTA memo column.
void TestQueryTransactions::makeFolderTables(const QString& dir, const QString& ext)
{
    QVector<FieldDef> defs = {{QStringLiteral("ID"), ftInteger, 9, 0, false, {}},
                              {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
                              {QStringLiteral("ALTA"), ftDate, 0, 0, false, {}}};
    if (ext != QLatin1String("TXT")) defs << FieldDef{QStringLiteral("NOTA"), ftMemo, 10, 0, false, {}};
    QVector<RecordValues> rows;
    for (int i = 1; i <= 50; ++i) {
        // ALTA runs from 2000-01-02 up to 2000-02-20.
        RecordValues r{i, QStringLiteral("fila %1").arg(i), QDate(2000, 1, 1).addDays(i)};
        if (ext != QLatin1String("TXT")) r << QStringLiteral("nota %1").arg(i);
        rows << r;
    }
    makeTable(dir, QStringLiteral("A.") + ext, defs, rows);
    makeTable(dir, QStringLiteral("B.") + ext, defs, rows);
}

void TestQueryTransactions::folderValuesAreNeverSql_data()
{
    QTest::addColumn<QString>("ext");
    QTest::newRow("dBASE") << "DBF";
    QTest::newRow("Paradox") << "DB";
    QTest::newRow("text") << "TXT";
}

void TestQueryTransactions::folderValuesAreNeverSql()
{
    QFETCH(QString, ext);
    ENGINE_TRY
    QTemporaryDir dir;
    makeFolderTables(dir.path(), ext);
    TQuery q;
    q.setDatabaseName(dir.path());
    q.SQL() << QStringLiteral("INSERT INTO A (ID, NOMBRE, ALTA) VALUES (?, ?, ?)");
    const QStringList hostile = {QStringLiteral("O'Brien"), QStringLiteral("'; DROP TABLE A; --"), QStringLiteral("x\" OR 1=1")};
    for (int i = 0; i < hostile.size(); ++i) {
        // IDs 100 to 102 carry a quote, an SQL comment trick and a double quote as plain values.
        q.setParams({100 + i, hostile[i], QDate(1901, 3, 4)});
        q.ExecSQL();
        QCOMPARE(q.RowsAffected(), 1);
    }
    // Run again many times: the statement is kept prepared, the values change each time.
    for (int i = 0; i < 300; ++i) {
        // IDs 1000 to 1299 are inserted with a null date through the same prepared statement.
        q.setParams({1000 + i, QStringLiteral("n%1").arg(i), QVariant()});
        q.ExecSQL();
    }
    // The expected date text is replaced by whatever the engine prints for ID 100, so the check
    // does not depend on the date display format.
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT NOMBRE, ALTA FROM A WHERE ID >= 100 AND ID < 103 ORDER BY ID")),
             QStringLiteral("O'Brien|04/03/1901;'; DROP TABLE A; --|04/03/1901;x\" OR 1=1|04/03/1901").replace(
                 QStringLiteral("04/03/1901"), select(dir.path(), QStringLiteral("SELECT ALTA FROM A WHERE ID = 100"))));
    // The count is 50 original rows + 3 + 300 = 353.
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*) FROM A")), QStringLiteral("353"));
    // The key "1 OR 1=1" bound to a number column matches nothing instead of every record.
    TQuery u;
    u.setDatabaseName(dir.path());
    u.SQL() << QStringLiteral("UPDATE B SET NOMBRE = ? WHERE ID = ?");
    // The text "1 OR 1=1" is bound to the numeric ID.
    u.setParams({QStringLiteral("todos"), QStringLiteral("1 OR 1=1")});
    u.ExecSQL();
    QCOMPARE(u.RowsAffected(), 0);
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*) FROM B WHERE NOMBRE = 'todos'")), QStringLiteral("0"));
    // A value count that does not match the place-holders is refused.
    u.setParams({QStringLiteral("x")});
    // Only one value is given for the two place-holders.
    QVERIFY(errorOf([&] { u.ExecSQL(); }).contains(QStringLiteral("espera 2 valores")));
    ENGINE_CATCH
}

void TestQueryTransactions::folderRollbackRestoresEveryFile_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("failing");
    // Each folder format runs both with and without a statement failing inside the transaction.
    QTest::newRow("dBASE") << "DBF" << false;
    QTest::newRow("dBASE, a statement failed") << "DBF" << true;
    QTest::newRow("Paradox") << "DB" << false;
    QTest::newRow("Paradox, a statement failed") << "DB" << true;
    QTest::newRow("text") << "TXT" << false;
    QTest::newRow("text, a statement failed") << "TXT" << true;
}

void TestQueryTransactions::folderRollbackRestoresEveryFile()
{
    QFETCH(QString, ext);
    QFETCH(bool, failing);
    ENGINE_TRY
    QTemporaryDir dir;
    makeFolderTables(dir.path(), ext);
    const auto before = snapshot(dir.path());
    // Inside one transaction: 300 inserts into A (IDs 500–799), 39 updates in B (IDs 1–39), then 9
    // deletes from A (IDs 1–9).
    auto runChanges = [&](TQuery& q) {
        q.StartTransaction();
        QVERIFY(q.InTransaction());
        q.SQL() = QStringList{QStringLiteral("INSERT INTO A (ID, NOMBRE) VALUES (?, ?)")};
        for (int i = 0; i < 300; ++i) {
            q.setParams({500 + i, QStringLiteral("nueva %1").arg(i)});
            q.ExecSQL();
        }
        // The next statements have no place-holders, so the bound values are cleared first.
        q.setParams({});
        q.SQL() = QStringList{QStringLiteral("UPDATE B SET NOMBRE = 'cambiado' WHERE ID < 40")};
        q.ExecSQL();
        QCOMPARE(q.RowsAffected(), 39);
        q.SQL() = QStringList{QStringLiteral("DELETE FROM A WHERE ID < 10")};
        q.ExecSQL();
        if (failing) {
            // A text value for the numeric ID makes this statement fail.
            q.SQL() = QStringList{QStringLiteral("UPDATE B SET ID = 'no es un número'")};
            QVERIFY(!errorOf([&] { q.ExecSQL(); }).isEmpty());
            QVERIFY(q.InTransaction()); // the caller decides
        }
    };
    {
        TQuery q;
        q.setDatabaseName(dir.path());
        runChanges(q);
        // The explicit Rollback must undo inserts, updates and deletes across both tables.
        q.Rollback();
        QVERIFY(!q.InTransaction());
    }
    QCOMPARE(snapshot(dir.path()), before);
    {
        // A query destroyed inside its transaction rolls it back.
        TQuery q;
        q.setDatabaseName(dir.path());
        runChanges(q);
    }
    QCOMPARE(snapshot(dir.path()), before);
    // The commit half runs only without the failing statement.
    if (failing) return;
    TQuery q;
    q.setDatabaseName(dir.path());
    runChanges(q);
    q.Commit();
    // After commit, A holds 50 + 300 − 9 = 341 rows.
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*) FROM A")), QStringLiteral("341"));
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*) FROM B WHERE NOMBRE = 'cambiado'")), QStringLiteral("39"));
    // No journal or copy is left behind.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        QVERIFY2(!name.contains(QLatin1String("qbsql")), qPrintable(name));
    ENGINE_CATCH
}

// 100 inserts are made, then an update whose subquery crosses B three times (50³ rows). A handler
// that always says cancel stops it at the first check. The Rollback afterwards must restore every
// file.
void TestQueryTransactions::folderCancelEndsTheTransaction()
{
    ENGINE_TRY
    QTemporaryDir dir;
    makeFolderTables(dir.path(), QStringLiteral("DBF"));
    const auto before = snapshot(dir.path());
    TQuery q;
    q.setDatabaseName(dir.path());
    q.StartTransaction();
    q.SQL() << QStringLiteral("INSERT INTO A (ID, NOMBRE) VALUES (?, ?)");
    for (int i = 0; i < 100; ++i) {
        q.setParams({900 + i, QStringLiteral("x")});
        q.ExecSQL();
    }
    q.setParams({});
    q.SQL() = QStringList{QStringLiteral("UPDATE A SET NOMBRE = (SELECT COUNT(*) FROM B, B AS C, B AS D)")};
    q.setProgressHandler([] { return true; });
    QVERIFY(errorOf([&] { q.ExecSQL(); }).contains(QStringLiteral("cancelada")));
    q.Rollback();
    QCOMPARE(snapshot(dir.path()), before);
    ENGINE_CATCH
}

void TestQueryTransactions::serverTransactions_data()
{
    QTest::addColumn<QString>("alias");
    QTest::newRow("SQLite") << "LITE";
    QTest::newRow("Firebird") << "FB";
    QTest::newRow("PostgreSQL") << "PG";
}

void TestQueryTransactions::serverTransactions()
{
    QFETCH(QString, alias);
    ENGINE_TRY
    exec(alias, QStringLiteral("CREATE TABLE T_%1 (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), ALTA DATE)").arg(alias));
    const QString table = QStringLiteral("T_") + alias;
    // Row 1 is committed before the transaction, and it is the only row that must survive the
    // rollback.
    exec(alias, QStringLiteral("INSERT INTO %1 (ID, NOMBRE) VALUES (1, 'uno')").arg(table));
    TQuery q;
    q.setDatabaseName(alias);
    q.StartTransaction();
    q.SQL() << QStringLiteral("INSERT INTO %1 (ID, NOMBRE, ALTA) VALUES (?, ?, ?)").arg(table);
    // IDs 2–199 are inserted with bound values, and ID 2 carries a DROP TABLE text.
    for (int i = 2; i < 200; ++i) {
        q.setParams({i, i == 2 ? QStringLiteral("'; DROP TABLE %1; --").arg(table) : QStringLiteral("O'Brien"), QDate(1901, 2, 3)});
        q.ExecSQL();
    }
    // A constraint failure keeps the transaction for the caller to end.
    q.setParams({1, QStringLiteral("repetido"), QVariant()});
    QVERIFY(!errorOf([&] { q.ExecSQL(); }).isEmpty());
    // The rollback removes all 198 inserted rows, leaving only row 1.
    q.Rollback();
    QCOMPARE(select(alias, QStringLiteral("SELECT ID, NOMBRE FROM %1").arg(table)), QStringLiteral("1|uno"));

    // The same query and prepared INSERT are reused for a second transaction.
    q.StartTransaction();
    for (int i = 2; i < 5; ++i) {
        q.setParams({i, i == 2 ? QStringLiteral("'; DROP TABLE %1; --").arg(table) : QStringLiteral("O'Brien"), QDate(1901, 2, 3)});
        q.ExecSQL();
    }
    q.Commit();
    // IDs 2, 3 and 4 have the bound date, and row 1's ALTA is null, giving 3.
    QCOMPARE(select(alias, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ALTA = '1901-02-03'").arg(table)), QStringLiteral("3"));
    // The hostile text is stored as a plain value, and the table it names still exists.
    QCOMPARE(select(alias, QStringLiteral("SELECT NOMBRE FROM %1 WHERE ID = 2").arg(table)),
             QStringLiteral("'; DROP TABLE %1; --").arg(table));
    ENGINE_CATCH
}

QTEST_GUILESS_MAIN(TestQueryTransactions)
#include "tst_query_transactions.moc"
