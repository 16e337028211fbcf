// Tables changed by several processes at once: writers in child processes lose no row, no
// increment and attach no other row's memo; a change, a post and DROP TABLE wait a bounded
// time for a table another process holds and then fail with nothing changed.
#include "db/EDBEngineError.h"
#include "SqlTestSupport.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "db/TableLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace qb;
using namespace qb::test;

namespace {

QByteArray bytesOf(const QString& dir)
{
    QByteArray all;
    const QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
    for (const QString& f : files) {
        QFile file(QDir(dir).filePath(f));
        if (file.open(QIODevice::ReadOnly)) all += f.toUtf8() + ':' + file.readAll() + '\n';
    }
    return all;
}

// T.<ext>: K integer, N number, M memo (text tables: a text field); row K = 0 is the counter.
void makeCounterTable(const QString& dir, const QString& ext)
{
    const bool text = ext == QLatin1String("TXT");
    makeTable(dir, QStringLiteral("T.") + ext,
              {{QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftInteger, 9, 0, false, {}},
               {QStringLiteral("M"), text ? ftString : ftMemo, text ? 200 : 0, 0, false, {}}},
              {{0, 0, QStringLiteral("contador")}});
}

// Runs `body` in a child process; returns its pid. The child ends with 0 when body returned
// true, 1 when it returned false or threw.
pid_t child(const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (const EDBEngineError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    return pid;
}

int exitCode(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A child holding a lock on `path` until killed; returns once the lock is held.
pid_t holder(const QString& path, TableLock::Range range, TableLock::Mode mode)
{
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = child([&] {
        const TableLock lock = TableLock::acquire(path, range, mode, 0);
        const char c = 'x';
        if (::write(ready[1], &c, 1) != 1) return false;
        for (;;) ::pause();
    });
    char c = 0;
    ::close(ready[1]);
    const bool held = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    return held ? pid : -1;
}

} // namespace

class TestTableLock : public QObject {
    Q_OBJECT
private slots:
    void init() { TableLock::setWaitMs(-1); }
    void concurrentWritersLoseNothing_data();
    void concurrentWritersLoseNothing();
    void busyTableRefusesChanges_data();
    void busyTableRefusesChanges();
    void dropTableRefusedWhileOpenElsewhere();
};

void TestTableLock::concurrentWritersLoseNothing_data()
{
    QTest::addColumn<QString>("ext");
    QTest::newRow("dBASE with memo") << QStringLiteral("DBF");
    QTest::newRow("Paradox with memo") << QStringLiteral("DB");
    QTest::newRow("text") << QStringLiteral("TXT");
}

// Four processes each insert rows whose memo names the row and add one to the counter row,
// as SQL statements and as posts of an open table: every row and every increment is there,
// and each memo belongs to its row.
void TestTableLock::concurrentWritersLoseNothing()
{
    QFETCH(QString, ext);
    QTemporaryDir dir;
    makeCounterTable(dir.path(), ext);
    const QString table = QStringLiteral("T.") + ext;
    constexpr int kWriters = 4, kRounds = 25;
    std::vector<pid_t> pids;
    for (int w = 1; w <= kWriters; ++w) {
        pids.push_back(child([&, w] {
            TTable t;
            t.setDatabaseName(dir.path());
            t.setTableName(table);
            t.Open();
            for (int i = 1; i <= kRounds; ++i) {
                const int k = w * 1000 + i;
                exec(dir.path(), QStringLiteral("INSERT INTO %1 (K, N, M) VALUES (%2, 0, 'fila %2 ' || hex(randomblob(40)))")
                                     .arg(table).arg(k));
                exec(dir.path(), QStringLiteral("UPDATE %1 SET N = N + 1 WHERE K = 0").arg(table));
                t.Append();
                t.FieldByName(QStringLiteral("K"))->setAsInteger(-k);
                t.FieldByName(QStringLiteral("M"))->setAsString(QStringLiteral("fila %1").arg(-k));
                t.Post();
            }
            return true;
        }));
    }
    for (pid_t pid : pids) QCOMPARE(exitCode(pid), 0);
    const int rows = kWriters * kRounds;
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*), SUM(K > 0), SUM(K < 0) FROM %1 WHERE K <> 0").arg(table)),
             QStringLiteral("%1|%2|%2").arg(2 * rows).arg(rows));
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT N FROM %1 WHERE K = 0").arg(table)), QString::number(rows));
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE K <> 0 AND M NOT LIKE 'fila ' || K || '%'").arg(table)),
             QStringLiteral("0"));
}

void TestTableLock::busyTableRefusesChanges_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("post");
    for (const char* ext : {"DBF", "DB", "TXT"}) {
        QTest::addRow("%s statement", ext) << QString::fromLatin1(ext) << false;
        QTest::addRow("%s post", ext) << QString::fromLatin1(ext) << true;
    }
}

// While another process changes the table, a statement or a post waits the bounded time,
// then fails with "en uso" and leaves every file as it was; reading still works.
void TestTableLock::busyTableRefusesChanges()
{
    QFETCH(QString, ext);
    QFETCH(bool, post);
    QTemporaryDir dir;
    makeCounterTable(dir.path(), ext);
    const QString path = dir.filePath(QStringLiteral("T.") + ext);
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName(QStringLiteral("T.") + ext);
    t.Open();
    const QByteArray before = bytesOf(dir.path());
    const pid_t pid = holder(path, TableLock::Change, TableLock::Exclusive);
    QVERIFY(pid > 0);
    TableLock::setWaitMs(300);
    QElapsedTimer timer;
    timer.start();
    const QString error = errorOf([&] {
        if (post) {
            t.Edit();
            t.FieldByName(QStringLiteral("N"))->setAsInteger(5);
            t.Post();
        } else {
            exec(dir.path(), QStringLiteral("UPDATE T.%1 SET N = N + 1").arg(ext));
        }
    });
    const qint64 waited = timer.elapsed();
    if (post) t.Cancel();
    ::kill(pid, SIGKILL);
    exitCode(pid);
    QVERIFY2(error.contains(QStringLiteral("La tabla %1 está en uso por otro proceso").arg(path)), qPrintable(error));
    QVERIFY2(waited >= 250 && waited < 5000, qPrintable(QString::number(waited)));
    QCOMPARE(bytesOf(dir.path()), before);
    // Once the other process is gone, the same change goes through.
    QCOMPARE(exec(dir.path(), QStringLiteral("UPDATE T.%1 SET N = N + 1").arg(ext)), 1);
}

// DROP TABLE of a table another process has open is refused; the files stay.
void TestTableLock::dropTableRefusedWhileOpenElsewhere()
{
    QTemporaryDir dir;
    makeCounterTable(dir.path(), QStringLiteral("DBF"));
    const QString path = dir.filePath(QStringLiteral("T.DBF"));
    const pid_t pid = holder(path, TableLock::Use, TableLock::Shared);
    QVERIFY(pid > 0);
    const QString error = errorOf([&] { exec(dir.path(), QStringLiteral("DROP TABLE T.DBF")); });
    ::kill(pid, SIGKILL);
    exitCode(pid);
    QVERIFY2(error.contains(QStringLiteral("en uso por otro proceso")), qPrintable(error));
    QVERIFY(QFile::exists(path) && QFile::exists(dir.filePath(QStringLiteral("T.DBT"))));
    exec(dir.path(), QStringLiteral("DROP TABLE T.DBF"));
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestTableLock)
#include "tst_table_lock.moc"
