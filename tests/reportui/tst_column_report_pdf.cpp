// The ten-column report printed through the report engine to a PDF and read back with
// pdftotext -layout: header and column titles on every page, values, the summary line with
// the count, the sum in its mask and the latest date as a date, "Pag. n" at the foot, and
// the table's record where it was.
#include "db/TField.h"
#include "db/TTable.h"
#include "db/TableDriver.h"
#include "printing/PrinterSink.h"
#include "reports/Expression.h"
#include "reports/PreRenderer.h"
#include "printing/TfrmReportPreview.h"
#include "reportui/ColumnReportBuilder.h"
#include "reportui/ColumnReportPreview.h"
#include "ui/ScriptedDialogService.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QPrinter>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

// 120 rows give a count of 120 and a sum of 1.5 × (120 × 121 / 2) = 10890 in the summary line.
constexpr int Rows = 120;

// Record i is "Cliente i", with a SALDO of i × 1.5 and an ALTA of 2020-01-01 plus i days. Record 7
// is 10.5 and 8 January; record 120 falls on 30 April 2020, the latest date.
std::unique_ptr<TTable> clientsTable(const QString& dir)
{
    auto t = std::make_unique<TTable>();
    t->setDatabaseName(dir);
    t->setTableName(QStringLiteral("CLIENTES.DBF"));
    t->CreateTable({{"NOMBRE", ftString, 20, 0, false, {}},
                    {"SALDO", ftFloat, 10, 2, false, {}},
                    {"ALTA", ftDate, 8, 0, false, {}}});
    t->Open();
    for (int i = 1; i <= Rows; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("Cliente %1").arg(i));
        t->FieldByName(QStringLiteral("SALDO"))->setAsFloat(i * 1.5);
        t->FieldByName(QStringLiteral("ALTA"))->setAsDateTime(QDateTime(QDate(2020, 1, 1).addDays(i), QTime()));
        t->Post();
    }
    return t;
}

// Runs pdftotext -layout to standard output and returns its lines; the 30-second wait's result is
// not checked.
QStringList pdfLines(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
}

// Collapses the runs of spaces that -layout puts between columns, so a row can be compared as
// words joined by single spaces.
QString squeezed(const QString& line) { return line.simplified(); }

} // namespace

class TestColumnReportPdf : public QObject {
    Q_OBJECT
private slots:
    void printsTitlesTotalsAndPageNumbers();
    void previewShowsTheRunsPages();
};

void TestColumnReportPdf::printsTitlesTotalsAndPageNumbers()
{
    QTemporaryDir dir;
    auto table = clientsTable(dir.path());
    // The record is moved before the run and checked after it, to show the run puts the cursor
    // back.
    table->setRecNo(37);
    // The expected texts use this locale's separators: a decimal comma and a point for thousands,
    // as in "10,5" and "10.890,00".
    const QLocale locale(QLocale::Spanish, QLocale::Ecuador);

    ColumnReportSettings s;
    s.fontName = QStringLiteral("Liberation Sans");
    s.fontSize = 10;
    s.dateTime = false;
    s.header = QStringList{QStringLiteral("Listado de clientes")};
    s.footer = QStringList{QStringLiteral("Pie de prueba")};
    s.plan = ColumnReportLayout::plan({"NOMBRE|20|CONTAR", "SALDO|12|SUMAR", "ALTA|12|MAXIMO"},
                                      ReportField::fieldsOf(*table),
                                      ColumnReportLayout::letterOWidth(s.fontName, s.fontSize),
                                      TfrmDefineReport::bandWidth(false));
    const reports::ReportDesign design = ColumnReportBuilder::build(s);
    reports::PreRenderer run(design);
    // The builder's expressions refer to the data set named qryData, so the table is linked under
    // that name.
    run.setDataLink(QStringLiteral("qryData"), table.get());
    run.setLocale(locale);

    // When the screenshot variable is set, the PDF is kept in that directory instead of the
    // temporary one.
    const QString pdf = qEnvironmentVariableIsSet("QB_SCREENSHOT_DIR") ? QDir(qEnvironmentVariable("QB_SCREENSHOT_DIR")).filePath(QStringLiteral("column_report.pdf")) : dir.filePath(QStringLiteral("reporte.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 12.7),
                                      QPageLayout::Millimeter));
    PrinterSink sink(printer);
    QVERIFY2(run.run(sink), qPrintable(run.error()));
    QCOMPARE(table->RecNo(), 37);

    const QStringList lines = pdfLines(pdf);
    // At least two pages make the per-page counts of headers, titles and footers mean more than
    // one.
    QVERIFY(run.pagesDone() >= 2);
    int headers = 0, titles = 0, footers = 0;
    QStringList pageNumbers;
    for (const QString& raw : lines) {
        const QString line = squeezed(raw);
        if (line == u"Listado de clientes") ++headers;
        if (line == u"NOMBRE SALDO ALTA") ++titles;
        // Each footer line carries the page number after "Pag. "; the numbers collected must run
        // 1, 2, … up to the page count.
        if (line.startsWith(QStringLiteral("Pie de prueba"))) {
            ++footers;
            pageNumbers << line.section(QStringLiteral("Pag. "), 1);
        }
    }
    QCOMPARE(headers, run.pagesDone());
    QCOMPARE(titles, run.pagesDone());
    QCOMPARE(footers, run.pagesDone());
    QStringList expectedNumbers;
    for (int n = 1; n <= run.pagesDone(); ++n) expectedNumbers << QString::number(n);
    QCOMPARE(pageNumbers, expectedNumbers);
    // A detail line: text at the left, numbers and dates to the right of their columns.
    const QString maxDate = reports::valueToText(QDate(2020, 4, 30), locale);
    QVERIFY(lines.indexOf(QRegularExpression(QStringLiteral("^\\s*Cliente 7\\s+10,5\\s+08/01/2020.*"))) >= 0);
    // The summary: the count, the sum in "###,###,##0.00" with the locale's separators, the
    // latest date as a date.
    const QString summary = QStringLiteral("120 10.890,00 ") + maxDate;
    bool found = false;
    for (const QString& raw : lines) found = found || squeezed(raw) == summary;
    QVERIFY2(found, qPrintable(lines.join(u'\n').right(1500)));
}

void TestColumnReportPdf::previewShowsTheRunsPages()
{
    QTemporaryDir dir;
    auto table = clientsTable(dir.path());
    table->setRecNo(5);
    // With the C locale the preview shows the total as "10,890.00", which is the text that find
    // looks for.
    QLocale::setDefault(QLocale::c());
    ScriptedDialogService dialogs;
    ColumnReportSettings s;
    s.fontName = QStringLiteral("Liberation Sans");
    s.header = QStringList{QStringLiteral("Listado de clientes")};
    s.plan = ColumnReportLayout::plan({"NOMBRE|20|", "SALDO|12|SUMAR"}, ReportField::fieldsOf(*table),
                                      ColumnReportLayout::letterOWidth(s.fontName, s.fontSize), TfrmDefineReport::bandWidth(false));
    int pages = 0;
    bool foundTotal = false;
    QTimer poll;
    poll.setInterval(10);
    // The preview is modal, so this timer runs inside its event loop. It waits until the run is no
    // longer running, reads the pages, looks for the total, queues an Ok for any message, and
    // closes the window so previewColumnReport returns.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* preview = qobject_cast<TfrmReportPreview*>(QApplication::activeModalWidget());
        if (!preview || preview->runState() == TfrmReportPreview::RunState::Running) return;
        pages = preview->pageCount();
        dialogs.answerButton(QMessageBox::Ok);
        foundTotal = preview->find(QStringLiteral("10,890.00"));
        if (qEnvironmentVariableIsSet("QB_SCREENSHOT_DIR")) {
            preview->resize(900, 700);
            preview->grab().save(QDir(qEnvironmentVariable("QB_SCREENSHOT_DIR")).filePath(QStringLiteral("column_preview.png")));
        }
        preview->btnClose->click();
    });
    poll.start();
    QPrinter printer;
    QVERIFY(previewColumnReport(*table, s, printer, nullptr));
    // At the default font size, 120 rows take three pages.
    QCOMPARE(pages, 3);
    QVERIFY(foundTotal);   // the summary of the last page, in the program's locale
    QCOMPARE(table->RecNo(), 5);
    QVERIFY(dialogs.problems().isEmpty());
}

QTEST_MAIN(TestColumnReportPdf)
#include "tst_column_report_pdf.moc"
