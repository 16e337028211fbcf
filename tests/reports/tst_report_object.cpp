// The report object: a failed load keeps the loaded report and its name, a user function
// evaluates its argument texts in the running record's context, a failing printer makes
// the print answer false with the printer's message and nothing printed, and the
// producer form of a run raises the run's error; a print of thousands of pages that shows
// the page count keeps few pages in memory and prints the right count on its first and last.
#include "db/TQuery.h"
#include "printing/PageRecorder.h"
#include "printing/PrintError.h"
#include "printing/PrinterSink.h"
#include "reports/Report.h"
#include "reports/ReportFile.h"
#include "reports/ReportProducer.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::reports;

namespace {

// A printer whose job fails when it is sent (endDocument), as a refused CUPS job does.
class RefusingPrinter : public PageRecorder {
public:
    void endDocument() override { throw PrintError("La impresora rechazó el trabajo"); }
};

// Passes pages to a printer and notes the most pages alive in the program at any handover.
class ResidentPagesProbe : public PageSink {
public:
    explicit ResidentPagesProbe(PageSink& target) : m_target(target) {}
    PageSetup pageSetup(bool landscape) const override { return m_target.pageSetup(landscape); }
    void beginDocument(const PageSetup& setup) override { m_target.beginDocument(setup); }
    void addPage(Page&& page) override
    {
        peak = qMax(peak, Page::alive());
        m_target.addPage(std::move(page));
    }
    void endDocument() override { m_target.endDocument(); }
    void abortDocument() override { m_target.abortDocument(); }
    int peak = 0;

private:
    PageSink& m_target;
};

ReportDesign listing(const QString& dataText)
{
    ReportDesign d = ReportFile::blank();
    ReportBand& data = *d.findBand("Datos");
    data.dataLink = "Productos";
    ReportObject o;
    o.name = "memDato";
    o.rect = QRectF(0, 0, 150, 5);
    o.text = dataText;
    data.objects.push_back(o);
    return d;
}

} // namespace

class TestReportObject : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QFile::copy(QB_TESTDATA "/dbf/infused-dbf/dbase_31.dbf", m_dir.filePath("dbase_31.dbf"))); }
    void failedLoadKeepsTheLoadedReport();
    void userFunctionEvaluatesInTheCallersRecord();
    void failedPrintAnswersFalse();
    void longPrintWithPageCountKeepsPagesOnDisk();

private:
    QTemporaryDir m_dir;
};

void TestReportObject::failedLoadKeepsTheLoadedReport()
{
    const QString good = m_dir.filePath("BUENO.frf");
    QString error;
    QVERIFY(ReportFile::write(good, listing("[PRODUCTNAM]"), error));
    Report report;
    QVERIFY(report.LoadFromFile(good));
    QCOMPARE(report.FileName(), good);
    const ReportDesign loaded = report.design();

    const QString missing = m_dir.filePath("NOESTA.frf");
    QVERIFY(!report.LoadFromFile(missing));
    QCOMPARE(report.lastError(), missing + ": el archivo no existe");
    QFile damaged(m_dir.filePath("MALO.frf"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("<?xml version=\"1.0\"?><report format=\"quillbrook-report\" version=\"1\"><band");
    damaged.close();
    QVERIFY(!report.LoadFromFile(damaged.fileName()));
    QVERIFY(report.lastError().startsWith(damaged.fileName() + ": línea 1"));
    QCOMPARE(report.FileName(), good);
    QVERIFY(report.design() == loaded);
}

void TestReportObject::userFunctionEvaluatesInTheCallersRecord()
{
    TQuery q;
    q.setDatabaseName(m_dir.path());
    q.SQL().append("SELECT * FROM dbase_31.dbf WHERE PRODUCTID <= 3 ORDER BY PRODUCTID");
    q.Open();
    Report report;
    report.setDesign(listing("[Etiqueta(PRODUCTID * 10, 'Nº ' + Prefijo)]"));
    report.BindDataSet(&q);
    report.SetVariable("Prefijo", "P");
    report.setUserFunction([&](const QString& name, const QStringList& args, QVariant& result) {
        if (name.compare("ETIQUETA", Qt::CaseInsensitive) != 0) return false;
        result = report.EvaluateExpression(args[1]).toString() + "-" + report.EvaluateExpression(args[0]).toString();
        return true;
    });
    PageRecorder rec;
    QVERIFY2(report.ShowReport(rec), qPrintable(report.lastError()));
    const QStringList texts = rec.pages()[0].texts();
    QVERIFY2(texts.contains("Nº P-10") && texts.contains("Nº P-20") && texts.contains("Nº P-30"), qPrintable(texts.join('|')));
    // Outside a run: the variables only.
    QCOMPARE(report.EvaluateExpression("Prefijo + '1'").toString(), "P1");
}

void TestReportObject::failedPrintAnswersFalse()
{
    TQuery q;
    q.setDatabaseName(m_dir.path());
    q.SQL().append("SELECT * FROM dbase_31.dbf");
    q.Open();
    Report report;
    report.setDesign(listing("[PRODUCTNAM]"));
    report.BindDataSet(&q);
    RefusingPrinter printer;
    QVERIFY(!report.PrintReport(printer));
    QCOMPARE(report.lastError(), "La impresora rechazó el trabajo");
    QCOMPARE(printer.state(), PageRecorder::State::Aborted);

    // The same run as the floor's producer: the error comes out as PrintError.
    report.setDesign(listing("[1 div 0]"));
    PreRenderer& run = report.prepare();
    ReportProducer producer(run);
    PageRecorder rec;
    try {
        produceAll(producer, rec);
        QFAIL("no error");
    } catch (const PrintError& e) {
        QVERIFY2(e.message().contains("objeto memDato, expresión \"[1 div 0]\", registro 1: División por cero"), qPrintable(e.message()));
    }
    QCOMPARE(rec.state(), PageRecorder::State::Aborted);
}

void TestReportObject::longPrintWithPageCountKeepsPagesOnDisk()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QFAIL("pdftotext (poppler-utils) is not installed");
    TQuery q;   // 26 x 77 = 2,002 records, one a page
    q.setDatabaseName(m_dir.path());
    q.SQL().append("SELECT a.PRODUCTNAM, b.PRODUCTID FROM dbase_31.dbf a, dbase_31.dbf b WHERE a.PRODUCTID <= 26");
    q.Open();
    QCOMPARE(q.RecordCount(), 2002);
    ReportDesign d = listing("[PRODUCTNAM] [PRODUCTID]");
    d.findBand("Datos")->height = 200;
    Report report;
    report.setDesign(d);
    report.BindDataSet(&q);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath("LARGO.pdf");
    printer.setOutputFileName(pdf);
    PrinterSink sink(printer);
    ResidentPagesProbe probe(sink);
    QVERIFY2(report.PrintReport(probe), qPrintable(report.lastError()));
    QCOMPARE(sink.pagesPrinted(), 2002);
    QVERIFY2(probe.peak <= 400, qPrintable(QString::number(probe.peak)));
    QVERIFY(Page::alive() <= 2);

    for (const int page : {1, 2002}) {
        QProcess text;
        text.start("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
        QVERIFY(text.waitForFinished(60000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(out.contains(QString("Pag. %1 de 2002").arg(page)), qPrintable(out));
    }
}

QTEST_MAIN(TestReportObject)
#include "tst_report_object.moc"
