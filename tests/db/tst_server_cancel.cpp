// A statement a server alias runs is stopped on the server: TQuery::Cancel from another
// thread, the process-wide cancel (a signal) and a progress handler that answers true
// reach a PostgreSQL server this test starts itself and a Firebird database opened
// embedded. The statement ends within a second with the cancel message, a transaction is
// rolled back, and the next statement on the same alias works.
#include "PgTestServer.h"
#include "SqlTestSupport.h"
#include "db/StatementCancel.h"
#include "db/TSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

using namespace qb;
using namespace qb::test;

namespace {

#define ENGINE_TRY try {
#define ENGINE_CATCH } catch (const EDBEngineError& e) { QFAIL(qPrintable(e.message())); }

const QString kCancelled = QStringLiteral("Error SQL: Consulta cancelada por el usuario");
constexpr qint64 kStopWithinMs = 1000;
constexpr int kCancelAfterMs = 300;

// Statements that keep the server busy far longer than any test waits.
QString longSelect(const QString& alias)
{
    return alias == QLatin1String("PG")
               ? QStringLiteral("SELECT pg_sleep(60)")
               : QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS a, RDB$FIELDS b, RDB$FIELDS c, RDB$FIELDS d, RDB$FIELDS e");
}

QString longUpdate(const QString& alias)
{
    return alias == QLatin1String("PG")
               ? QStringLiteral("UPDATE CUENTAS SET N = (SELECT COUNT(*) FROM pg_sleep(60))")
               : QStringLiteral("UPDATE CUENTAS SET N = (SELECT COUNT(*) FROM RDB$FIELDS a, RDB$FIELDS b, RDB$FIELDS c, "
                                "RDB$FIELDS d, RDB$FIELDS e)");
}

enum class Way { QueryCancel, CancelAll, Handler };

// Runs `statement` and asks it to stop after kCancelAfterMs the given way. Answers the
// error it ended with; `stopMs` is the time from the request to the end, `handlerCalls`
// how often the progress handler was asked while the server worked.
QString runAndStop(TQuery& q, Way way, const std::function<void()>& statement, qint64* stopMs, int* handlerCalls)
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> requestedAt{-1};
    int calls = 0;
    std::thread canceller;
    if (way == Way::Handler) {
        q.setProgressHandler([&] {
            ++calls;
            if (clock.elapsed() < kCancelAfterMs) return false;
            if (requestedAt < 0) requestedAt = clock.elapsed();
            return true;
        });
    } else {
        canceller = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kCancelAfterMs));
            requestedAt = clock.elapsed();
            if (way == Way::QueryCancel) q.Cancel();
            else cancelAllStatements();
        });
    }
    const QString error = errorOf(statement);
    const qint64 ended = clock.elapsed();
    if (canceller.joinable()) canceller.join();
    allowStatements();
    q.setProgressHandler({});
    *stopMs = requestedAt < 0 ? -1 : ended - requestedAt;
    if (handlerCalls) *handlerCalls = calls;
    return error;
}

} // namespace

class TestServerCancel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statementStopsOnTheServer_data();
    void statementStopsOnTheServer();
    void cancelRollsTheTransactionBack_data();
    void cancelRollsTheTransactionBack();
    void cliSignalStopsTheServer();

private:
    QTemporaryDir m_dir;
    QString m_aliases;
    PgTestServer m_pg;
};

void TestServerCancel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString root = m_dir.path();
    QFile create(root + QStringLiteral("/create.sql"));
    QVERIFY(create.open(QIODevice::WriteOnly));
    create.write(QStringLiteral("CREATE DATABASE '%1/fb.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n").arg(root).toUtf8());
    create.close();
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-i"), create.fileName()});
    QVERIFY2(isql.waitForFinished(60000) && isql.exitCode() == 0, qPrintable(isql.readAllStandardError()));

    const QString aliases = m_aliases = root + QStringLiteral("/aliases.ini");
    const QString problem = m_pg.start(aliases);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QFile f(aliases);
    QVERIFY(f.open(QIODevice::Append));
    f.write(QStringLiteral("\r\n[FB]\r\nType=FIREBIRD\r\nPath=%1/fb.fdb\r\nUser=SYSDBA\r\n").arg(root).toUtf8());
    f.close();
    Session().setAliasFile(aliases);
    ENGINE_TRY
    for (const QString& alias : {QStringLiteral("PG"), QStringLiteral("FB")}) {
        exec(alias, QStringLiteral("CREATE TABLE CUENTAS (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)"));
        exec(alias, QStringLiteral("INSERT INTO CUENTAS (ID, N) VALUES (1, 10)"));
    }
    ENGINE_CATCH
}

void TestServerCancel::statementStopsOnTheServer_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<bool>("open");   // Open a SELECT, or ExecSQL an UPDATE
    QTest::addColumn<int>("way");
    for (const char* alias : {"PG", "FB"}) {
        QTest::addRow("%s ExecSQL, Cancel from another thread", alias) << alias << false << int(Way::QueryCancel);
        QTest::addRow("%s Open, Cancel from another thread", alias) << alias << true << int(Way::QueryCancel);
        QTest::addRow("%s ExecSQL, process-wide cancel", alias) << alias << false << int(Way::CancelAll);
        QTest::addRow("%s Open, progress handler", alias) << alias << true << int(Way::Handler);
        QTest::addRow("%s ExecSQL, progress handler", alias) << alias << false << int(Way::Handler);
    }
}

void TestServerCancel::statementStopsOnTheServer()
{
    QFETCH(QString, alias);
    QFETCH(bool, open);
    QFETCH(int, way);
    ENGINE_TRY
    TQuery q;
    q.setDatabaseName(alias);
    q.SQL() << (open ? longSelect(alias) : longUpdate(alias));
    qint64 stopMs = 0;
    int handlerCalls = 0;
    const QString error = runAndStop(q, Way(way), [&] { open ? q.Open() : q.ExecSQL(); }, &stopMs, &handlerCalls);
    QCOMPARE(error, kCancelled);
    QVERIFY2(stopMs >= 0 && stopMs < kStopWithinMs, qPrintable(QStringLiteral("stopped %1 ms after the request").arg(stopMs)));
    QVERIFY(!q.Active());
    // While the server worked the handler kept being asked (a window stays painted).
    if (Way(way) == Way::Handler) QVERIFY2(handlerCalls >= 5, qPrintable(QString::number(handlerCalls)));
    // The cancelled change wrote nothing, and the same query runs its next statement.
    q.SQL() = QStringList{QStringLiteral("SELECT ID, N FROM CUENTAS")};
    q.Open();
    QCOMPARE(rowsText(q), QStringLiteral("1|10"));
    q.Close();
    q.SQL() = QStringList{QStringLiteral("UPDATE CUENTAS SET N = N + 1")};
    q.ExecSQL();
    QCOMPARE(q.RowsAffected(), qint64(1));
    exec(alias, QStringLiteral("UPDATE CUENTAS SET N = 10"));
    ENGINE_CATCH
}

void TestServerCancel::cancelRollsTheTransactionBack_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<int>("way");
    for (const char* alias : {"PG", "FB"}) {
        QTest::addRow("%s, Cancel from another thread", alias) << alias << int(Way::QueryCancel);
        QTest::addRow("%s, progress handler", alias) << alias << int(Way::Handler);
    }
}

void TestServerCancel::cancelRollsTheTransactionBack()
{
    QFETCH(QString, alias);
    QFETCH(int, way);
    ENGINE_TRY
    TQuery q;
    q.setDatabaseName(alias);
    q.StartTransaction();
    q.SQL() << QStringLiteral("INSERT INTO CUENTAS (ID, N) VALUES (?, ?)");
    for (int id = 2; id <= 20; ++id) {
        q.setParams({id, id});
        q.ExecSQL();
    }
    q.setParams({});
    q.SQL() = QStringList{longUpdate(alias)};
    qint64 stopMs = 0;
    QCOMPARE(runAndStop(q, Way(way), [&] { q.ExecSQL(); }, &stopMs, nullptr), kCancelled);
    QVERIFY2(stopMs >= 0 && stopMs < kStopWithinMs, qPrintable(QStringLiteral("stopped %1 ms after the request").arg(stopMs)));
    QVERIFY(!q.InTransaction());
    QCOMPARE(select(alias, QStringLiteral("SELECT COUNT(*), SUM(N) FROM CUENTAS")), QStringLiteral("1|10"));
    // The query's connection takes the next transaction.
    q.StartTransaction();
    q.SQL() = QStringList{QStringLiteral("INSERT INTO CUENTAS (ID, N) VALUES (?, ?)")};
    q.setParams({2, 5});
    q.ExecSQL();
    q.setParams({});
    q.Commit();
    QCOMPARE(select(alias, QStringLiteral("SELECT COUNT(*), SUM(N) FROM CUENTAS")), QStringLiteral("2|15"));
    exec(alias, QStringLiteral("DELETE FROM CUENTAS WHERE ID <> 1"));
    ENGINE_CATCH
}

// Ctrl+C on the command-line companion stops a change the server is running, which the
// server rolls back.
void TestServerCancel::cliSignalStopsTheServer()
{
    QProcess cli;
    cli.start(QStringLiteral(QB_CLI_PATH), {QStringLiteral("sql"), QStringLiteral("--aliases"), m_aliases, QStringLiteral("PG"),
                                            QStringLiteral("UPDATE CUENTAS SET N = (SELECT COUNT(*) FROM pg_sleep(60))")});
    QVERIFY(cli.waitForStarted());
    // Signalled once the server runs the statement.
    QElapsedTimer waited;
    waited.start();
    bool running = false;
    while (!running && waited.elapsed() < 30000 && cli.state() == QProcess::Running) {
        QTest::qWait(50);
        running = select(QStringLiteral("PG"), QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'"))
                  == QLatin1String("1");
    }
    QVERIFY2(running, "the statement never reached the server");
    QElapsedTimer stop;
    stop.start();
    ::kill(pid_t(cli.processId()), SIGINT);
    const bool ended = cli.waitForFinished(int(kStopWithinMs) + 500);
    if (!ended) {
        cli.kill();
        cli.waitForFinished();
    }
    QVERIFY2(ended && stop.elapsed() < kStopWithinMs, qPrintable(QStringLiteral("%1 ms").arg(stop.elapsed())));
    QCOMPARE(cli.exitCode(), 128 + SIGINT);
    QVERIFY2(cli.readAllStandardError().contains("se interrumpió y se deshizo"), "the interrupt is reported");
    QCOMPARE(select(QStringLiteral("PG"), QStringLiteral("SELECT N FROM CUENTAS")), QStringLiteral("10"));
}

QTEST_GUILESS_MAIN(TestServerCancel)
#include "tst_server_cancel.moc"
