// The report preview over a run made in slices: first pages shown while the run goes on,
// closing early cancels it, a failing run leaves nothing to print, print and export wait
// for the last page, find, and prepared pages saved and opened again (damaged files refused).
// The live spool behind it keeps late pages on disk.
#include "printing/LiveSpool.h"
#include "printing/PageProducer.h"
#include "printing/PrintError.h"
#include "printing/PreparedPagesFile.h"
#include "printing/TfrmReportPreview.h"
#include "ui/ScriptedDialogService.h"
#include "PdfProbe.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Builds the same page for the same n every time, so tests can compare pages with ==. The second
// text, "Registro n", is the one read back through texts().value(1).
Page numberedPage(int n)
{
    Page page;
    const int font = page.fontIndex(PrintFont{QStringLiteral("Liberation Sans"), 12});
    page.items.emplace_back(TextItem{QPoint(0, 0), QStringLiteral("Listado de prueba"), font, {}});
    page.items.emplace_back(TextItem{QPoint(0, 100), QStringLiteral("Registro %1").arg(n), font, {}});
    page.items.emplace_back(BoxItem{BoxItem::Rectangle, QRect(0, 200, 600, 300), 4, Qt::black, QColor(Qt::gray)});
    return page;
}

// Makes `total` pages, `perStep` a slice; fails with a message when it reaches `failAt`.
class CountingProducer : public PageProducer {
public:
    // failAt counts the pages already made. With failAt 5, pages 1 to 5 are added and the next
    // attempt throws "Error en la página 6". The default -1 never matches.
    CountingProducer(int total, int perStep, int failAt = -1) : m_total(total), m_perStep(perStep), m_failAt(failAt) {}
    void start(PageSink& sink) override
    {
        m_sink = &sink;
        sink.beginDocument(sink.pageSetup(false));
    }
    Step step() override
    {
        // The number of calls is kept public so a test can prove that no slice ran after a cancel.
        ++steps;
        for (int i = 0; i < m_perStep && m_made < m_total; ++i) {
            if (m_made == m_failAt) {
                // The document is aborted before the throw, so a failed run leaves no open
                // document in the sink.
                m_sink->abortDocument();
                throw PrintError(QStringLiteral("Error en la página %1").arg(m_made + 1));
            }
            m_sink->addPage(numberedPage(++m_made));
        }
        // The last page and endDocument happen in the same step. With 7 pages, one per step, the
        // seventh call adds page 7, ends the document and returns Done.
        if (m_made < m_total) return Step::More;
        m_sink->endDocument();
        return Step::Done;
    }
    void cancel() override
    {
        cancelled = true;
        m_sink->abortDocument();
    }
    int steps = 0;
    bool cancelled = false;

private:
    PageSink* m_sink = nullptr;
    int m_total, m_perStep, m_failAt, m_made = 0;
};

void pdfPrinter(QPrinter& printer, const QString& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageLayout(PageSetup::defaultLayout());
}

// Samples every other row and column to stay fast, so a dark detail one pixel wide can be missed.
bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT
private slots:
    void liveSpoolKeepsLatePagesOnDisk();
    void firstPageShowsWhileTheRunGoesOn();
    void closingMidRunCancelsTheRun();
    void failedRunLeavesNothingToPrint();
    void printWaitsForTheLastPage();
    void findGoesToTheNextPageHoldingTheText();
    void preparedPagesRoundTrip();
    void damagedPagesFileIsRefused_data();
    void damagedPagesFileIsRefused();
};

void TestReportPreview::liveSpoolKeepsLatePagesOnDisk()
{
    LiveSpool spool;
    // QSignalSpy counts pageAdded emissions; one is expected for each page added.
    QSignalSpy added(&spool, &LiveSpool::pageAdded);
    spool.beginDocument(spool.pageSetup(false));
    // Going 150 pages past MemoryPages forces the spool to keep the later pages on disk.
    const int total = LiveSpool::MemoryPages + 150;
    for (int n = 1; n <= total; ++n) {
        spool.addPage(numberedPage(n));
        if (n == LiveSpool::MemoryPages + 3)   // readable while it grows, across the switch
            QCOMPARE(spool.page(n - 1).texts().value(1), QStringLiteral("Registro %1").arg(n));
    }
    spool.endDocument();
    QCOMPARE(spool.state(), LiveSpool::State::Finished);
    QCOMPARE(added.size(), total);
    // The memory count stops at MemoryPages; every later page is kept on disk.
    QCOMPARE(spool.pagesInMemory(), LiveSpool::MemoryPages);
    // Checks the first page, the last page kept in memory, the first page on disk and the last
    // page.
    for (int n : {1, LiveSpool::MemoryPages, LiveSpool::MemoryPages + 1, total})
        QCOMPARE(spool.page(n - 1), numberedPage(n));
    // Index `total` is one past the last page, so reading it must throw PrintError.
    QVERIFY_THROWS_EXCEPTION(PrintError, spool.page(total));

    // A page-count mark set when the run ends shows on pages kept in memory and on disk.
    LiveSpool counted;
    counted.beginDocument(counted.pageSetup(false));
    // Every page shares one counter, which stays 0 while pages are added and is set to total only
    // before endDocument. The count must therefore be filled in after addPage, including for pages
    // already written to disk.
    auto count = std::make_shared<int>(0);
    for (int n = 1; n <= total; ++n) {
        Page page = numberedPage(n);
        page.totalPages = count;
        page.items.emplace_back(TextItem{QPoint(0, 50), QStringLiteral("de ") + Page::TotalPagesMark, 0, {}});
        counted.addPage(std::move(page));
    }
    *count = total;
    counted.endDocument();
    for (int n : {1, total}) QVERIFY(counted.page(n - 1).texts().contains(QStringLiteral("de %1").arg(total)));
}

void TestReportPreview::firstPageShowsWhileTheRunGoesOn()
{
    ScriptedDialogService dialogs;
    QPrinter printer;
    TfrmReportPreview preview(printer);
    preview.show();
    // Fifty pages at one per step give the preview time to show page 1 while the run continues.
    QVERIFY(preview.startRun(std::make_unique<CountingProducer>(50, 1)));
    QTRY_VERIFY(preview.pageCount() >= 1);
    QCOMPARE(preview.runState(), TfrmReportPreview::RunState::Running);
    QVERIFY(hasInk(preview.pageImage()));
    // While the run continues, the label shows the first page and ends with " ...". Once the run
    // finishes it reads "Página 1 de 50".
    QVERIFY(preview.lblPage->text().startsWith(QStringLiteral("Página 1 de ")));
    QVERIFY(preview.lblPage->text().endsWith(QStringLiteral(" ...")));
    QTRY_COMPARE(preview.runState(), TfrmReportPreview::RunState::Finished);
    QCOMPARE(preview.pageCount(), 50);
    QCOMPARE(preview.lblPage->text(), QStringLiteral("Página 1 de 50"));
    preview.btnLast->click();
    // Page indexes start at 0, so the last of 50 pages is 49.
    QCOMPARE(preview.currentPage(), 49);
    if (qEnvironmentVariableIsSet("QB_SCREENSHOT_DIR"))
        preview.grab().save(QDir(qEnvironmentVariable("QB_SCREENSHOT_DIR")).filePath(QStringLiteral("report_preview.png")));
    QVERIFY(dialogs.problems().isEmpty());
}

void TestReportPreview::closingMidRunCancelsTheRun()
{
    ScriptedDialogService dialogs;
    QPrinter printer;
    auto preview = std::make_unique<TfrmReportPreview>(printer);
    // A run of 100000 pages cannot finish during the test, so it is certain to be cut off by the
    // close.
    auto producer = std::make_unique<CountingProducer>(100000, 1);
    CountingProducer* run = producer.get();
    preview->show();
    QVERIFY(preview->startRun(std::move(producer)));
    QTRY_VERIFY(preview->pageCount() >= 2);
    // If the run already stopped, the failure message lists any dialogs that were raised.
    QVERIFY2(preview->runState() == TfrmReportPreview::RunState::Running, qPrintable(dialogs.problems().join(u'\n')));
    preview->btnClose->click();
    QVERIFY(run->cancelled);
    QCOMPARE(preview->runState(), TfrmReportPreview::RunState::Cancelled);
    const int steps = run->steps;
    // Spinning the event loop for 20 ms would let any pending slice run; an unchanged step count
    // shows none was scheduled after the cancel.
    QTest::qWait(20);
    QCOMPARE(run->steps, steps);   // no slice after the cancel
}

void TestReportPreview::failedRunLeavesNothingToPrint()
{
    ScriptedDialogService dialogs;
    // Scripts the OK answer for the error box that the failed run raises.
    dialogs.answerButton(QMessageBox::Ok);
    QPrinter printer;
    TfrmReportPreview preview(printer);
    // Two pages per step with failAt 5: the first two steps make pages 1 to 4, and the third makes
    // page 5 and then throws for page 6.
    QVERIFY(preview.startRun(std::make_unique<CountingProducer>(10, 2, 5)));
    QVERIFY(!preview.waitForLastPage());
    QCOMPARE(preview.runState(), TfrmReportPreview::RunState::Failed);
    QCOMPARE(dialogs.lastRequest().text, QStringLiteral("Error en la página 6"));
    QVERIFY(!preview.btnPrint->isEnabled());
    QVERIFY(!preview.btnExport->isEnabled());
    // printJob refuses to print, and no printer dialog is ever asked for.
    QVERIFY(!preview.printJob());
    QCOMPARE(dialogs.countOf(ScriptedDialogService::Kind::Printer), 0);
    QVERIFY(dialogs.problems().isEmpty());
}

void TestReportPreview::printWaitsForTheLastPage()
{
    QTemporaryDir dir;
    ScriptedDialogService dialogs;
    dialogs.answerPrinter(true);
    QPrinter printer;
    const QString pdf = dir.filePath(QStringLiteral("reporte.pdf"));
    pdfPrinter(printer, pdf);
    TfrmReportPreview preview(printer);
    QVERIFY(preview.startRun(std::make_unique<CountingProducer>(7, 1)));
    // printJob itself runs the remaining slices and prints only once all seven pages exist.
    QVERIFY(preview.printJob());   // right after the start: only the first slice has run
    QCOMPARE(preview.runState(), TfrmReportPreview::RunState::Finished);
    QCOMPARE(pdfPageCount(pdf), 7);
    QStringList last;
    // "Registro 7" is split into words in the PDF, so the last page must hold the word "7".
    for (const PdfWord& w : pdfWords(pdf))
        if (w.page == 7) last << w.text;
    QVERIFY2(last.contains(QStringLiteral("7")), qPrintable(last.join(u' ')));
    QVERIFY(dialogs.problems().isEmpty());
}

void TestReportPreview::findGoesToTheNextPageHoldingTheText()
{
    ScriptedDialogService dialogs;
    QPrinter printer;
    TfrmReportPreview preview(printer);
    QVERIFY(preview.startRun(std::make_unique<CountingProducer>(12, 4)));
    QVERIFY(preview.waitForLastPage());
    // Matching is a case-insensitive substring search that starts after the current page. From
    // page index 0, "registro 1" first matches "Registro 10" at index 9.
    QVERIFY(preview.find(QStringLiteral("registro 1")));   // pages 10, 11, 12 also hold it
    QCOMPARE(preview.currentPage(), 9);
    QVERIFY(preview.find(QStringLiteral("REGISTRO 1")));
    QCOMPARE(preview.currentPage(), 10);
    preview.showPage(11);
    // From the last page, the search wraps around and finds "Registro 1" at index 0.
    QVERIFY(preview.find(QStringLiteral("Registro 1")));   // goes round to page 1
    QCOMPARE(preview.currentPage(), 0);
    dialogs.answerButton(QMessageBox::Ok);
    // When nothing matches, a message box is shown and the current page stays where it was.
    QVERIFY(!preview.find(QStringLiteral("Registro 13")));
    QCOMPARE(dialogs.lastRequest().text, QStringLiteral("No se encontró el texto \"Registro 13\""));
    QCOMPARE(preview.currentPage(), 0);
    QVERIFY(dialogs.problems().isEmpty());
}

void TestReportPreview::preparedPagesRoundTrip()
{
    QTemporaryDir dir;
    ScriptedDialogService dialogs;
    QPrinter printer;
    TfrmReportPreview preview(printer);
    // Five pages beyond MemoryPages means the saved file must also include pages the spool kept on
    // disk.
    const int total = LiveSpool::MemoryPages + 5;
    QVERIFY(preview.startRun(std::make_unique<CountingProducer>(total, 50)));
    const QString file = dir.filePath(QStringLiteral("paginas.qbp"));
    dialogs.answerSaveFile(file);
    preview.btnSave->click();   // waits for the last page
    QVERIFY(QFile::exists(file));

    TfrmReportPreview other(printer);
    dialogs.answerOpenFile(file);
    other.btnOpen->click();
    QCOMPARE(other.pageCount(), total);
    // The file is also loaded directly, so both the pages and the page setup can be compared with
    // what was saved.
    auto loaded = PreparedPagesFile::load(file);
    for (int n : {1, total}) QCOMPARE(loaded->page(n - 1), numberedPage(n));
    QCOMPARE(loaded->setup(), PageSetup::fromLayout(printer.pageLayout(), false));
    QVERIFY(dialogs.problems().isEmpty());
}

void TestReportPreview::damagedPagesFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // A good file of two pages, cut or changed.
    QByteArray good;
    {
        // The good file is produced by a real two-page spool, so the damaged variants differ from
        // a valid file only by the change made to them.
        LiveSpool spool;
        spool.beginDocument(spool.pageSetup(false));
        spool.addPage(numberedPage(1));
        spool.addPage(numberedPage(2));
        spool.endDocument();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.qbp"));
        PreparedPagesFile::save(spool, file);
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        good = f.readAll();
    }
    QByteArray newer = good;
    newer[11] = char(PreparedPagesFile::Version + 1);   // version after the 8-byte header
    QByteArray extraPage = good;
    // One extra zero byte after the last page must be enough to refuse the file.
    extraPage.append('\0');
    QTest::newRow("empty") << QByteArray() << "no es un archivo de páginas preparadas";
    QTest::newRow("another program's file") << QByteArray("%PDF-1.4\n") << "no es un archivo de páginas preparadas";
    QTest::newRow("newer version") << newer << "es de una versión más nueva del programa (2)";
    QTest::newRow("cut in the last page") << good.left(good.size() - 10) << "el archivo está dañado";
    // Keeps only the first 12 bytes of the good file.
    QTest::newRow("cut after the header") << good.left(12) << "el archivo está dañado";
    QTest::newRow("bytes after the last page") << extraPage << "el archivo está dañado";
}

void TestReportPreview::damagedPagesFileIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dañado.qbp"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ScriptedDialogService dialogs;
    dialogs.answerButton(QMessageBox::Ok);
    QPrinter printer;
    TfrmReportPreview preview(printer);
    // Three pages are already shown before the load, so the test can check that a refused file
    // leaves them on view.
    QVERIFY(preview.startRun(std::make_unique<CountingProducer>(3, 3)));
    QVERIFY(preview.waitForLastPage());
    // loadPages returns false, and the message joins the file name with the reason expected for
    // that row.
    QVERIFY(!preview.loadPages(file));
    QCOMPARE(dialogs.lastRequest().text,
             QStringLiteral("No se puede abrir el archivo de páginas %1: %2").arg(file, reason));
    QCOMPARE(preview.pageCount(), 3);   // the pages on view stay
    QVERIFY(dialogs.problems().isEmpty());
}

QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
