// Aliases and server databases: the aliases file and the session's lists, then the same
// statements and table operations on an SQLite file, a Firebird database opened embedded
// and a PostgreSQL server this test starts itself (tests/support/pg-test-server.sh);
// Firebird's generator and trigger statements; passwords asked, never stored.
#include "db/EDBEngineError.h"
#include "SqlTestSupport.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/ValueText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Engine errors fail the test (instead of ending the process, which would leave the
// PostgreSQL server running).
#define ENGINE_TRY try {
// Each test body opens with ENGINE_TRY and closes with this; an EDBEngineError becomes a QFAIL,
// which records the message and returns from the test function, so cleanupTestCase still runs and
// stops the server.
#define ENGINE_CATCH } catch (const EDBEngineError& e) { QFAIL(qPrintable(e.message())); }

// The path is joined at compile time from the QB_TEST_SOURCE_DIR macro; the script is called below
// as "start <dir> <port>" and "stop <dir>".
const QString kPgScript = QStringLiteral(QB_TEST_SOURCE_DIR "/support/pg-test-server.sh");

} // namespace

// The slots share one set of databases built in initTestCase; each test that changes CLIENTES or
// NOTAS puts them back, so that later tests find the four CLIENTES rows and the one NOTAS row of
// addServerRows again.
class TestServerAlias : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs initTestCase before every other slot and cleanupTestCase after them; the
    // remaining slots run in the order declared here.
    void initTestCase();
    void cleanupTestCase();
    void aliasesAndTableNames();
    // Each *_data slot gives one row per server alias, so the test after it runs once each for
    // SQLite, Firebird and PostgreSQL.
    void statementShapes_data();
    void statementShapes();
    void tableEditing_data();
    void tableEditing();
    void serverIndexOrder_data();
    void serverIndexOrder();
    void oneStatementOnly_data();
    void oneStatementOnly();
    void firebirdGeneratorsAndTriggers();
    void passwordsNeverStored();
    void folderAlias();
    void cliOnAlias();

private:
    // Inserts four CLIENTES rows (ID 3 without ALTA, ID 7 without SALDO or ALTA) and one NOTAS
    // row; the sums, empty cells and counts the tests expect come from these rows.
    void addServerRows(const QString& alias);
    // Holds the SQLite file, the Firebird database and its script, the aliases file and the folder
    // of the CARPETA alias; QTemporaryDir removes it when the test object goes away.
    QTemporaryDir m_dir;
    // The server's directory under the system temp folder, named after this process id so that a
    // later run's sweep can tell whether its owner is still alive; it is also passed as the host,
    // which psql reads as a socket directory.
    QString m_pgDir;
    // Chosen in initTestCase from 20000 to 39999.
    int m_pgPort = 0;
    QString m_aliasFile;
};

// Builds the three databases and the aliases file, then creates the same two tables on each server
// alias; every later test depends on these steps having passed.
void TestServerAlias::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString root = m_dir.path();
    // SQLite: an empty file is an empty database.
    QFile lite(root + QStringLiteral("/lite.sqlite"));
    QVERIFY(lite.open(QIODevice::WriteOnly));
    lite.close();
    // Firebird, embedded: created by its own tool.
    QFile create(root + QStringLiteral("/create.sql"));
    QVERIFY(create.open(QIODevice::WriteOnly));
    // The database path is quoted inside the statement, and the script is written as UTF-8 for
    // isql-fb to run with -q (quiet) and -i (input file).
    create.write(QStringLiteral("CREATE DATABASE '%1/fb.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n").arg(root).toUtf8());
    create.close();
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-i"), create.fileName()});
    // Fails with isql-fb's own error output when the tool is missing or the creation fails.
    QVERIFY2(isql.waitForFinished(60000) && isql.exitCode() == 0,
             qPrintable(QStringLiteral("isql-fb (package firebird3.0-utils) could not create the database: ") + isql.readAllStandardError()));
    // PostgreSQL: a private server on a free port (and none left by an earlier run that died).
    for (const QFileInfo& old : QDir(QDir::tempPath()).entryInfoList({QStringLiteral("qb-pg-*")}, QDir::Dirs))
        if (!QFileInfo::exists(QStringLiteral("/proc/") + old.fileName().mid(6)))
            QProcess::execute(kPgScript, {QStringLiteral("stop"), old.filePath()});
    m_pgDir = QDir::tempPath() + QStringLiteral("/qb-pg-%1").arg(QCoreApplication::applicationPid());
    // bounded(20000) gives 0 to 19999, so the port lies from 20000 to 39999.
    m_pgPort = 20000 + int(QRandomGenerator::global()->bounded(20000));
    QProcess pg;
    pg.start(kPgScript, {QStringLiteral("start"), m_pgDir, QString::number(m_pgPort)});
    QVERIFY2(pg.waitForFinished(120000) && pg.exitCode() == 0, qPrintable(pg.readAllStandardError()));
    QProcess role;
    role.start(QStringLiteral("psql"), {QStringLiteral("-h"), m_pgDir, QStringLiteral("-p"), QString::number(m_pgPort), QStringLiteral("-U"),
                                        QStringLiteral("postgres"), QStringLiteral("-d"), QStringLiteral("qbtest"), QStringLiteral("-c"),
                                        QStringLiteral("CREATE ROLE quill LOGIN PASSWORD 'secreto1'; GRANT ALL ON SCHEMA public TO quill;")});
    QVERIFY2(role.waitForFinished(30000) && role.exitCode() == 0, qPrintable(role.readAllStandardError()));

    // The folder behind the CARPETA alias, whose TableFormat=DB is used by folderAlias.
    QDir(root).mkdir(QStringLiteral("carpeta"));
    m_aliasFile = root + QStringLiteral("/aliases.ini");
    QFile f(m_aliasFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // arg(root, m_pgDir) fills %1 and %2, then arg(m_pgPort) fills %3, the lowest marker left;
    // PERDIDA names a file that is never created, and CONCLAVE is the only section that carries a
    // password.
    f.write(QStringLiteral("; test aliases\r\n[CARPETA]\r\nType=FOLDER\r\nPath=%1/carpeta\r\nTableFormat=DB\r\n\r\n"
                           "[LITE]\r\nType=SQLITE\r\nPath=%1/lite.sqlite\r\n\r\n"
                           "[FB]\r\nType=FIREBIRD\r\nPath=%1/fb.fdb\r\nUser=SYSDBA\r\n\r\n"
                           "[PG]\r\nType=POSTGRESQL\r\nHost=%2\r\nPort=%3\r\nDatabase=qbtest\r\nUser=postgres\r\n\r\n"
                           "[PGCLAVE]\r\nType=POSTGRESQL\r\nHost=127.0.0.1\r\nPort=%3\r\nDatabase=qbtest\r\nUser=quill\r\n\r\n"
                           "[CONCLAVE]\r\nType=POSTGRESQL\r\nHost=127.0.0.1\r\nDatabase=qbtest\r\nUser=quill\r\nPassword=secreto1\r\n\r\n"
                           "[PERDIDA]\r\nType=SQLITE\r\nPath=%1/no-existe.sqlite\r\n")
                .arg(root, m_pgDir).arg(m_pgPort).toUtf8());
    f.close();
    // Set before any statement runs, because every alias name used below is looked up in this
    // file.
    Session().setAliasFile(m_aliasFile);
    // An empty prompt, so no test before passwordsNeverStored can be asked for a password.
    Session().setPasswordPrompt({});
    // The try sits inside the loop so a failure names the alias it happened on.
    for (const QString& alias : {QStringLiteral("LITE"), QStringLiteral("FB"), QStringLiteral("PG")}) try {
        exec(alias, QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), "
                                   "CIUDAD VARCHAR(30), SALDO NUMERIC(12,2), ALTA DATE)"));
        exec(alias, QStringLiteral("CREATE TABLE NOTAS (TEXTO VARCHAR(20))"));
        addServerRows(alias);
    } catch (const EDBEngineError& e) {
        QFAIL(qPrintable(alias + QStringLiteral(": ") + e.message()));
    }
}

void TestServerAlias::addServerRows(const QString& alias)
{
    exec(alias, QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, CIUDAD, SALDO, ALTA) VALUES (1, 'Pérez', 'Quito', 100.50, '2009-12-31')"));
    exec(alias, QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, CIUDAD, SALDO, ALTA) VALUES (2, 'Núñez', 'Cuenca', 20, '2010-01-15')"));
    exec(alias, QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, CIUDAD, SALDO) VALUES (3, 'García', 'Quito', 0.25)"));
    exec(alias, QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE, CIUDAD) VALUES (7, 'Ortiz', 'Loja')"));
    exec(alias, QStringLiteral("INSERT INTO NOTAS (TEXTO) VALUES ('sin llave')"));
}

// m_pgDir is empty only when initTestCase stopped before naming it, and then there is no server to
// stop.
void TestServerAlias::cleanupTestCase()
{
    if (!m_pgDir.isEmpty()) QProcess::execute(kPgScript, {QStringLiteral("stop"), m_pgDir});
}

// Checks the alias list in file order, table lookup by alias and pattern, and the errors for a
// missing file, an unknown alias and a stored password.
void TestServerAlias::aliasesAndTableNames()
{
    ENGINE_TRY
    QStringList names;
    Session().GetAliasNames(names);
    QCOMPARE(names, QStringList({"CARPETA", "LITE", "FB", "PG", "PGCLAVE", "CONCLAVE", "PERDIDA"}));
    for (const QString& alias : {QStringLiteral("LITE"), QStringLiteral("FB"), QStringLiteral("PG")}) {
        QStringList tables;
        Session().GetTableNames(alias, QString(), false, false, tables);
        // Upper-cased because a server may fold unquoted names to lower case.
        QCOMPARE(tables.join(QLatin1Char(',')).toUpper(), QStringLiteral("CLIENTES,NOTAS")); // no system tables
        // The alias is given in lower case and the pattern "cli*" matches CLIENTES only, so one
        // name is expected.
        Session().GetTableNames(alias.toLower(), QStringLiteral("cli*"), false, false, tables);
        QCOMPARE(tables.size(), 1);
    }
    QStringList tables;
    QVERIFY(errorOf([&] { Session().GetTableNames(QStringLiteral("PERDIDA"), QString(), false, false, tables); }).contains(QStringLiteral("no existe")));
    QVERIFY(errorOf([&] { Session().GetTableNames(QStringLiteral("NINGUNO"), QString(), false, false, tables); }).startsWith(QStringLiteral("El alias NINGUNO no existe")));
    // CONCLAVE's Password line is refused: the message must mention "contraseña" but must never
    // echo the stored value.
    const QString stored = errorOf([&] { Session().GetTableNames(QStringLiteral("CONCLAVE"), QString(), false, false, tables); });
    QVERIFY2(stored.contains(QStringLiteral("contraseña")) && !stored.contains(QStringLiteral("secreto1")), qPrintable(stored));
    ENGINE_CATCH
}

void TestServerAlias::statementShapes_data()
{
    QTest::addColumn<QString>("alias");
    QTest::newRow("SQLite") << "LITE";
    QTest::newRow("Firebird") << "FB";
    QTest::newRow("PostgreSQL") << "PG";
}

void TestServerAlias::statementShapes()
{
    ENGINE_TRY
    QFETCH(QString, alias);
    // Quito sums 100.50 + 0.25 = 100.75, and Loja's only SALDO is null, so its sum shows as an
    // empty cell.
    QCOMPARE(select(alias, QStringLiteral("SELECT CIUDAD, COUNT(*) AS N, SUM(SALDO) AS S FROM CLIENTES GROUP BY CIUDAD ORDER BY CIUDAD")),
             QStringLiteral("Cuenca|1|20;Loja|1|;Quito|2|100.75"));
    QCOMPARE(select(alias, QStringLiteral("SELECT NOMBRE FROM CLIENTES WHERE ALTA BETWEEN '2009-01-01' AND '2009-12-31'")),
             QStringLiteral("Pérez"));
    QCOMPARE(select(alias, QStringLiteral("SELECT UPPER(NOMBRE) || '-' || CIUDAD FROM CLIENTES WHERE ID IN (2, 3) ORDER BY ID")),
             QStringLiteral("NÚÑEZ-Cuenca;GARCÍA-Quito"));
    // Typed result fields: a table's column keeps its type; COUNT is an integer.
    TQuery q;
    q.setDatabaseName(alias);
    q.SQL().append(QStringLiteral("SELECT ID, NOMBRE, SALDO, ALTA, COUNT(*) AS N FROM CLIENTES GROUP BY ID, NOMBRE, SALDO, ALTA"));
    q.Open();
    QVERIFY(isIntegerType(q.FieldByName(QStringLiteral("ID"))->DataType()));
    QCOMPARE(q.FieldByName(QStringLiteral("NOMBRE"))->DataType(), ftString);
    QVERIFY(isIntegerType(q.FieldByName(QStringLiteral("N"))->DataType()));
    // ID is unique, so grouping by it leaves one group per row, four in all.
    QCOMPARE(q.RecordCount(), 4);
    q.Close();

    // exec returns the number of rows affected; this change and the insert below are both undone
    // by the DELETE and UPDATE that follow.
    QCOMPARE(exec(alias, QStringLiteral("UPDATE CLIENTES  SET CIUDAD='Ibarra', SALDO=1 WHERE ID = 7")), 1);
    // IDs 1 and 2 are copied as 101 and 102, raising the count from 4 to 6.
    QCOMPARE(exec(alias, QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE) SELECT ID + 100, NOMBRE FROM CLIENTES WHERE ID < 3")), 2);
    QCOMPARE(select(alias, QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), QStringLiteral("6"));
    QCOMPARE(exec(alias, QStringLiteral("DELETE FROM CLIENTES WHERE ID > 100")), 2);
    QCOMPARE(exec(alias, QStringLiteral("UPDATE CLIENTES SET CIUDAD='Loja', SALDO=NULL WHERE ID = 7")), 1);
    // The server's own message reaches the caller.
    const QString missing = errorOf([&] { select(alias, QStringLiteral("SELECT * FROM NADA")); });
    QVERIFY2(missing.startsWith(QStringLiteral("Error SQL: ")) && missing.contains(QStringLiteral("NADA"), Qt::CaseInsensitive), qPrintable(missing));
    // select refuses a statement that is not a SELECT, and the count of 4 that follows shows the
    // DELETE never ran.
    QVERIFY(errorOf([&] { select(alias, QStringLiteral("DELETE FROM CLIENTES")); }).contains(QStringLiteral("solo ejecuta sentencias SELECT")));
    QCOMPARE(select(alias, QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), QStringLiteral("4"));
    ENGINE_CATCH
}

// Runs once for each of the same three aliases.
void TestServerAlias::tableEditing_data() { statementShapes_data(); }

void TestServerAlias::tableEditing()
{
    ENGINE_TRY
    QFETCH(QString, alias);
    TTable t;
    t.setDatabaseName(alias);
    t.setTableName(QStringLiteral("clientes"));
    // The table was created as CLIENTES and is opened here under the lower-case name.
    t.Open();
    QCOMPARE(t.RecordCount(), 4);
    // The date placeholders are replaced by valueToText's own format, so the expected text does
    // not depend on the date format in use.
    QCOMPARE(rowsText(t), QStringLiteral("1|Pérez|Quito|100.5|31/12/2009;2|Núñez|Cuenca|20|15/01/2010;3|García|Quito|0.25|;7|Ortiz|Loja||")
                              .replace(QStringLiteral("31/12/2009"), valueToText(QDate(2009, 12, 31), ftDate))
                              .replace(QStringLiteral("15/01/2010"), valueToText(QDate(2010, 1, 15), ftDate)));
    QVERIFY(t.Locate(QStringLiteral("NOMBRE"), QStringLiteral("García"), {}));
    t.Edit();
    t.FieldByName(QStringLiteral("SALDO"))->setAsString(QStringLiteral("5"));
    t.Post();
    t.Append();
    t.FieldByName(QStringLiteral("ID"))->setAsInteger(9);
    t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("Ñandú"));
    t.Post();
    // Appending ID 9 gives 5 rows, deleting ID 2 brings it back to 4, and the Quito filter leaves
    // IDs 1 and 3.
    QCOMPARE(t.RecordCount(), 5);
    QVERIFY(t.Locate(QStringLiteral("ID"), 2, {}));
    t.Delete();
    QCOMPARE(t.RecordCount(), 4);
    t.setFilter(QStringLiteral("[CIUDAD] = 'Quito'"));
    t.setFiltered(true);
    QCOMPARE(t.RecordCount(), 2);
    t.Close();
    // Read back through SQL after Close: García's SALDO is now 5, ID 2 is gone, and ID 9 has no
    // SALDO.
    QCOMPARE(select(alias, QStringLiteral("SELECT ID, SALDO FROM CLIENTES ORDER BY ID")), QStringLiteral("1|100.5;3|5;7|;9|"));
    QCOMPARE(select(alias, QStringLiteral("SELECT NOMBRE FROM CLIENTES WHERE ID = 9")), QStringLiteral("Ñandú"));

    // Without a primary key a table is read, not written.
    TTable notes;
    notes.setDatabaseName(alias);
    notes.setTableName(QStringLiteral("NOTAS"));
    notes.Open();
    QCOMPARE(rowsText(notes), QStringLiteral("sin llave"));
    QVERIFY(errorOf([&] { notes.Edit(); }).contains(QStringLiteral("llave primaria")));
    notes.Close();

    // Put the rows back for the next test.
    exec(alias, QStringLiteral("DELETE FROM CLIENTES"));
    exec(alias, QStringLiteral("DELETE FROM NOTAS"));
    addServerRows(alias);
    ENGINE_CATCH
}

void TestServerAlias::serverIndexOrder_data() { statementShapes_data(); }

void TestServerAlias::serverIndexOrder()
{
    ENGINE_TRY
    QFETCH(QString, alias);
    exec(alias, QStringLiteral("CREATE INDEX USER_SORT ON CLIENTES (CIUDAD, NOMBRE)"));
    // A second index with the same name must fail.
    QVERIFY(!errorOf([&] { exec(alias, QStringLiteral("CREATE INDEX USER_SORT ON CLIENTES (NOMBRE)")); }).isEmpty());
    TTable t;
    t.setDatabaseName(alias);
    t.setTableName(QStringLiteral("CLIENTES"));
    // GetIndexNames is asked before Open, so it must work on a closed table.
    QVERIFY(t.GetIndexNames().join(QLatin1Char(',')).toUpper().contains(QStringLiteral("USER_SORT")));
    t.setIndexName(QStringLiteral("USER_SORT"));
    t.Open();
    QStringList order;
    for (t.First(); !t.Eof(); t.Next()) order << t.FieldByName(QStringLiteral("ID"))->AsString();
    // CIUDAD then NOMBRE gives Cuenca (2), Loja (7), Quito García (3), Quito Pérez (1).
    QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("2,7,3,1")); // Cuenca, Loja, Quito García, Quito Pérez
    t.Close();
    t.DeleteIndex(QStringLiteral("USER_SORT"));
    QVERIFY(!t.GetIndexNames().join(QLatin1Char(',')).toUpper().contains(QStringLiteral("USER_SORT")));
    // The sort window's statement after the runners' quote rule: names in single quotes.
    exec(alias, QStringLiteral("CREATE INDEX USER_SORT ON 'clientes' ('clientes'.'NOMBRE')"));
    t.Open();
    t.First();
    // By NOMBRE alone, García comes before Núñez, Ortiz and Pérez.
    QCOMPARE(t.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("García"));
    t.Close();
    exec(alias, QStringLiteral("DROP INDEX 'CLIENTES'.USER_SORT"));
    QVERIFY(t.GetIndexNames().isEmpty());
    // A table without a primary key follows an index too (the engine sorts its rows).
    exec(alias, QStringLiteral("INSERT INTO NOTAS (TEXTO) VALUES ('aaa')"));
    exec(alias, QStringLiteral("CREATE INDEX NOTAS_ORDEN ON NOTAS (TEXTO)"));
    TTable notes;
    notes.setDatabaseName(alias);
    notes.setTableName(QStringLiteral("NOTAS"));
    notes.setIndexName(QStringLiteral("NOTAS_ORDEN"));
    notes.Open();
    // 'aaa' sorts before 'sin llave'; the row and the index are removed afterwards, so NOTAS holds
    // its single row again.
    QCOMPARE(rowsText(notes), QStringLiteral("aaa;sin llave"));
    notes.Close();
    exec(alias, QStringLiteral("DROP INDEX NOTAS_ORDEN"));
    exec(alias, QStringLiteral("DELETE FROM NOTAS WHERE TEXTO = 'aaa'"));
    ENGINE_CATCH
}

void TestServerAlias::oneStatementOnly_data() { statementShapes_data(); }

// Two statements in one text are refused by both select and exec; the final count and sum show
// that neither half ran.
void TestServerAlias::oneStatementOnly()
{
    ENGINE_TRY
    QFETCH(QString, alias);
    const QString twoStatements = errorOf([&] { select(alias, QStringLiteral("SELECT * FROM CLIENTES; DELETE FROM CLIENTES")); });
    QVERIFY(!twoStatements.isEmpty());
    if (alias != QLatin1String("FB")) // Firebird answers with its own parser's message
        QCOMPARE(twoStatements, QStringLiteral("Error SQL: Solo se admite una sentencia SQL"));
    QVERIFY(!errorOf([&] { exec(alias, QStringLiteral("UPDATE CLIENTES SET SALDO = 0; DELETE FROM CLIENTES")); }).isEmpty());
    // 100.50 + 20 + 0.25 = 120.75 over the four untouched rows.
    QCOMPARE(select(alias, QStringLiteral("SELECT COUNT(*), SUM(SALDO) FROM CLIENTES")), QStringLiteral("4|120.75"));
    ENGINE_CATCH
}

void TestServerAlias::firebirdGeneratorsAndTriggers()
{
    ENGINE_TRY
    const QString fb = QStringLiteral("FB");
    exec(fb, QStringLiteral("CREATE GENERATOR GEN_CLIENTES_ID;"));
    // The body has CRLF line ends and a block comment, and must pass through to the server whole.
    exec(fb, QStringLiteral("CREATE TRIGGER TRIG_CLIENTES_BI FOR CLIENTES \r\nACTIVE BEFORE INSERT POSITION 0 \r\nAS BEGIN \r\n"
                            "  /* first - check for NULL for this column */ \r\n"
                            "  IF ((NEW.ID IS NULL) OR (NEW.ID < 0)) THEN NEW.ID = GEN_ID(GEN_CLIENTES_ID, 1); \r\nEND;"));
    QCOMPARE(select(fb, QStringLiteral("SELECT MAX(ID) AS MaxVal FROM CLIENTES")), QStringLiteral("7"));
    // The generator is set to the current maximum ID, 7, so the next GEN_ID(..., 1) gives 8.
    exec(fb, QStringLiteral("SET GENERATOR GEN_CLIENTES_ID TO 7"));
    // A negative ID meets the trigger's condition, so the row is stored as 8, not -5.
    exec(fb, QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE) VALUES (-5, 'Nuevo')"));
    QCOMPARE(select(fb, QStringLiteral("SELECT ID FROM CLIENTES WHERE NOMBRE = 'Nuevo'")), QStringLiteral("8"));
    // Catalogue names come back without their padding.
    QCOMPARE(select(fb, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0")),
             QStringLiteral("GEN_CLIENTES_ID"));
    QCOMPARE(select(fb, QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0")),
             QStringLiteral("TRIG_CLIENTES_BI"));
    TQuery first;
    first.setDatabaseName(fb);
    first.SQL().append(QStringLiteral("SELECT FIRST 1 * FROM CLIENTES"));
    first.Open();
    QCOMPARE(first.Fields(0)->FieldName(), QStringLiteral("ID"));
    first.Close();
    // A new record through the table gets its key from the trigger.
    TTable t;
    t.setDatabaseName(fb);
    t.setTableName(QStringLiteral("CLIENTES"));
    t.Open();
    // No ID is set, so the trigger supplies the next generator value, 9, and the table must show
    // it after Post.
    t.Append();
    t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("Sin llave"));
    t.Post();
    QCOMPARE(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 9);
    t.Close();
    // Dropped by quoted names, and IDs 8 and 9 are deleted, so the rows are the same as before the
    // test.
    exec(fb, QStringLiteral("DROP TRIGGER \"TRIG_CLIENTES_BI\""));
    exec(fb, QStringLiteral("DROP GENERATOR \"GEN_CLIENTES_ID\""));
    exec(fb, QStringLiteral("DELETE FROM CLIENTES WHERE ID > 7"));
    ENGINE_CATCH
}

void TestServerAlias::passwordsNeverStored()
{
    ENGINE_TRY
    // No password anywhere: the login is refused with the server's reason.
    qunsetenv("PGPASSWORD");
    Session().forgetPasswords();
    QVERIFY(!errorOf([] { select(QStringLiteral("PGCLAVE"), QStringLiteral("SELECT 1")); }).isEmpty());
    // Asked through the prompt: a wrong answer is asked again, then the right one connects.
    QStringList answers = {QStringLiteral("mala"), QStringLiteral("secreto1")};
    int asked = 0;
    // Answers only for PGCLAVE and only while answers remain; returning false leaves the
    // connection without a password.
    Session().setPasswordPrompt([&](const AliasDef& a, QString& password) {
        if (a.name != QLatin1String("PGCLAVE") || answers.isEmpty()) return false;
        ++asked;
        password = answers.takeFirst();
        return true;
    });
    // The first answer, "mala", is refused and the prompt is asked again; the second connects, so
    // asked ends at 2.
    QCOMPARE(select(QStringLiteral("PGCLAVE"), QStringLiteral("SELECT 1")), QStringLiteral("1"));
    QCOMPARE(asked, 2);
    // The password kept from the last prompt connects again without asking.
    QCOMPARE(select(QStringLiteral("PGCLAVE"), QStringLiteral("SELECT 2")), QStringLiteral("2")); // kept for this run only
    QCOMPARE(asked, 2);
    Session().forgetPasswords();
    // After forgetPasswords the prompt runs out of answers and returns false, which must surface
    // as a cancelled login.
    QVERIFY(errorOf([] { select(QStringLiteral("PGCLAVE"), QStringLiteral("SELECT 1")); }).contains(QStringLiteral("cancelada")));
    Session().setPasswordPrompt({});
    // The client's own mechanism.
    qputenv("PGPASSWORD", "secreto1");
    QCOMPARE(select(QStringLiteral("PGCLAVE"), QStringLiteral("SELECT 3")), QStringLiteral("3"));
    qunsetenv("PGPASSWORD");
    QFile f(m_aliasFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The alias file must still hold the password exactly once, in the CONCLAVE section, so the
    // prompted one was never written to it.
    QCOMPARE(f.readAll().count("secreto1"), 1); // only the refused CONCLAVE section holds one
    ENGINE_CATCH
}

void TestServerAlias::folderAlias()
{
    ENGINE_TRY
    TTable t;
    // The table is made through the folder's path; the alias is used only for the reads below.
    t.setDatabaseName(m_dir.path() + QStringLiteral("/carpeta"));
    t.setTableName(QStringLiteral("AGENDA.DB"));
    t.CreateTable({{QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}}});
    t.Open();
    t.Append();
    t.Fields(0)->setAsString(QStringLiteral("Ana"));
    t.Post();
    t.Close();
    TTable byAlias;
    // The lower-case alias name must still find the CARPETA section.
    byAlias.setDatabaseName(QStringLiteral("carpeta"));
    byAlias.setTableName(QStringLiteral("AGENDA")); // the alias's table format gives the extension
    byAlias.Open();
    QCOMPARE(rowsText(byAlias), QStringLiteral("Ana"));
    byAlias.Close();
    QCOMPARE(select(QStringLiteral("CARPETA"), QStringLiteral("SELECT NOMBRE FROM AGENDA")), QStringLiteral("Ana"));
    QStringList tables;
    Session().GetTableNames(QStringLiteral("CARPETA"), QString(), false, false, tables);
    // Table names come back without their file extension.
    QCOMPARE(tables, QStringList{QStringLiteral("AGENDA")});
    ENGINE_CATCH
}

void TestServerAlias::cliOnAlias()
{
    ENGINE_TRY
    QProcess cli;
    // QB_CLI_PATH is fixed at compile time; --csv asks for comma-separated output with a header
    // row.
    cli.start(QStringLiteral(QB_CLI_PATH), {QStringLiteral("sql"), QStringLiteral("--aliases"), m_aliasFile, QStringLiteral("LITE"),
                                            QStringLiteral("SELECT ID, NOMBRE FROM CLIENTES WHERE ID < 3 ORDER BY ID"), QStringLiteral("--csv")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    // Line ends are normalised so that CRLF and LF output compare the same.
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
             QStringLiteral("ID,NOMBRE\n1,Pérez\n2,Núñez\n"));
    // SALDO = SALDO leaves the data as it was while touching the two Quito rows, IDs 1 and 3.
    cli.start(QStringLiteral(QB_CLI_PATH), {QStringLiteral("sql"), QStringLiteral("--aliases"), m_aliasFile, QStringLiteral("PG"),
                                            QStringLiteral("UPDATE CLIENTES SET SALDO = SALDO WHERE CIUDAD = 'Quito'")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY2(cli.readAllStandardOutput().contains("2"), "rows affected printed");
    ENGINE_CATCH
}

// QTEST_GUILESS_MAIN builds the test's main() on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestServerAlias)
#include "tst_server_alias.moc"
