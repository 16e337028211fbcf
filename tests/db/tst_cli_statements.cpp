// quillbrook-cli sql: how a statement reaches the engine — "--" ending the options, a
// statement starting with a comment, statements read from a file or standard input, rows
// or a count chosen by the statement's kind, computed columns printed without narrowing,
// and option values that are not numbers refused.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "SqlTestSupport.h"

using namespace qb;
using namespace qb::test;

// Every row runs against one folder built once in initTestCase, which holds a table and a file
// containing a statement.
class TestCliStatements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statements_data();
    void statements();

private:
    // Lives as long as the test object, so the table and the statement file stay in place for
    // every row and are removed at the end.
    QTemporaryDir m_dir;
};

void TestCliStatements::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Record 1 has a null SALDO, which the statement file's COALESCE turns into 0. Record 2 holds
    // -355.47.
    makeTable(m_dir.path(), QStringLiteral("CUENTAS.DBF"),
              {{QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}}, {QStringLiteral("SALDO"), ftBCD, 14, 2, false, {}}},
              {{1, QVariant()}, {2, -355.47}});
    QFile file(m_dir.filePath(QStringLiteral("consulta.sql")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The statement begins with a line comment, so reading a statement from a file must also
    // accept a leading comment.
    file.write("-- saldo de cada cuenta\nSELECT CODIGO, COALESCE(SALDO, 0) AS S FROM CUENTAS.DBF ORDER BY CODIGO\n");
}

void TestCliStatements::statements_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output"); // expected standard output, or a part of standard error
    const QString dir = m_dir.path();
    // "--" ends the options, so the next argument is taken as the statement even though it begins
    // with "--".
    QTest::newRow("comment first, after --") << QStringList{"sql", "--csv", dir, "--", "-- c\nSELECT 1 AS N"} << QByteArray()
                                             << 0 << QByteArray("N\r\n1\r\n");
    // Without "--", the argument starting "-- c" must still be taken as the statement, and the
    // option that follows it must still apply.
    QTest::newRow("comment first, no --") << QStringList{"sql", dir, "-- c\nSELECT 2 AS N", "--csv"} << QByteArray()
                                          << 0 << QByteArray("N\r\n2\r\n");
    QTest::newRow("block comment select") << QStringList{"sql", dir, "/* x */ SELECT COUNT(*) AS N FROM CUENTAS.DBF", "--csv"}
                                          << QByteArray() << 0 << QByteArray("N\r\n2\r\n");
    // VALUES gives no column names, so the single column is printed as column1.
    QTest::newRow("values") << QStringList{"sql", dir, "VALUES (1),(2)", "--csv"} << QByteArray() << 0
                            << QByteArray("column1\r\n1\r\n2\r\n");
    // The COALESCE over a BCD field must print as "0" and "-355.47", neither padded to the field's
    // two decimals nor cut short.
    QTest::newRow("file, computed column") << QStringList{"sql", dir, "--file", m_dir.filePath("consulta.sql"), "--csv"}
                                           << QByteArray() << 0 << QByteArray("CODIGO,S\r\n1,0\r\n2,-355.47\r\n");
    // "-" reads the statement from standard input. The union mixes an integer, text and a decimal
    // in one column, and each value is printed as given.
    QTest::newRow("standard input") << QStringList{"sql", dir, "-", "--csv"}
                                    << QByteArray("SELECT 1 AS V UNION ALL SELECT 'texto' UNION ALL SELECT 2.75") << 0
                                    << QByteArray("V\r\n1\r\ntexto\r\n2.75\r\n");
    QTest::newRow("standard input by --file -") << QStringList{"sql", dir, "--file", "-", "--csv"}
                                                << QByteArray("SELECT 3 AS N") << 0 << QByteArray("N\r\n3\r\n");
    // A refused option value exits with 2, and the message names both the option and the rejected
    // text. A statement file that cannot be read exits with 1.
    QTest::newRow("limit not a number") << QStringList{"sql", dir, "SELECT 1", "--limit", "abc"} << QByteArray() << 2
                                        << QByteArray("--limit necesita un número entero no negativo, no 'abc'");
    QTest::newRow("codepage not a number") << QStringList{"cat", m_dir.filePath("CUENTAS.DBF"), "--codepage", "x"} << QByteArray()
                                           << 2 << QByteArray("--codepage necesita un número");
    QTest::newRow("missing file") << QStringList{"sql", dir, "--file", m_dir.filePath("no-existe.sql")} << QByteArray() << 1
                                  << QByteArray("no se pudo leer la sentencia");
    // A WITH that ends in DELETE prints a count of affected records instead of rows. WHERE 0
    // matches no record, so the count is 0.
    QTest::newRow("with delete is no query") << QStringList{"sql", dir, "WITH x AS (SELECT 1) DELETE FROM CUENTAS.DBF WHERE 0"}
                                             << QByteArray() << 0 << QByteArray("0 registros afectados\n");
}

void TestCliStatements::statements()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QProcess p;
    p.start(QStringLiteral(QB_CLI_PATH), args);
    QVERIFY(p.waitForStarted());
    // The input is written once the process has started, and the write channel is then closed so
    // that a run reading standard input sees its end. Rows with empty input close it at once.
    p.write(input);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(30000));
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitCode(), exitCode);
    // On success the whole of standard output must match exactly. On failure only a part of
    // standard error is required, and it is printed if missing.
    if (exitCode == 0) QCOMPARE(out, output);
    else QVERIFY2(err.contains(output), err.constData());
}

QTEST_GUILESS_MAIN(TestCliStatements)
#include "tst_cli_statements.moc"
