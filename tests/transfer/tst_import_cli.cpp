// quillbrook-cli import end to end: an import and an update by key with their exit codes
// (0 done, 1 nothing changed with the list on stderr, 2 usage), and Ctrl+C in the middle
// of a long import, which exits 130 and leaves the table byte for byte as it was.
#include "../db/support/SqlTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace qb;
using namespace qb::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int runCli(const QStringList& args, QString* err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(QB_CLI_PATH), QStringList{QStringLiteral("import")} + args);
    if (!p.waitForFinished(120000)) return -1;
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestImportCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void interruptChangesNothing();

private:
    QTemporaryDir m_dir;
    QString m_table;
};

void TestImportCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_table = m_dir.filePath(QStringLiteral("CLIENTES.DBF"));
    makeTable(m_dir.path(), QStringLiteral("CLIENTES.DBF"),
              {{QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}}, {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
               {QStringLiteral("ALTA"), ftDate, 0, 0, false, {}}},
              {{1, QStringLiteral("uno"), QDate(2001, 2, 3)}});
}

void TestImportCli::exitCodes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stderrHas");
    QTest::addColumn<QString>("rows");   // table afterwards
    QTest::newRow("import, tab separator") << QByteArray("2\tDos\t31/12/2010\n3\tO'Brien\t\n")
                                           << QStringList{"--separator", "tab", "--data-date-format", "dd/mm/yyyy"} << 0
                                           << QString::fromUtf8("2 líneas procesadas") << "1|uno;2|Dos;3|O'Brien";
    QTest::newRow("bad date: nothing changed") << QByteArray("4|a|01/01/2001\n5|b|32/01/2001\n")
                                               << QStringList{"--data-date-format", "dd/mm/yyyy"} << 1
                                               << QString::fromUtf8("Error línea 0002:") << "1|uno;2|Dos;3|O'Brien";
    QTest::newRow("update by key") << QByteArray("3|Ortiz\n1 OR 1=1|todos\n") << QStringList{"--update", "--columns", "CODIGO,NOMBRE"}
                                   << 1 << "Line 0002: 1 OR 1=1|todos" << "1|uno;2|Dos;3|O'Brien";
    QTest::newRow("update by key, good lines") << QByteArray("3|Ortiz\n9|nadie\n") << QStringList{"--update", "--columns", "CODIGO,NOMBRE"}
                                               << 0 << "[9] no coincide" << "1|uno;2|Dos;3|Ortiz";
    QTest::newRow("unknown field") << QByteArray("1\n") << QStringList{"--columns", "CIUDAD"} << 1
                                   << "El campo [CIUDAD] no esta definido" << "1|uno;2|Dos;3|Ortiz";
    QTest::newRow("usage: quote as separator") << QByteArray("1\n") << QStringList{"--separator", "\""} << 2 << "uso:"
                                               << "1|uno;2|Dos;3|Ortiz";
}

void TestImportCli::exitCodes()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QString, stderrHas);
    QFETCH(QString, rows);
    const QString file = m_dir.filePath(QStringLiteral("datos.txt"));
    writeFile(file, data);
    QString err;
    QCOMPARE(runCli(QStringList{m_table, file} + options, &err), code);
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    QCOMPARE(select(m_dir.path(), QStringLiteral("SELECT CODIGO, NOMBRE FROM CLIENTES ORDER BY CODIGO")), rows);
}

void TestImportCli::interruptChangesNothing()
{
    // Large enough that the run is still going after the wait on any machine (about ten
    // seconds of import on a fast one).
    QByteArray data;
    data.reserve(70 << 20);
    for (int i = 100; i < 3000100; ++i) data += QByteArray::number(i) + "|nombre " + QByteArray::number(i) + "|\n";
    const QString file = m_dir.filePath(QStringLiteral("grande.txt"));
    writeFile(file, data);
    const QByteArray before = bytesOf(m_table);
    QProcess p;
    p.start(QStringLiteral(QB_CLI_PATH), {QStringLiteral("import"), m_table, file});
    QVERIFY(p.waitForStarted());
    QTest::qWait(1500);
    QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData()); // still importing
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 130);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("la tabla no ha cambiado")));
    QCOMPARE(bytesOf(m_table), before);
}

QTEST_MAIN(TestImportCli)
#include "tst_import_cli.moc"
