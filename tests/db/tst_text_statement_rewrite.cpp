// A statement changing many rows of a text table rewrites the file once, at its end: while it
// runs the file is the one it started with; a statement failing part-way leaves it untouched.
#include "EDBEngineError.h"
#include "SqlTestSupport.h"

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
};

void TestTextStatementRewrite::oneRewritePerStatement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("after");
    QTest::newRow("every row updated") << QStringLiteral("UPDATE T.TXT SET N = N + 1, S = 'fila ' || K") << QString()
                                       << QStringLiteral("20000|200030000|fila 9999");
    QTest::newRow("fails at row 19000") << QStringLiteral("UPDATE T.TXT SET N = CASE WHEN K = 19000 THEN 'x' ELSE N + 1 END")
                                        << QStringLiteral("'x'") << QString();
}

void TestTextStatementRewrite::oneRewritePerStatement()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    QFETCH(QString, after);
    QTemporaryDir dir;
    exec(dir.path(), QStringLiteral("CREATE TABLE T.TXT (K INTEGER, N INTEGER, S CHAR(20))"));
    exec(dir.path(), QStringLiteral("INSERT INTO T.TXT (K, N, S) WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                    "FROM c WHERE n < 20000) SELECT n, n, 'x' FROM c"));
    const QString path = dir.filePath(QStringLiteral("T.TXT"));
    const QByteArray before = readAll(path);
    const ino_t start = inodeOf(path);
    int checks = 0, replacedMeanwhile = 0;
    const QString message = errorOf([&] {
        exec(dir.path(), sql, [&] {
            ++checks;
            if (inodeOf(path) != start) ++replacedMeanwhile;
            return false;
        });
    });
    QVERIFY(checks > 0);
    QCOMPARE(replacedMeanwhile, 0);
    if (!error.isEmpty()) {
        QVERIFY2(message.contains(error), qPrintable(message));
        QCOMPARE(readAll(path), before);
        return;
    }
    QCOMPARE(message, QString());
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*), SUM(N), MAX(S) FROM T.TXT")), after);
}

QTEST_GUILESS_MAIN(TestTextStatementRewrite)
#include "tst_text_statement_rewrite.moc"
