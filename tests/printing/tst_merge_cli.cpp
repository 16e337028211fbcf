// "quillbrook-cli merge": one record's merged document in the template's format, or every
// record's letter in one PDF (here through the stand-in soffice), and its errors.
#include "ListingTable.h"
#include "PdfProbe.h"
#include "printing/OfficePackage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// code stays -1 when the process did not exit normally. err holds everything the command wrote to
// stderr.
struct Run {
    int code = -1;
    QString err;
};

// A non-empty path replaces PATH in a copy of the system environment, and otherwise the child
// inherits this process's PATH. Each run waits up to 120 seconds.
Run cli(const QStringList& args, const QString& path = {})
{
    QProcess p;
    if (!path.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", path);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(QB_CLI_PATH), QStringList{"merge"} + args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMergeCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneRecord();
    void everyRecordToPdf();
    void errors_data();
    void errors();

private:
    QTemporaryDir m_dir;
    QString m_table, m_rtf;
};

void TestMergeCli::initTestCase()
{
    // The table has three records: Peña, Quito; Ñandú, Lima; Françoise, Cusco.
    listingTableOf(m_dir.path(), {{"Peña", "Quito", ""}, {"Ñandú", "Lima", ""}, {"Françoise", "Cusco", ""}}).reset();
    m_table = m_dir.filePath("LISTA.DBF");
    m_rtf = m_dir.filePath("carta.rtf");
    QFile f(m_rtf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The template has no \ansicpg and writes its second placeholder in lower case, and the test
    // expects that placeholder to be merged too.
    f.write("{\\rtf1\\ansi <<NOMBRE>> de <<ciudad>>}");
}

void TestMergeCli::oneRecord()
{
    const QString out = m_dir.filePath("uno.rtf");
    // With --record 2 the output is Ñandú de Lima, with its non-ASCII letters written as RTF hex
    // escapes.
    Run r = cli({m_rtf, m_table, "--out", out, "--record", "2"});
    QCOMPARE(r.code, 0);
    QCOMPARE(readFile(out), QByteArray("{\\rtf1\\ansi \\'d1and\\'fa de Lima}"));
    // With --record omitted, the first record, Peña de Quito, is merged.
    r = cli({m_rtf, m_table, "--out", out});   // the first by default
    QCOMPARE(r.code, 0);
    QCOMPARE(readFile(out), QByteArray("{\\rtf1\\ansi Pe\\'f1a de Quito}"));

    const QString docx = m_dir.filePath("uno.docx");
    // A .docx template gives a .docx output, and record 3 must appear in word/document.xml.
    r = cli({QStringLiteral(QB_TEST_SOURCE_DIR "/printing/letters/carta.docx"), m_table, "--out", docx, "--record", "3"});
    QCOMPARE(r.code, 0);
    QVERIFY(OfficePackage(docx).part("word/document.xml").contains("Françoise"));
}

void TestMergeCli::everyRecordToPdf()
{
    const QString pdf = m_dir.filePath("todas.pdf");
    // The scripts folder goes first on PATH for this run only. A .pdf output merges every record.
    const Run r = cli({m_rtf, m_table, "--out", pdf},
                      QStringLiteral(QB_TEST_SOURCE_DIR "/support/fake-office:") + qEnvironmentVariable("PATH"));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(pdfPageCount(pdf), 3);
    QStringList order;
    for (const PdfWord& w : pdfWords(pdf)) order << w.text;
    // Each page's only word is the name of the merged letter converted onto it, so this order
    // proves that the PDF follows the record order.
    QCOMPARE(order, (QStringList{"RptOutput-000001", "RptOutput-000002", "RptOutput-000003"}));
}

void TestMergeCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("emptyPath");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString out = m_dir.filePath("x.rtf");
    // A missing --out is a usage error with exit code 2. The other rows exit with 1. The last row
    // runs with PATH set to an empty folder, so soffice cannot be found.
    QTest::newRow("no --out") << QStringList{m_rtf, m_table} << false << 2 << "uso: quillbrook-cli merge";
    QTest::newRow("missing template") << QStringList{m_dir.filePath("no.rtf"), m_table, "--out", out} << false << 1
                                      << "No existe el formato";
    QTest::newRow("record beyond the table") << QStringList{m_rtf, m_table, "--out", out, "--record", "4"} << false
                                             << 1 << "no tiene el registro 4";
    QTest::newRow("PDF without LibreOffice") << QStringList{m_rtf, m_table, "--out", m_dir.filePath("x.pdf")} << true
                                             << 1 << "No es posible ejecutar LibreOffice ...";
}

void TestMergeCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(bool, emptyPath);
    QFETCH(int, code);
    QFETCH(QString, message);
    // empty is created for every row but used only when emptyPath is true.
    QTemporaryDir empty;
    const Run r = cli(args, emptyPath ? empty.path() : QString());
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// QTEST_GUILESS_MAIN builds a non-GUI application object, and the test only drives the
// command-line program as a child process.
QTEST_GUILESS_MAIN(TestMergeCli)
#include "tst_merge_cli.moc"
