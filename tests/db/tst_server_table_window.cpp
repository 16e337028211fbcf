// Server tables read in windows: opening asks COUNT(*) and no keys, rows come by keyset
// windows in the order the table follows (secondary orders with ties and nulls, both
// directions, jumps), filters go to the server as a WHERE with bound values, records are
// still written by primary key, and a lost connection is an error, not empty cells. On an
// SQLite file, an embedded Firebird database and a PostgreSQL server this test starts
// itself (tests/support/pg-test-server.sh).
#include "SqlTestSupport.h"
#include "db/DataSetModel.h"
#include "db/TDataSource.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/server/ServerTableDriver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

#define ENGINE_TRY try {
#define ENGINE_CATCH } catch (const EDBEngineError& e) { QFAIL(qPrintable(e.message())); }

const QString kPgScript = QStringLiteral(QB_TEST_SOURCE_DIR "/support/pg-test-server.sh");
constexpr int kRows = 3000;

const ServerTableDriver::ReadStats& statsOf(TTable& t)
{
    auto* d = dynamic_cast<ServerTableDriver*>(t.Driver());
    if (!d) throw EDBEngineError(QStringLiteral("not a server table"));
    return d->readStats();
}

// The IDs the server gives for a statement, in its order.
QStringList idsOf(const QString& alias, const QString& sql)
{
    const QString text = select(alias, sql);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(';'));
}

QStringList walk(TTable& t, bool backward)
{
    QStringList ids;
    if (backward) {
        for (t.Last(); !t.Bof(); t.Prior()) ids.prepend(t.FieldByName(QStringLiteral("ID"))->AsString());
    } else {
        for (t.First(); !t.Eof(); t.Next()) ids << t.FieldByName(QStringLiteral("ID"))->AsString();
    }
    return ids;
}

} // namespace

class TestServerTableWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void opensWithoutKeys();
    void ordersWalkedBothWays_data();
    void ordersWalkedBothWays();
    void filterSentAsWhere_data();
    void filterSentAsWhere();
    void writesFollowTheView_data();
    void writesFollowTheView();
    void lostConnection();

private:
    QTemporaryDir m_dir;
    QString m_pgDir;
    int m_pgPort = 0;
};

void TestServerTableWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString root = m_dir.path();
    QFile lite(root + QStringLiteral("/lite.sqlite"));
    QVERIFY(lite.open(QIODevice::WriteOnly));
    lite.close();
    QFile create(root + QStringLiteral("/create.sql"));
    QVERIFY(create.open(QIODevice::WriteOnly));
    create.write(QStringLiteral("CREATE DATABASE '%1/fb.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n").arg(root).toUtf8());
    create.close();
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-i"), create.fileName()});
    QVERIFY2(isql.waitForFinished(60000) && isql.exitCode() == 0, qPrintable(isql.readAllStandardError()));
    for (const QFileInfo& old : QDir(QDir::tempPath()).entryInfoList({QStringLiteral("qb-pg-*")}, QDir::Dirs))
        if (!QFileInfo::exists(QStringLiteral("/proc/") + old.fileName().mid(6)))
            QProcess::execute(kPgScript, {QStringLiteral("stop"), old.filePath()});
    m_pgDir = QDir::tempPath() + QStringLiteral("/qb-pg-%1").arg(QCoreApplication::applicationPid());
    m_pgPort = 20000 + int(QRandomGenerator::global()->bounded(20000));
    QProcess pg;
    pg.start(kPgScript, {QStringLiteral("start"), m_pgDir, QString::number(m_pgPort)});
    QVERIFY2(pg.waitForFinished(120000) && pg.exitCode() == 0, qPrintable(pg.readAllStandardError()));

    const QString aliasFile = root + QStringLiteral("/aliases.ini");
    QFile f(aliasFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1/lite.sqlite\r\n\r\n"
                           "[FB]\r\nType=FIREBIRD\r\nPath=%1/fb.fdb\r\nUser=SYSDBA\r\n\r\n"
                           "[PG]\r\nType=POSTGRESQL\r\nHost=%2\r\nPort=%3\r\nDatabase=qbtest\r\nUser=postgres\r\n")
                .arg(root, m_pgDir).arg(m_pgPort).toUtf8());
    f.close();
    Session().setAliasFile(aliasFile);
    Session().setPasswordPrompt({});
    // BIG: IDs 3, 6, 9 ... (gaps), GRUPO 0-3 with many ties and a null every tenth row,
    // NOMBRE in both cases, ALTA a date.
    for (const QString& alias : {QStringLiteral("LITE"), QStringLiteral("FB"), QStringLiteral("PG")}) try {
        exec(alias, QStringLiteral("CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, GRUPO INTEGER, NOMBRE VARCHAR(20), ALTA DATE)"));
        exec(alias, QStringLiteral("CREATE INDEX POR_GRUPO ON BIG (GRUPO)"));
        TTable t;
        t.setDatabaseName(alias);
        t.setTableName(QStringLiteral("BIG"));
        t.Open();
        TableDriver* d = t.Driver();
        QVERIFY(d->beginTransaction());
        for (int n = 1; n <= kRows; ++n)
            d->appendRecord({n * 3, n % 10 == 0 ? QVariant() : QVariant(n % 4),
                             QString(n % 2 == 0 ? QStringLiteral("N") : QStringLiteral("n")) + QString::number(n % 7),
                             QDate(2020, 1, 1).addDays(n % 365)});
        d->commitTransaction();
        t.Close();
        QCOMPARE(select(alias, QStringLiteral("SELECT COUNT(*) FROM BIG")), QString::number(kRows));
    } catch (const EDBEngineError& e) {
        QFAIL(qPrintable(alias + QStringLiteral(": ") + e.message()));
    }
}

void TestServerTableWindow::cleanupTestCase()
{
    if (!m_pgDir.isEmpty()) QProcess::execute(kPgScript, {QStringLiteral("stop"), m_pgDir});
}

// Opening counts; the first screen is one window; the last row and a row in the middle are
// one statement each, none of them reads every key.
void TestServerTableWindow::opensWithoutKeys()
{
    ENGINE_TRY
    TTable t;
    t.setDatabaseName(QStringLiteral("PG"));
    t.setTableName(QStringLiteral("big"));
    t.Open();
    QCOMPARE(t.RecordCount(), kRows);
    QCOMPARE(statsOf(t).statements, 1);
    QCOMPARE(statsOf(t).rows, 0);
    QVERIFY(statsOf(t).recent.last().startsWith(QStringLiteral("SELECT COUNT(*)")));

    TDataSource source;
    source.setDataSet(&t);
    DataSetModel model(&source);
    QCOMPARE(model.rowCount(), kRows);
    for (int r = 0; r < 30; ++r) QCOMPARE(model.data(model.index(r, 0)).toInt(), (r + 1) * 3);
    QCOMPARE(statsOf(t).statements, 2);
    QVERIFY(statsOf(t).rows <= ServerTableDriver::kPageRows);

    t.Last();
    QCOMPARE(t.FieldByName(QStringLiteral("ID"))->AsInteger(), kRows * 3);
    t.setRecNo(1501);
    QCOMPARE(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 1501 * 3);
    QCOMPARE(t.RecNo(), 1501);
    QCOMPARE(statsOf(t).statements, 4);
    QVERIFY2(statsOf(t).rows <= 3 * ServerTableDriver::kPageRows, qPrintable(QString::number(statsOf(t).rows)));
    for (const QString& sql : statsOf(t).recent)
        QVERIFY2(sql.startsWith(QStringLiteral("SELECT COUNT(*)")) || sql.contains(QStringLiteral(" LIMIT ")), qPrintable(sql));
    ENGINE_CATCH
}

void TestServerTableWindow::ordersWalkedBothWays_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("orderBy");
    for (const char* alias : {"LITE", "FB", "PG"}) {
        QTest::addRow("%s key", alias) << alias << QString() << QStringLiteral("ID");
        QTest::addRow("%s grupo", alias) << alias << QStringLiteral("POR_GRUPO") << QStringLiteral("GRUPO, ID");
        QTest::addRow("%s grupo descending", alias) << alias << QStringLiteral("-") << QStringLiteral("GRUPO DESC, ID");
    }
}

// The rows in the server's own order (its place of nulls, the key breaking ties), read
// forward from the first, backward from the last, and by jumps into windows not read yet.
void TestServerTableWindow::ordersWalkedBothWays()
{
    ENGINE_TRY
    QFETCH(QString, alias);
    QFETCH(QString, index);
    QFETCH(QString, orderBy);
    const QStringList expected = idsOf(alias, QStringLiteral("SELECT ID FROM BIG ORDER BY ") + orderBy);
    QCOMPARE(expected.size(), kRows);
    TTable t;
    t.setDatabaseName(alias);
    t.setTableName(QStringLiteral("BIG"));
    if (index == QLatin1String("-")) {
        // A descending order (the catalogue does not tell an index's direction): the driver's own view.
        t.Open();
        const IndexDef desc{QStringLiteral("GRUPO_DESC"), {QStringLiteral("GRUPO")}, true};
        TableDriver* d = t.Driver();
        for (bool backward : {false, true}) {
            QVERIFY(d->setView(&desc, nullptr, nullptr));
            QStringList ids;
            for (qint64 r = 0; r < d->viewCount(); ++r) {
                const qint64 p = d->viewRecord(backward ? d->viewCount() - 1 - r : r);
                QVERIFY(p >= 0);
                ids << d->value(p, 0).toString();
            }
            if (backward) std::reverse(ids.begin(), ids.end());
            QCOMPARE(ids, expected);
        }
        return;
    }
    t.setIndexName(index);
    t.Open();
    QCOMPARE(walk(t, false), expected);
    t.Close();
    t.Open();
    QCOMPARE(walk(t, true), expected);
    t.Close();
    t.Open();
    for (int recNo : {2000, 700, 2999, 1, 1300, 1299}) {
        t.setRecNo(recNo);
        QCOMPARE(t.FieldByName(QStringLiteral("ID"))->AsString(), expected[recNo - 1]);
    }
    // A record's number found again from its key alone (the windows read again).
    QVERIFY(t.Locate(QStringLiteral("ID"), expected[1776].toInt(), {}));
    t.Refresh();
    QCOMPARE(t.RecNo(), 1777);
    QCOMPARE(t.FieldByName(QStringLiteral("ID"))->AsString(), expected[1776]);
    ENGINE_CATCH
}

void TestServerTableWindow::filterSentAsWhere_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QString>("where");      // the same rows asked in SQL
    QTest::addColumn<bool>("whole");         // every condition goes to the server
    for (const char* alias : {"LITE", "FB", "PG"}) {
        QTest::addRow("%s number", alias) << alias << QStringLiteral("GRUPO = 2") << false << QStringLiteral("GRUPO = 2") << true;
        // A null makes a comparison false, and NOT turns it true.
        QTest::addRow("%s not", alias) << alias << QStringLiteral("NOT GRUPO >= 2") << false
                                       << QStringLiteral("GRUPO IS NULL OR GRUPO < 2") << true;
        QTest::addRow("%s prefix any case", alias) << alias << QStringLiteral("NOMBRE = 'n3*' AND ID > 4000") << true
                                                   << QStringLiteral("NOMBRE IN ('n3', 'N3') AND ID > 4000") << true;
        QTest::addRow("%s exact case", alias) << alias << QStringLiteral("[NOMBRE] = 'N3' OR GRUPO IS NULL") << false
                                              << QStringLiteral("NOMBRE = 'N3' OR GRUPO IS NULL") << true;
        // A non-ASCII constant compared without case stays with the engine; the rest goes.
        QTest::addRow("%s part", alias) << alias << QStringLiteral("GRUPO = 1 AND NOMBRE <> 'ñ*'") << true
                                        << QStringLiteral("GRUPO = 1") << false;
    }
    QTest::addRow("PG text order") << "PG" << QStringLiteral("NOMBRE < 'a'") << false << QStringLiteral("NOMBRE LIKE 'N%'") << true;
    QTest::addRow("PG date") << "PG" << QStringLiteral("ALTA <= '2020-01-10' AND GRUPO IS NOT NULL") << false
                             << QStringLiteral("ALTA <= '2020-01-10' AND GRUPO IS NOT NULL") << true;
}

void TestServerTableWindow::filterSentAsWhere()
{
    ENGINE_TRY
    QFETCH(QString, alias);
    QFETCH(QString, filter);
    QFETCH(bool, caseInsensitive);
    QFETCH(QString, where);
    QFETCH(bool, whole);
    const QStringList expected = idsOf(alias, QStringLiteral("SELECT ID FROM BIG WHERE %1 ORDER BY ID").arg(where));
    QVERIFY(!expected.isEmpty() && expected.size() < kRows);
    const QString pushed = QStringLiteral("SELECT COUNT(*) FROM BIG WHERE GRUPO = 1");
    TTable t;
    t.setDatabaseName(alias);
    t.setTableName(QStringLiteral("BIG"));
    t.setFilter(filter);
    t.setFilterOptions(caseInsensitive ? TFilterOptions(foCaseInsensitive) : TFilterOptions());
    t.setFiltered(true);
    t.Open();
    QCOMPARE(t.RecordCount(), expected.size());
    const QString countStatement = statsOf(t).recent.first();
    QVERIFY2(countStatement.contains(QStringLiteral(" WHERE ")) && countStatement.contains(QLatin1Char('?')), qPrintable(countStatement));
    QCOMPARE(walk(t, false), expected);
    // Only the rows that pass are read, or with a part left to the engine those the server's part lets through.
    const qint64 serverRows = whole ? expected.size() : select(alias, pushed).toLongLong();
    QVERIFY2(statsOf(t).rows <= serverRows, qPrintable(QStringLiteral("%1 rows read").arg(statsOf(t).rows)));
    ENGINE_CATCH
}

void TestServerTableWindow::writesFollowTheView_data()
{
    QTest::addColumn<QString>("alias");
    for (const char* alias : {"LITE", "FB", "PG"}) QTest::newRow(alias) << alias;
}

// Edits and appends by primary key: the cursor follows its record to its new row in a
// secondary order, a record leaving the filter leaves the view, bookmarks stay valid.
void TestServerTableWindow::writesFollowTheView()
{
    ENGINE_TRY
    QFETCH(QString, alias);
    TTable t;
    t.setDatabaseName(alias);
    t.setTableName(QStringLiteral("BIG"));
    t.setIndexName(QStringLiteral("POR_GRUPO"));
    t.setFilter(QStringLiteral("GRUPO >= 1"));
    t.setFiltered(true);
    t.Open();
    const int before = t.RecordCount();
    QVERIFY(t.Locate(QStringLiteral("ID"), 3 * 2001, {})); // GRUPO 1
    const TBookmark mark = t.GetBookmark();
    t.Edit();
    t.FieldByName(QStringLiteral("GRUPO"))->setAsInteger(3);
    t.Post();
    auto rowOf = [&](int id) {
        return idsOf(alias, QStringLiteral("SELECT ID FROM BIG WHERE GRUPO >= 1 ORDER BY GRUPO, ID")).indexOf(QString::number(id)) + 1;
    };
    QCOMPARE(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 3 * 2001);
    QCOMPARE(t.RecNo(), rowOf(3 * 2001));
    t.First();
    t.GotoBookmark(mark);
    QCOMPARE(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 3 * 2001);
    t.Append();
    t.FieldByName(QStringLiteral("ID"))->setAsInteger(1);
    t.FieldByName(QStringLiteral("GRUPO"))->setAsInteger(2);
    t.Post();
    QCOMPARE(t.RecordCount(), before + 1);
    QCOMPARE(t.RecNo(), rowOf(1));
    // Out of the filter: the record leaves the view.
    t.Edit();
    t.FieldByName(QStringLiteral("GRUPO"))->setAsInteger(0);
    t.Post();
    QCOMPARE(t.RecordCount(), before);
    QVERIFY(!t.Locate(QStringLiteral("ID"), 1, {}));
    t.Close();
    QCOMPARE(select(alias, QStringLiteral("SELECT GRUPO FROM BIG WHERE ID IN (1, 6003) ORDER BY ID")), QStringLiteral("0;3"));
    exec(alias, QStringLiteral("DELETE FROM BIG WHERE ID = 1"));
    exec(alias, QStringLiteral("UPDATE BIG SET GRUPO = 1 WHERE ID = 6003"));
    ENGINE_CATCH
}

// The server's connection ends while the table is browsed: reading a row not read yet is an
// error naming the table, never an empty row, and the grid reports it.
void TestServerTableWindow::lostConnection()
{
    ENGINE_TRY
    TTable t;
    t.setDatabaseName(QStringLiteral("PG"));
    t.setTableName(QStringLiteral("BIG"));
    t.Open();
    TDataSource source;
    source.setDataSet(&t);
    DataSetModel model(&source);
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 3);
    select(QStringLiteral("PG"), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                                                "AND datname = 'qbtest'"));
    QSignalSpy failed(&model, &DataSetModel::readFailed);
    QVERIFY(!model.data(model.index(2000, 0)).isValid());
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.at(0).at(0).toString().startsWith(QStringLiteral("No se pudieron leer las filas de la tabla big")),
             qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(!model.data(model.index(2001, 0)).isValid());
    QCOMPARE(failed.count(), 1); // once, not for every cell
    t.setRecNo(2500);
    QVERIFY(errorOf([&] { t.FieldByName(QStringLiteral("ID"))->AsString(); }).startsWith(QStringLiteral("No se pudieron leer")));
    ENGINE_CATCH
}

QTEST_GUILESS_MAIN(TestServerTableWindow)
#include "tst_server_table_window.moc"
