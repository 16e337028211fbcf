// Report engine benchmark: a six-column listing of the bench table (page header with
// "Pag. n de m", page footer with the page's sum, a group on CIUDAD with its sum, a summary)
// pre-rendered to a sink that drops the pages, to the first page as a preview gets it, and
// printed to a PDF file, and to the first page painted by a preview's spool while later
// pages are still being made; prints the times, the page count and the peak memory. Usage:
//   bench_reports [--records N] [--dir DIR] [--keep]
#include "BenchFolder.h"
#include "BenchTable.h"
#include "db/TQuery.h"
#include "printing/LiveSpool.h"
#include "printing/PageRenderer.h"
#include "printing/PrinterSink.h"
#include "reports/PreRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace qb;
using namespace qb::reports;

namespace {

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

ReportObject memo(const QString& name, const QString& text, double x, double w, const QString& format = {},
                  HAlign align = HAlign::Left)
{
    ReportObject o;
    o.name = name;
    o.text = text;
    o.rect = QRectF(x, 0, w, 5);
    o.displayFormat = format;
    o.hAlign = align;
    o.wordWrap = false;
    o.font.pointSize = 9;
    return o;
}

ReportDesign listing()
{
    ReportDesign d;
    ReportBand header{BandKind::PageHeader, "Cabecera", 12};
    header.objects = {memo("memTitulo", "Listado de prueba", 0, 100),
                      memo("memPagina", "Pag. [PAGE#] de [TOTALPAGES]", 130, 60, {}, HAlign::Right)};
    ReportBand group{BandKind::GroupHeader, "GrupoCiudad", 6};
    group.condition = "BENCH.CIUDAD";
    group.objects = {memo("memCiudad", "Ciudad: [CIUDAD]", 0, 100)};
    ReportBand data{BandKind::MasterData, "Datos", 5};
    data.dataLink = "BENCH";
    data.objects = {memo("memCodigo", "[CODIGO]", 0, 18, {}, HAlign::Right), memo("memNombre", "[NOMBRE]", 20, 60),
                    memo("memCiudad2", "[CIUDAD]", 82, 30), memo("memSaldo", "[SALDO]", 112, 28, "#,##0.00", HAlign::Right),
                    memo("memFecha", "[FECHA]", 142, 22, "dd/mm/yyyy"), memo("memCupo", "[CUPO]", 166, 24, "#,##0", HAlign::Right)};
    ReportBand footer{BandKind::GroupFooter, "PieCiudad", 6};
    footer.group = "GrupoCiudad";
    footer.objects = {memo("memSumaCiudad", "Total [CIUDAD]: [SUM(SALDO)]", 60, 130, "#,##0.00", HAlign::Right)};
    ReportBand pageFooter{BandKind::PageFooter, "Pie", 8};
    pageFooter.objects = {memo("memSumaPagina", "Suma de la página: [SUM(SALDO)]", 60, 130, "#,##0.00", HAlign::Right)};
    ReportBand summary{BandKind::Summary, "Resumen", 8};
    summary.objects = {memo("memTotal", "Total general: [SUM(SALDO)] en [COUNT()] registros", 0, 190)};
    d.bands = {header, group, data, footer, pageFooter, summary};
    return d;
}

// Drops every page; notes when the first one arrived.
class CountingSink : public PageSink {
public:
    QElapsedTimer* clock = nullptr;
    qint64 firstPageMs = -1;
    int pages = 0;
    PageSetup pageSetup(bool landscape) const override { return PageSetup::fromLayout(PageSetup::defaultLayout(), landscape); }
    void beginDocument(const PageSetup&) override {}
    void addPage(Page&&) override
    {
        if (pages++ == 0 && clock) firstPageMs = clock->elapsed();
    }
    void endDocument() override {}
    void abortDocument() override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::BenchFolder folder(app.arguments(), 100000);
    const qint64 records = folder.records();
    const QString dirPath = folder.path();
    bench::generateBenchTable(dirPath, records);

    QElapsedTimer clock;
    clock.start();
    TQuery q;
    q.setDatabaseName(dirPath);
    q.SQL().append("SELECT * FROM BENCH.DBF ORDER BY CIUDAD");
    q.Open();
    std::printf("%-44s %10lld ms\n", "query ordered by CIUDAD", clock.elapsed());
    const ReportDesign design = listing();

    {
        PreRenderer run(design);
        run.setDataLink("BENCH", &q);
        run.setSliceSize(500);
        CountingSink sink;
        clock.restart();
        sink.clock = &clock;
        run.setDeliverPagesAsMade(true);
        if (!run.run(sink)) return std::fprintf(stderr, "%s\n", qPrintable(run.error())), 1;
        std::printf("%-44s %10lld ms  (%d pages, first page after %lld ms)\n", "pre-render, pages handed out as made",
                    clock.elapsed(), sink.pages, sink.firstPageMs);
        std::printf("%-44s %10ld MB\n", "peak memory so far", peakKb() / 1024);
    }
    {
        // As the preview runs it: pages into a live spool, the first one painted (at screen
        // resolution) as soon as it is there, the run going on in slices.
        PreRenderer run(design);
        run.setDataLink("BENCH", &q);
        run.setDeliverPagesAsMade(true);
        LiveSpool spool;
        qint64 paintedMs = -1;
        clock.restart();
        QObject::connect(&spool, &LiveSpool::pageAdded, [&](int count) {
            if (count != 1) return;
            QImage image(827, 1170, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            renderPage(painter, spool.page(0), 100);
            paintedMs = clock.elapsed();
        });
        if (!run.start(spool)) return std::fprintf(stderr, "%s\n", qPrintable(run.error())), 1;
        while (run.step()) {
        }
        if (run.status() != PreRenderer::Status::Finished) return std::fprintf(stderr, "%s\n", qPrintable(run.error())), 1;
        std::printf("%-44s %10lld ms  (whole run %lld ms)\n", "first preview page painted", paintedMs, clock.elapsed());
    }
    {
        PreRenderer run(design);
        run.setDataLink("BENCH", &q);
        CountingSink sink;
        clock.restart();
        if (!run.run(sink)) return std::fprintf(stderr, "%s\n", qPrintable(run.error())), 1;
        std::printf("%-44s %10lld ms\n", "pre-render, pages held for TOTALPAGES", clock.elapsed());
        std::printf("%-44s %10ld MB\n", "peak memory so far", peakKb() / 1024);
    }
    {
        PreRenderer run(design);
        run.setDataLink("BENCH", &q);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(dirPath).filePath("LISTADO.pdf"));
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                          QPageLayout::Millimeter, QMarginsF()));
        PrinterSink sink(printer);
        clock.restart();
        if (!run.run(sink)) return std::fprintf(stderr, "%s\n", qPrintable(run.error())), 1;
        std::printf("%-44s %10lld ms  (%lld KB)\n", "pre-render and print to PDF", clock.elapsed(),
                    QFileInfo(QDir(dirPath).filePath("LISTADO.pdf")).size() / 1024);
        std::printf("%-44s %10ld MB\n", "peak memory", peakKb() / 1024);
    }
    return 0;
}
