// Statements from a mask and a file of values: values placed inside quotes with their
// quotes doubled, outside quotes only as plain tokens (an injection there is that line's
// error and runs nothing), one pass (a value holding "#2" stays as written), each line
// its own statement with the failures listed and the good lines kept.
#include "../db/support/SqlTestSupport.h"
#include "transfer/ParamSqlScript.h"
#include "util/LastSqlError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using namespace qb::transfer;

class TestParamSql : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void runKeepsGoodLines();
};

void TestParamSql::placement_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("statement");   // empty: refused
    QTest::newRow("inside double quotes") << "UPDATE T SET N=\"#2\" WHERE K=#1" << QStringList{"7", "O'Brien"}
                                         << "UPDATE T SET N='O''Brien' WHERE K=7";
    QTest::newRow("injection inside quotes stays text") << "UPDATE T SET N='#2' WHERE K=#1"
                                                       << QStringList{"7", "x'; DROP TABLE T; --"}
                                                       << "UPDATE T SET N='x''; DROP TABLE T; --' WHERE K=7";
    QTest::newRow("injection outside quotes refused") << "UPDATE T SET N='a' WHERE K=#1" << QStringList{"1 OR 1=1"} << "";
    QTest::newRow("comment outside quotes refused") << "DELETE FROM T WHERE K=#1" << QStringList{"1--"} << "";
    QTest::newRow("one pass") << "UPDATE T SET N='#1', M='#2'" << QStringList{"#2", "b"} << "UPDATE T SET N='#2', M='b'";
    QTest::newRow("missing value is empty") << "UPDATE T SET N='#3'" << QStringList{"a"} << "UPDATE T SET N=''";
}

void TestParamSql::placement()
{
    QFETCH(QString, mask);
    QFETCH(QStringList, values);
    QFETCH(QString, statement);
    QString error;
    QCOMPARE(ParamSqlScript::statementFor(mask, values, &error), statement);
    QCOMPARE(error.isEmpty(), !statement.isEmpty());
}

void TestParamSql::runKeepsGoodLines()
{
    QTemporaryDir dir;
    makeTable(dir.path(), QStringLiteral("T.DBF"),
              {{QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftString, 30, 0, false, {}}},
              {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("c")}});
    QFile f(dir.filePath(QStringLiteral("p.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1|O'Brien\r\n2 OR 1=1|todos\r\n3|'; DROP TABLE T; --\r\nx|y\r\n");
    f.close();
    const TextRunResult r = ParamSqlScript::run(dir.path(), QStringLiteral("UPDATE T SET N=\"#2\" WHERE K=#1"), f.fileName(),
                                                QLatin1Char('|'));
    QCOMPARE(r.lines, 4);
    QCOMPARE(r.errors.size(), 2);
    QVERIFY2(r.errors[0].startsWith(QStringLiteral("Line 0002: 2 OR 1=1|todos\r\nEl valor '2 OR 1=1' no puede usarse")), qPrintable(r.errors[0]));
    QVERIFY2(r.errors[1].startsWith(QStringLiteral("Line 0004: x|y\r\nError SQL")), qPrintable(r.errors[1]));
    // The engine's refusal is the shared last error, as the windows' runners leave it.
    QVERIFY2(LastSQLError().startsWith(QStringLiteral("Error con la sentencia [UPDATE T SET N='y' WHERE K=x]\r\nError SQL")),
             qPrintable(LastSQLError()));
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT K, N FROM T ORDER BY K")), QStringLiteral("1|O'Brien;2|b;3|'; DROP TABLE T; --"));
}

QTEST_GUILESS_MAIN(TestParamSql)
#include "tst_param_sql.moc"
