// A big UPDATE run by quillbrook-cli and ended part-way: SIGTERM/SIGINT stop and roll it back
// before the program exits; after SIGKILL the journal (dBASE) or the copies (Paradox) left
// beside the table put it back byte for byte on its next open.
#include "db/EDBEngineError.h"
#include "SqlTestSupport.h"
#include "db/TTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>

using namespace qb;
using namespace qb::test;

namespace {

// Snapshot of every file in the folder, sorted by name, as "name:contents" lines. Comparing two
// snapshots checks both which files exist and their exact bytes. A file that cannot be opened is
// left out.
QByteArray bytesOf(const QString& dir)
{
    QByteArray all;
    for (const QString& f : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile file(QDir(dir).filePath(f));
        if (file.open(QIODevice::ReadOnly)) all += f.toUtf8() + ':' + file.readAll() + '\n';
    }
    return all;
}

// A recursive CTE yields n = 1..rows, so row 7 gets CODIGO 7, NOMBRE 'Cliente 7', SALDO 7/3.0 and
// ZONA 'Z7'. Zones run over 100 values, none of them 'QQQQ'.
void makeBigTable(const QString& dir, const QString& name, int rows)
{
    exec(dir, QStringLiteral("CREATE TABLE %1 (CODIGO INTEGER, NOMBRE CHAR(30), SALDO NUMERIC(12,2), ZONA CHAR(4))").arg(name));
    exec(dir, QStringLiteral("INSERT INTO %1 (CODIGO, NOMBRE, SALDO, ZONA) WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL "
                             "SELECT n + 1 FROM c WHERE n < %2) SELECT n, 'Cliente ' || n, n / 3.0, 'Z' || (n % 100) FROM c")
                  .arg(name)
                  .arg(rows));
}

} // namespace

class TestInterruptedStatement : public QObject {
    Q_OBJECT
private slots:
    void endedStatementLeavesTableAsItWas_data();
    void endedStatementLeavesTableAsItWas();
};

// leftover names the file a killed process must leave beside the table: the journal for dBASE, the
// copy for Paradox, and none for signals the program handles. 150000 rows keep the UPDATE running
// long enough to be signalled part-way.
void TestInterruptedStatement::endedStatementLeavesTableAsItWas_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("leftover");
    QTest::newRow("dBASE, SIGTERM") << QStringLiteral("T.DBF") << 150000 << int(SIGTERM) << QString();
    QTest::newRow("dBASE, SIGINT") << QStringLiteral("T.DBF") << 150000 << int(SIGINT) << QString();
    QTest::newRow("dBASE, SIGKILL") << QStringLiteral("T.DBF") << 150000 << int(SIGKILL) << QStringLiteral("T.DBF.qbsql-jnl");
    QTest::newRow("Paradox, SIGTERM") << QStringLiteral("T.DB") << 150000 << int(SIGTERM) << QString();
    QTest::newRow("Paradox, SIGKILL") << QStringLiteral("T.DB") << 150000 << int(SIGKILL) << QStringLiteral("T.DB.qbsql-bak");
}

void TestInterruptedStatement::endedStatementLeavesTableAsItWas()
{
    QFETCH(QString, table);
    QFETCH(int, rows);
    QFETCH(int, signal);
    QFETCH(QString, leftover);
    QTemporaryDir dir;
    makeBigTable(dir.path(), table, rows);
    // Taken after the table is filled but before the UPDATE, this is the byte image every row must
    // end with.
    const QByteArray before = bytesOf(dir.path());
    // The same journal name is polled for Paradox rows too, as the sign that the statement has
    // started writing.
    const QString journal = dir.filePath(table + QStringLiteral(".qbsql-jnl"));

    QProcess cli;
    cli.start(QStringLiteral(QB_CLI_PATH), {QStringLiteral("sql"), dir.path(),
              QStringLiteral("UPDATE %1 SET ZONA = 'QQQQ', SALDO = SALDO + 1").arg(table)});
    QVERIFY(cli.waitForStarted());
    // The statement has begun changing the table once its journal is there; let it run on a while.
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(journal) && timer.elapsed() < 20000) QThread::msleep(5);
    QVERIFY2(QFile::exists(journal), "the statement never began changing the table");
    QThread::msleep(150);
    // Still running proves the signal lands mid-statement; a process that had already finished
    // would leave nothing to roll back.
    QCOMPARE(cli.state(), QProcess::Running);
    ::kill(pid_t(cli.processId()), signal);
    QVERIFY(cli.waitForFinished(30000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());

    // SIGKILL cannot be caught, so the files stay changed and the leftover is present. Opening the
    // table read-only through TTable must still restore it, after which the snapshot comparison
    // below holds.
    if (signal == SIGKILL) {
        QCOMPARE(cli.exitStatus(), QProcess::CrashExit);
        QVERIFY2(QFile::exists(dir.filePath(leftover)), qPrintable(leftover));
        QVERIFY(bytesOf(dir.path()) != before);
        // The next open of the table rolls the change back.
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(table);
        t.setReadOnly(true);
        t.Open();
        QCOMPARE(t.RecordCount(), rows);
        t.Close();
    } else {
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        // The program exits normally with 128 plus the signal number, so SIGTERM (15) gives 143
        // and SIGINT (2) gives 130.
        QCOMPARE(cli.exitCode(), 128 + signal);
        QVERIFY2(err.contains(QStringLiteral("la sentencia se interrumpió y se deshizo")), qPrintable(err));
    }
    // Checked for every row: the folder must be byte-identical to the snapshot, so no leftover
    // file may remain.
    QCOMPARE(bytesOf(dir.path()), before);
    // A query as a second check that no record kept the new zone.
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ZONA = 'QQQQ'").arg(table)), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestInterruptedStatement)
#include "tst_interrupted_statement.moc"
