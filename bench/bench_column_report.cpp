// Column report benchmark: the ten-column report (six columns of the bench table, a sum,
// a count and a maximum in the summary) run as its preview runs it, pages into a live
// spool that keeps the later ones on disk, the first page painted as soon as it is there.
// Prints the time to the first painted page, the whole run, the page count and the peak
// memory. Usage:
//   bench_column_report [--records N] [--dir DIR] [--keep]
#include "BenchFolder.h"
#include "BenchTable.h"
#include "db/TTable.h"
#include "printing/LiveSpool.h"
#include "printing/PageRenderer.h"
#include "reports/PreRenderer.h"
#include "reportui/ColumnReportBuilder.h"
#include "reportui/ColumnReportLayout.h"
#include "reportui/TfrmDefineReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::BenchFolder folder(app.arguments(), 1000000);
    bench::generateBenchTable(folder.path(), folder.records());
    std::printf("%-44s %10ld MB\n", "peak memory after the table is made", peakKb() / 1024);

    TTable table;
    table.setDatabaseName(folder.path());
    table.setTableName(QStringLiteral("BENCH.DBF"));
    table.Open();

    ColumnReportSettings s;
    s.fontName = QStringLiteral("Liberation Sans");
    s.header = QStringList{QStringLiteral("Listado de la tabla de prueba")};
    s.footer = QStringList{QStringLiteral("Pie del listado")};
    s.landscape = true;
    s.plan = ColumnReportLayout::plan({"CODIGO|8|CONTAR", "NOMBRE|24|", "CIUDAD|12|", "SALDO|12|SUMAR", "FECHA|10|MAXIMO", "CUPO|10|"},
                                      ReportField::fieldsOf(table), ColumnReportLayout::letterOWidth(s.fontName, s.fontSize),
                                      TfrmDefineReport::bandWidth(true));
    const reports::ReportDesign design = ColumnReportBuilder::build(s);

    reports::PreRenderer run(design);
    run.setDataLink(QString::fromLatin1(ColumnReportLayout::DataLink), &table);
    run.setDeliverPagesAsMade(true);
    LiveSpool spool;
    QElapsedTimer clock;
    qint64 paintedMs = -1;
    clock.start();
    QObject::connect(&spool, &LiveSpool::pageAdded, [&](int count) {
        if (count != 1) return;
        QImage image(1100, 850, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderPage(painter, spool.page(0), 100);
        paintedMs = clock.elapsed();
    });
    if (!run.start(spool)) return std::fprintf(stderr, "%s\n", qPrintable(run.error())), 1;
    while (run.step()) {
    }
    if (run.status() != reports::PreRenderer::Status::Finished) return std::fprintf(stderr, "%s\n", qPrintable(run.error())), 1;
    std::printf("%-44s %10lld ms\n", "first preview page painted", paintedMs);
    std::printf("%-44s %10lld ms  (%d pages, %d in memory)\n", "whole run into the preview's spool", clock.elapsed(),
                spool.pageCount(), spool.pagesInMemory());
    std::printf("%-44s %10ld MB  (target 250 MB)\n", "peak memory", peakKb() / 1024);
    return 0;
}
