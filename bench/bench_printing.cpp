// Column printing benchmark: the bench table's eight columns at 10 points, "Horizontal",
// printed to a PDF file and spooled for the preview, then preview pages drawn from the
// spool; prints the times, the page count and the peak memory (pages are streamed, so the
// peak should not grow with the record count). Usage:
//   bench_printing [--records N] [--dir DIR] [--keep]
#include "BenchFolder.h"
#include "BenchTable.h"
#include "printing/ColumnListing.h"
#include "printing/FormatPrinter.h"
#include "printing/PreviewPageView.h"
#include "printing/PrinterSink.h"
#include "printing/SpoolSink.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace qb;

namespace {

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

ColumnListingOptions benchOptions()
{
    ColumnListingOptions o;
    for (const FieldDef& f : bench::benchFields()) o.labels << f.name;
    o.now = QDateTime::currentDateTime();
    o.fontSize = 10;
    o.landscape = true;
    o.headerLines << QStringLiteral("Listado de prueba");
    o.footerLines << QStringLiteral("Quillbrook");
    return o;
}

// Lays pages out and drops them: the cost of the listing without any device.
class DropSink : public PageSink {
public:
    PageSetup pageSetup(bool landscape) const override { return PageSetup::fromLayout(PageSetup::defaultLayout(), landscape); }
    void beginDocument(const PageSetup&) override { pages = 0; }
    void addPage(Page&&) override { ++pages; }
    void endDocument() override {}
    void abortDocument() override {}
    int pages = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const bench::BenchFolder folder(app.arguments(), 100000);
    const qint64 records = folder.records();
    const QString dirPath = folder.path();
    QElapsedTimer timer;
    timer.start();
    bench::generateBenchTable(dirPath, records);
    TTable table;
    table.setDatabaseName(dirPath);
    table.setTableName(QStringLiteral("BENCH.DBF"));
    table.Open();
    std::printf("records %lld, table ready in %.0f ms, peak %ld KB\n", static_cast<long long>(table.RecordCount()),
                double(timer.elapsed()), peakKb());

    FormatPrinter engine;
    engine.setFormatErrorHandler([](const QString&) {});

    {
        DropSink sink;
        engine.setSink(&sink);
        timer.restart();
        ColumnListing(table, engine).run(benchOptions());
        std::printf("%-44s %10.0f ms  %d pages  peak %ld KB\n", "column listing laid out, pages dropped",
                    double(timer.elapsed()), sink.pages, peakKb());
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QDir(dirPath).filePath(QStringLiteral("listado.pdf"));
    printer.setOutputFileName(pdf);
    printer.setPageLayout(PageSetup::defaultLayout());
    {
        PrinterSink sink(printer);
        engine.setSink(&sink);
        timer.restart();
        ColumnListing(table, engine).run(benchOptions());
        std::printf("%-44s %10.0f ms  %d pages  %.1f MB  peak %ld KB\n", "column printing to PDF", double(timer.elapsed()),
                    sink.pagesPrinted(), QFileInfo(pdf).size() / 1048576.0, peakKb());
    }
    std::shared_ptr<Spool> spool;
    {
        SpoolSink sink(printer.pageLayout());
        engine.setSink(&sink);
        timer.restart();
        ColumnListing(table, engine).run(benchOptions());
        spool = sink.takeSpool();
        std::printf("%-44s %10.0f ms  %d pages  peak %ld KB\n", "column printing to the preview spool",
                    double(timer.elapsed()), spool->pageCount(), peakKb());
    }
    engine.setSink(nullptr);
    // Preview pages as the window shows them: read from the spool and drawn at 96 dpi.
    qint64 worst = 0, total = 0;
    const int shown = qMin(spool->pageCount(), 50);
    for (int i = 0; i < shown; ++i) {
        const int index = int(qint64(i) * spool->pageCount() / qMax(1, shown));
        timer.restart();
        const QImage image = PreviewPageView::paperImage(spool->page(index), spool->setup(), 96);
        const qint64 ns = timer.nsecsElapsed();
        worst = qMax(worst, ns);
        total += ns;
        if (image.isNull()) return 1;
    }
    std::printf("%-44s %10.1f ms  (worst %.1f ms of %d pages)  peak %ld KB\n", "preview page from the spool, 96 dpi",
                total / 1e6 / qMax(1, shown), worst / 1e6, shown, peakKb());
    return 0;
}
