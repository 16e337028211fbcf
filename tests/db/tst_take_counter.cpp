// Counters taken by two processes at once: each takes 200 numbers of one name from the
// Consecutivos table of a dBASE folder, an SQLite file and a PostgreSQL server this test
// starts itself; the 400 numbers must all differ and the table must hold the last one.
#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/TableLock.h"
#include "db/TakeCounter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {
// Shell script that the slots call as "start <dir> <port>" and "stop <dir>"; a zero exit code from
// start means the server is up.
const QString kPgScript = QStringLiteral(QB_TEST_SOURCE_DIR "/support/pg-test-server.sh");
// Numbers each of the two processes takes: 400 in all, so the run passes only if the numbers are
// exactly 1 to 400.
constexpr int kEach = 200;
}

// One temporary root holds the dBASE folder, the SQLite file and the alias file for every slot;
// the PostgreSQL data directory sits in the system temp folder, named by this process's pid.
class TstTakeCounter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_pgDir stays empty until initTestCase sets it, and cleanupTestCase relies on that to skip
    // stopping a server that was never started.
    QString m_folder, m_aliasFile, m_pgDir;

    // Runs one statement on a folder path or an alias name without catching anything, so an engine
    // failure reaches the caller; initTestCase wraps its calls in a catch for EDBEngineError.
    void exec(const QString& database, const QString& sql)
    {
        TQuery q;
        q.setDatabaseName(database);
        q.SQL() = {sql};
        q.ExecSQL();
    }
    // Names are trimmed and values read as 64-bit integers so the result compares directly with a
    // QVariantList built from a string and a qint64.
    QList<QVariantList> rows(const QString& database)
    {
        TQuery q;
        q.setDatabaseName(database);
        q.SQL() = {QStringLiteral("SELECT Nombre, Valor FROM Consecutivos")};
        q.Open();
        QList<QVariantList> out;
        for (q.First(); !q.Eof(); q.Next())
            out << QVariantList{q.Fields(0)->AsVariant().toString().trimmed(), q.Fields(1)->AsVariant().toLongLong()};
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString root = m_dir.path();
        m_folder = root + QStringLiteral("/carpeta");
        QVERIFY(QDir().mkpath(m_folder));
        QFile lite(root + QStringLiteral("/lite.sqlite"));
        QVERIFY(lite.open(QIODevice::WriteOnly));
        lite.close();
        // Stops servers left by earlier runs: mid(6) drops the six characters of "qb-pg-" to get
        // the old pid, and a pid with no /proc entry means that run has ended.
        for (const QFileInfo& old : QDir(QDir::tempPath()).entryInfoList({QStringLiteral("qb-pg-*")}, QDir::Dirs))
            if (!QFileInfo::exists(QStringLiteral("/proc/") + old.fileName().mid(6)))
                QProcess::execute(kPgScript, {QStringLiteral("stop"), old.filePath()});
        m_pgDir = QDir::tempPath() + QStringLiteral("/qb-pg-%1").arg(QCoreApplication::applicationPid());
        // bounded(20000) gives 0 to 19999, so the port is in 20000 to 39999.
        const int port = 20000 + int(QRandomGenerator::global()->bounded(20000));
        QProcess pg;
        pg.start(kPgScript, {QStringLiteral("start"), m_pgDir, QString::number(port)});
        // Waits up to two minutes; on failure the script's stderr becomes the message.
        QVERIFY2(pg.waitForFinished(120000) && pg.exitCode() == 0, qPrintable(pg.readAllStandardError()));
        m_aliasFile = root + QStringLiteral("/aliases.ini");
        QFile f(m_aliasFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1/lite.sqlite\r\n\r\n"
                               "[PG]\r\nType=POSTGRESQL\r\nHost=%2\r\nPort=%3\r\nDatabase=qbtest\r\nUser=postgres\r\n")
                    .arg(root, m_pgDir).arg(port).toUtf8());
        f.close();
        // Alias names LITE and PG resolve through this file from here on; the empty prompt means
        // no password is asked for.
        Session().setAliasFile(m_aliasFile);
        Session().setPasswordPrompt({});
        try {
            // The dBASE table has no primary key, while the SQLite and PostgreSQL tables key on
            // Nombre.
            exec(m_folder, QStringLiteral("CREATE TABLE \"Consecutivos.DBF\" (Nombre VARCHAR(30), Valor INTEGER)"));
            for (const QString alias : {QStringLiteral("LITE"), QStringLiteral("PG")})
                exec(alias, QStringLiteral("CREATE TABLE Consecutivos (Nombre VARCHAR(30) NOT NULL PRIMARY KEY, Valor INTEGER)"));
        } catch (const EDBEngineError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/Consecutivos.DBF")));
    }
    void cleanupTestCase()
    {
        if (!m_pgDir.isEmpty()) QProcess::execute(kPgScript, {QStringLiteral("stop"), m_pgDir});
    }

    void twoProcesses_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("dBASE folder") << QStringLiteral("carpeta");
        QTest::newRow("SQLite") << QStringLiteral("LITE");
        QTest::newRow("PostgreSQL") << QStringLiteral("PG");
    }
    void twoProcesses()
    {
        QFETCH(QString, database);
        // The row name "carpeta" stands for the folder; the engine is given its full path.
        if (database == QLatin1String("carpeta")) database = m_folder;
        // The row does not exist yet: both processes may try to insert it first.
        QProcess a, b;
        // The two spellings differ in case and surrounding spaces; the single expected row
        // "FACTURA" in the last check requires both to count as one name.
        a.start(QStringLiteral(QB_COUNTER_TAKER), {m_aliasFile, database, QStringLiteral(" factura "), QString::number(kEach)});
        b.start(QStringLiteral(QB_COUNTER_TAKER), {m_aliasFile, database, QStringLiteral("Factura"), QString::number(kEach)});
        QVERIFY(a.waitForFinished(180000) && b.waitForFinished(180000));
        QVERIFY2(a.exitCode() == 0 && b.exitCode() == 0, qPrintable(a.readAllStandardError() + b.readAllStandardError()));
        QSet<qint64> numbers;
        for (QProcess* p : {&a, &b}) {
            // Each taker prints one number per line, so line count and value set are checked
            // separately.
            const QList<QByteArray> lines = p->readAllStandardOutput().trimmed().split('\n');
            QCOMPARE(lines.size(), kEach);
            for (const QByteArray& line : lines) numbers.insert(line.toLongLong());
        }
        // With 400 distinct values, a minimum of 1 and a maximum of 400 prove there is no gap and
        // no duplicate.
        QCOMPARE(numbers.size(), 2 * kEach);
        QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 1);
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 2 * kEach);
        QCOMPARE(rows(database), (QList<QVariantList>{{QStringLiteral("FACTURA"), qint64(2 * kEach)}}));
    }

    // A grid showing the table (its Use lock held) does not stop a number being taken.
    void openTableDoesNotBlock()
    {
        TTable shown;
        shown.setDatabaseName(m_folder);
        shown.setTableName(QStringLiteral("Consecutivos.DBF"));
        shown.Open();
        // A bounded wait makes a blocked take fail with an error instead of hanging the run.
        TableLock::setWaitMs(500);
        const qint64 before = TakeCounter(m_folder, QStringLiteral("recibo"));
        // A second take under a different case of the same name must return the next number.
        QCOMPARE(TakeCounter(m_folder, QStringLiteral("RECIBO")), before + 1);
        TableLock::setWaitMs(-1);
    }

    void missingTable()
    {
        QTemporaryDir empty;
        try {
            // The empty folder has no Consecutivos table, so the take must throw and name the
            // folder.
            TakeCounter(empty.path(), QStringLiteral("x"));
            QFAIL("no failure");
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.message().contains(empty.path()), qPrintable(e.message()));
        }
        // Slots run in declaration order and this one is last, so dropping the PostgreSQL table
        // cannot disturb the earlier slots.
        exec(QStringLiteral("PG"), QStringLiteral("DROP TABLE Consecutivos"));
        try {
            TakeCounter(QStringLiteral("PG"), QStringLiteral("x"));
            QFAIL("no failure");
        } catch (const EDBEngineError& e) {
            // The error for an alias names it in brackets.
            QVERIFY2(e.message().contains(QLatin1String("[PG]")), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TstTakeCounter)
#include "tst_take_counter.moc"
