// A statement changing or deleting many rows of a text table rewrites the file once, at its
// end: while it runs the file is the one it started with; a statement failing or cancelled
// part-way leaves it untouched. The driver's record numbers skip lines deleted in memory.
#include "db/EDBEngineError.h"
#include "SqlTestSupport.h"
#include "db/text/TextDriver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace qb;
using namespace qb::test;

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestTextStatementRewrite : public QObject {
    Q_OBJECT
private slots:
    void oneRewritePerStatement_data();
    void oneRewritePerStatement();
    void changesWaitingInMemory();
};

void TestTextStatementRewrite::oneRewritePerStatement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("after");
    // Cancelled at this share of the progress checks a full run makes (0: not cancelled).
    QTest::addColumn<double>("cancelAt");
    QTest::newRow("every row updated") << QStringLiteral("UPDATE T.TXT SET N = N + 1, S = 'fila ' || K") << QString()
                                       << QStringLiteral("20000|200030000|fila 9999") << 0.0;
    QTest::newRow("fails at row 19000") << QStringLiteral("UPDATE T.TXT SET N = CASE WHEN K = 19000 THEN 'x' ELSE N + 1 END")
                                        << QStringLiteral("'x'") << QString() << 0.0;
    QTest::newRow("every other row deleted") << QStringLiteral("DELETE FROM T.TXT WHERE K % 2 = 0") << QString()
                                             << QStringLiteral("10000|100000000|x") << 0.0;
    QTest::newRow("every row deleted") << QStringLiteral("DELETE FROM T.TXT") << QString() << QStringLiteral("0||") << 0.0;
    QTest::newRow("delete cancelled near its end") << QStringLiteral("DELETE FROM T.TXT WHERE K > 10") << QStringLiteral("cancelada")
                                                   << QString() << 0.9;
    QTest::newRow("update cancelled near its end") << QStringLiteral("UPDATE T.TXT SET N = 0") << QStringLiteral("cancelada")
                                                   << QString() << 0.9;
}

void TestTextStatementRewrite::oneRewritePerStatement()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    QFETCH(QString, after);
    QFETCH(double, cancelAt);
    auto makeTable = [](const QString& folder) {
        exec(folder, QStringLiteral("CREATE TABLE T.TXT (K INTEGER, N INTEGER, S CHAR(20))"));
        exec(folder, QStringLiteral("INSERT INTO T.TXT (K, N, S) WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                    "FROM c WHERE n < 20000) SELECT n, n, 'x' FROM c"));
    };
    QTemporaryDir dir;
    makeTable(dir.path());
    int cancelCheck = 0;
    if (cancelAt > 0) {
        // The same statement on a twin table counts the checks of a full run.
        QTemporaryDir twin;
        makeTable(twin.path());
        int fullRun = 0;
        exec(twin.path(), sql, [&] { return ++fullRun, false; });
        cancelCheck = std::max(1, int(fullRun * cancelAt));
    }
    const QString path = dir.filePath(QStringLiteral("T.TXT"));
    const QByteArray before = readAll(path);
    const ino_t start = inodeOf(path);
    int checks = 0, replacedMeanwhile = 0;
    const QString message = errorOf([&] {
        exec(dir.path(), sql, [&] {
            ++checks;
            if (inodeOf(path) != start) ++replacedMeanwhile;
            return checks == cancelCheck;
        });
    });
    QVERIFY(checks > 0);
    QCOMPARE(replacedMeanwhile, 0);
    if (!error.isEmpty()) {
        QVERIFY2(message.contains(error, Qt::CaseInsensitive), qPrintable(message));
        QCOMPARE(readAll(path), before);
        return;
    }
    QCOMPARE(message, QString());
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*), SUM(N), MAX(S) FROM T.TXT")), after);
}

// Lines updated, deleted and appended in bulk mode, in any order: the records read meanwhile
// are those the statement left, the file is unchanged until bulk mode ends, then it holds
// exactly them.
void TestTextStatementRewrite::changesWaitingInMemory()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.TXT"));
    TextDriver d;
    d.create(path, {{QStringLiteral("K"), ftInteger, 9, 0, false, {}}});
    for (int k = 0; k < 8; ++k) d.appendRecord({k});
    const QByteArray before = readAll(path);
    auto keys = [&d] {
        QStringList out;
        for (qint64 i = 0; i < d.physicalCount(); ++i) out << d.value(i, 0).toString();
        return out.join(QLatin1Char(','));
    };

    d.setBulkMode(true);
    d.deleteRecord(5);           // 0,1,2,3,4,6,7
    d.deleteRecord(1);           // 0,2,3,4,6,7
    d.updateRecord(3, {40});     // 0,2,3,40,6,7
    d.deleteRecord(2);           // 0,2,40,6,7
    d.updateRecord(4, {70});     // 0,2,40,6,70
    QCOMPARE(d.appendRecord({8}), qint64(5));
    d.deleteRecord(0);           // 2,40,6,70,8
    d.deleteRecord(3);           // 2,40,6,8
    QCOMPARE(keys(), QStringLiteral("2,40,6,8"));
    QCOMPARE(readAll(path), before);

    d.setBulkMode(false);
    QCOMPARE(keys(), QStringLiteral("2,40,6,8"));
    QCOMPARE(readAll(path), QByteArray("2\r\n40\r\n6\r\n8\r\n"));
    d.close();
    d.open(path, true);
    QCOMPARE(keys(), QStringLiteral("2,40,6,8"));
}

QTEST_GUILESS_MAIN(TestTextStatementRewrite)
#include "tst_text_statement_rewrite.moc"
