// quillbrook-cli report on the bundled listing: the PDF's text (pdftotext -layout) holds the
// title, "Pag. n de m" with the real page count on every page, each city's count and sum
// and the grand total as SQL computes them; bad report files and tables exit non-zero with
// a message naming them and leave no PDF.
#include "db/TQuery.h"
#include "reports/ReportFile.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

// The bundled samples directory is found from the test source directory, so the test reads the
// shipped LISTADO.frf and CLIENTES tables rather than copies of its own.
const QString kSamples = QStringLiteral(QB_TEST_SOURCE_DIR "/../samples");

// Holds one command-line run's exit code and its standard error; a run that does not finish comes
// back as exit code -1 with the text "timeout".
struct CliResult {
    int exitCode;
    QString err;
};

// Runs the executable at QB_CLI_PATH with "report" put before the given arguments and waits up to
// two minutes; only standard error is read, because the tests check the exit code and the
// messages.
CliResult runCli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(QB_CLI_PATH), QStringList{"report"} + args);
    if (!p.waitForFinished(120000)) return {-1, "timeout"};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// Formats with two decimals on the absolute value and puts a comma every three digits left of the
// point. For example, 1234567.5 gives "1234567.50"; the point is at 7, so commas go at 4 and then
// 1, giving "1,234,567.50". The sign is added last, so no comma can follow it: -123.4 gives
// "-123.40".
QString amount(double v)   // #,##0.00 in the C locale
{
    QString digits = QString::number(std::fabs(v), 'f', 2);
    for (int pos = int(digits.indexOf('.')) - 3; pos > 0; pos -= 3) digits.insert(pos, ',');
    return (v < 0 ? "-" : "") + digits;
}

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT
private slots:
    void listingPdfText();
    void refusedInputs_data();
    void refusedInputs();
    void barCodeDecodes();
};

void TestReportPdf::listingPdfText()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QFAIL("pdftotext (poppler-utils) is not installed");
    QTemporaryDir dir;
    QVERIFY(QFile::copy(kSamples + "/CLIENTES.DBF", dir.filePath("CLIENTES.DBF")));
    QVERIFY(QFile::copy(kSamples + "/CLIENTES.DBT", dir.filePath("CLIENTES.DBT")));
    const QString pdf = dir.filePath("LISTADO.pdf");
    const CliResult r = runCli({kSamples + "/LISTADO.frf", dir.filePath("CLIENTES.DBF"), "--pdf", pdf});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so splitting on it gives one string per page;
    // SkipEmptyParts drops the empty piece after the last one.
    const QStringList pages = out.split('\f', Qt::SkipEmptyParts);
    const int count = int(pages.size());
    // With at least three pages, "Pag. n de m" is checked on a first, a middle and a last page.
    QVERIFY(count >= 3);
    for (int i = 0; i < count; ++i) {
        QVERIFY2(pages[i].contains("Listado de clientes por ciudad"), qPrintable(QString::number(i + 1)));
        QVERIFY2(pages[i].contains(QString("Pag. %1 de %2").arg(i + 1).arg(count)), qPrintable(pages[i].left(300)));
        QVERIFY(pages[i].contains("Fecha: " + QDate::currentDate().toString("dd/MM/yyyy")));
    }

    TQuery q;
    q.setDatabaseName(dir.path());
    // The same grouping and order the listing uses, so each city's count and sum can be looked for
    // in turn.
    q.SQL().append("SELECT CIUDAD, COUNT(*) AS N, SUM(SALDO) AS S FROM CLIENTES.DBF GROUP BY CIUDAD ORDER BY CIUDAD");
    q.Open();
    double total = 0;
    int cities = 0;
    // The search restarts where the last match ended, so the cities' lines must appear in this
    // order in the text and not merely somewhere in it.
    qsizetype from = 0;
    for (q.First(); !q.Eof(); q.Next(), ++cities) {
        const QString city = q.FieldByName("CIUDAD")->AsString().trimmed();
        const double sum = q.FieldByName("S")->AsFloat();
        total += sum;
        // Count and sum on one line, in the listing's order.
        const QRegularExpression line(QString("Clientes en %1: %2 +Total %3\\n")
                                          .arg(QRegularExpression::escape(city), q.FieldByName("N")->AsString(),
                                               QRegularExpression::escape(amount(sum))));
        const auto m = line.match(out, from);
        QVERIFY2(m.hasMatch(), qPrintable(city + " " + amount(sum)));
        from = m.capturedEnd();
    }
    // More than three groups makes sure the walk over cities really ran.
    QVERIFY(cities > 3);
    // The grand line must be on the last page, with the sample's 300 clients and the sum of the
    // per-city sums in the same format.
    QVERIFY2(QRegularExpression("Clientes: 300 +Total general: " + QRegularExpression::escape(amount(total))).match(pages.last()).hasMatch(),
             qPrintable(pages.last().right(400)));
}

void TestReportPdf::refusedInputs_data()
{
    QTest::addColumn<QByteArray>("reportBytes");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QFile sample(kSamples + "/LISTADO.frf");
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray good = sample.readAll();
    // A short non-XML file must be refused as a binary report. The message names the file
    // INFORME.frf, which is the name refusedInputs always writes.
    QTest::newRow("binary report") << QByteArray("\x13\x00\x01\x02\x03", 5) << "CLIENTES.DBF" << "INFORME.frf: es un informe binario";
    // The sample with its version attribute raised from 1 to 2 must be refused as a newer version.
    QTest::newRow("newer version") << QByteArray(good).replace("version=\"1\"", "version=\"2\"") << "CLIENTES.DBF" << "versión más nueva";
    // A table path that does not exist; it is enough that the message names the table.
    QTest::newRow("missing table") << good << "NOHAY.DBF" << "NOHAY";
    // Renaming the field makes the first record fail, and the message must name the band, the
    // object, the expression and the record.
    QTest::newRow("unknown field") << QByteArray(good).replace("[CODIGO]", "[CODIGOX]") << "CLIENTES.DBF"
                                   << "Banda Datos, objeto memCodigo, expresión \"[CODIGOX]\", registro 1: Nombre desconocido: CODIGOX";
}

void TestReportPdf::refusedInputs()
{
    QFETCH(QByteArray, reportBytes);
    QFETCH(QString, table);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(kSamples + "/CLIENTES.DBF", dir.filePath("CLIENTES.DBF")));
    QVERIFY(QFile::copy(kSamples + "/CLIENTES.DBT", dir.filePath("CLIENTES.DBT")));
    QFile report(dir.filePath("INFORME.frf"));
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write(reportBytes);
    report.close();
    const QString pdf = dir.filePath("SALIDA.pdf");
    const CliResult r = runCli({report.fileName(), dir.filePath(table), "--pdf", pdf});
    // The exit code must be exactly 1, not just non-zero.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Neither a PDF nor a hidden file matching the second pattern may be left behind after a
    // refused run.
    QCOMPARE(QDir(dir.path()).entryList({"*.pdf", ".*.pdf*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestReportPdf::barCodeDecodes()
{
    // A Code 128 symbol of each record's code, drawn as vector bars, read back by zbarimg
    // from the rendered page.
    if (QStandardPaths::findExecutable("zbarimg").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QFAIL("zbarimg (zbar-tools) or pdftoppm (poppler-utils) is not installed");
    QTemporaryDir dir;
    QVERIFY(QFile::copy(kSamples + "/CLIENTES.DBF", dir.filePath("CLIENTES.DBF")));
    QVERIFY(QFile::copy(kSamples + "/CLIENTES.DBT", dir.filePath("CLIENTES.DBT")));
    reports::ReportDesign d = reports::ReportFile::blank();
    reports::ReportBand& data = *d.findBand("Datos");
    data.height = 20;
    // Only records with CODIGO 1 and 2 print, so exactly the two symbols that are compared at the
    // end are on the page.
    data.printIf = "CODIGO <= 2";
    reports::ReportObject bars;
    bars.kind = reports::ObjectKind::BarCode;
    bars.name = "barCodigo";
    bars.rect = QRectF(10, 2, 60, 15);
    bars.text = "'QB-' + STR(CODIGO)";
    data.objects.push_back(bars);
    QString error;
    QVERIFY(reports::ReportFile::write(dir.filePath("BARRAS.frf"), d, error));
    const QString pdf = dir.filePath("BARRAS.pdf");
    const CliResult r = runCli({dir.filePath("BARRAS.frf"), dir.filePath("CLIENTES.DBF"), "--pdf", pdf});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QProcess render;
    // Only page 1 is rendered at 200 dpi; pdftoppm appends the page number to the prefix, which
    // gives the pag-1.png that zbarimg reads.
    render.start("pdftoppm", {"-r", "200", "-f", "1", "-l", "1", "-png", pdf, dir.filePath("pag")});
    QVERIFY(render.waitForFinished(60000));
    QProcess zbar;
    zbar.start("zbarimg", {"--quiet", "--raw", dir.filePath("pag-1.png")});
    QVERIFY(zbar.waitForFinished(60000));
    // zbarimg prints one decoded value per line; sorting removes any dependence on the order it
    // finds the symbols in.
    QStringList codes = QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    codes.sort();
    QCOMPARE(codes, (QStringList{"QB-1", "QB-2"}));
}

QTEST_GUILESS_MAIN(TestReportPdf)
#include "tst_report_pdf.moc"
