// The report object: a failed load keeps the loaded report and its name, a user function
// evaluates its argument texts in the running record's context, a failing printer makes
// the print answer false with the printer's message and nothing printed, and the
// producer form of a run raises the run's error.
#include "db/TQuery.h"
#include "printing/PageRecorder.h"
#include "printing/PrintError.h"
#include "reports/Report.h"
#include "reports/ReportFile.h"
#include "reports/ReportProducer.h"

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

QTEST_MAIN(TestReportObject)
#include "tst_report_object.moc"
