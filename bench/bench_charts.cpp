// Chart benchmark on the 1,000,000-record bench table: a series of SALDO labelled by FECHA
// added through the chart window (time and the longest event-loop gap), repaints at
// 1600x900 per type in 2-D and rotated 3-D (first drawing and cached), PNG and SVG export,
// the memory the series adds; with gnuplot installed, the same values plotted by gnuplot
// (pngcairo) from a CSV file for comparison.
// Usage: bench_charts [--records N] [--dir DIR] [--keep]
#include "BenchFolder.h"
#include "BenchTable.h"

#include "charts/ChartExport.h"
#include "charts/ChartPainter.h"
#include "chartui/TfrmChartData.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace qb;
using namespace qb::charts;

namespace {

// Reads /proc/self/statm, whose second field is the resident size in pages, and turns it into
// kilobytes with the system page size. For example, 25,000 pages of 4 KB give 100,000 KB. It
// returns 0 when the file cannot be opened or has fewer than two fields.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Times one full ChartPainter paint into img. The painter is ended before the clock is read, so
// finishing the drawing is counted. Each model and view is painted twice, and the two results are
// printed as "first" and "cached".
double paintMs(const ChartModel& model, const ChartView& view, QImage& img)
{
    QElapsedTimer t;
    t.start();
    QPainter p(&img);
    ChartPainter(model, view).paint(p, img.rect());
    p.end();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Keeps any platform already chosen in the environment; otherwise it uses offscreen, so the
    // window and images work without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures appear as they are measured
    const bench::BenchFolder folder(app.arguments(), 1000000);
    const qint64 records = folder.records();
    const QString dirPath = folder.path();
    // generateBenchTable does nothing when BENCH.DBF already exists in the folder, so a table kept
    // with --dir is reused whatever --records says.
    bench::generateBenchTable(dirPath, records);
    TTable table;
    table.setDatabaseName(dirPath);
    table.setTableName(QStringLiteral("BENCH.DBF"));
    table.Open();
    // Prints the count the table really holds, which can differ from `records` when an existing
    // table was reused.
    std::printf("records %lld\n", static_cast<long long>(table.RecordCount()));

    TfrmChartData w;
    w.resize(1600, 900);
    w.ShowChart(QStringLiteral("Graficar datos"), &table, false);
    w.cboXaxisColName->setCurrentText(QStringLiteral("FECHA"));
    w.cboValuesColName->setCurrentText(QStringLiteral("SALDO"));
    w.mnuChartTypeClick(0);
    // Lets the window handle the pending events from the setup above, so they do not land inside
    // the timed AddSeries.
    QCoreApplication::processEvents();

    // AddSeries with a 1 ms timer watching the event loop.
    QElapsedTimer clock;
    // Both values are in nanoseconds on `clock`. A gap is the time between two ticks of the 1 ms
    // watcher, so it stays small only while AddSeries keeps returning to the event loop.
    qint64 lastTick = 0, longestGap = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    const long rssBefore = residentKb();
    watch.start();
    clock.start();
    w.AddSeries();
    const double addMs = double(clock.nsecsElapsed()) / 1e6;
    // Closes the last interval. If no tick fired during AddSeries, the longest gap becomes the
    // whole AddSeries time.
    longestGap = std::max(longestGap, clock.nsecsElapsed() - lastTick);
    watch.stop();
    const long rssAfter = residentKb();
    // The series that AddSeries added is the first one in the window's model. A null here means
    // nothing was added, and the benchmark stops with exit code 1.
    const ChartSeries* s = w.model().series(0);
    if (!s) {
        std::printf("no series added\n");
        return 1;
    }
    std::printf("%-44s %10.1f ms  longest event-loop gap %.1f ms\n", "AddSeries (SALDO by FECHA)", addMs, double(longestGap) / 1e6);
    std::printf("%-44s %10.1f MB  (resident +%.1f MB)\n", "series memory", double(s->memoryBytes()) / 1048576.0,
                double(rssAfter - rssBefore) / 1024.0);

    // Repaints per type: each type's own one-series model over the same values.
    QImage img(1600, 900, QImage::Format_RGB32);
    const char* names[] = {"lines", "areas", "points", "bars", "pie", "horizontal bars"};
    for (int type = 0; type < 6; ++type) {
        ChartModel model;
        // Builds a separate model for each ChartType value from 0 to 5. Each copies every value of
        // the added series with 0.0 as the second argument, and names[type] labels the printed
        // line.
        auto copy = std::make_unique<ChartSeries>(ChartType(type), s->title(), s->labelKind());
        copy->reserve(s->count());
        for (qint64 i = 0; i < s->count(); ++i) copy->append(s->value(i), 0.0);
        model.addSeries(std::move(copy));
        // Mode 0 is 2-D. Mode 1 is 3-D with orthogonal set and is printed as "oblique 3-D". Mode 2
        // is 3-D without it. Rotation and elevation of 340 apply to both 3-D modes.
        for (int mode = 0; mode < 3; ++mode) {
            ChartView view;
            view.view3D = mode > 0;
            view.orthogonal = mode == 1;
            view.rotation = 340;
            view.elevation = 340;
            const double first = paintMs(model, view, img);
            const double cached = paintMs(model, view, img);
            const char* modes[] = {"2-D", "oblique 3-D", "rotated 3-D"};
            std::printf("repaint 1600x900 %-16s %-12s first %7.1f ms  cached %7.1f ms\n", names[type], modes[mode], first, cached);
        }
    }

    ChartView view2d;
    view2d.view3D = false;
    // The exports use the window's own model, which holds the series AddSeries built. The PNG uses
    // a fresh 2-D view, and the SVG uses the window's current view.
    ChartModel& model = w.model();
    clock.restart();
    const QByteArray png = ChartExport::png(model, view2d, QSize(1600, 900));
    const double pngMs = double(clock.nsecsElapsed()) / 1e6;
    const QString pngPath = QDir(dirPath).filePath(QStringLiteral("saldo.png"));
    QFile out(pngPath);
    out.open(QIODevice::WriteOnly);
    out.write(png);
    out.close();
    std::printf("%-44s %10.1f ms  %lld KB\n", "PNG export 1600x900 (lines 2-D)", pngMs, static_cast<long long>(png.size() / 1024));
    clock.restart();
    const QByteArray svg = ChartExport::svg(model, w.view(), QSize(1600, 900), QStringLiteral("SALDO"));
    std::printf("%-44s %10.1f ms  %lld KB\n", "SVG export 1600x900 (lines, rotated 3-D)", double(clock.nsecsElapsed()) / 1e6,
                static_cast<long long>(svg.size() / 1024));
    // The sum of AddSeries and the PNG export is the figure to set against gnuplot's own
    // read-from-CSV-and-write-PNG time below.
    std::printf("%-44s %10.1f ms\n", "read + draw + PNG (ours, lines 2-D)", addMs + pngMs);

    // findExecutable searches PATH and returns an empty string when gnuplot is absent. In that
    // case the run ends successfully without the comparison.
    const QString gnuplot = QStandardPaths::findExecutable(QStringLiteral("gnuplot"));
    if (gnuplot.isEmpty()) {
        std::printf("gnuplot not installed (apt-get install gnuplot-nox) - comparison skipped\n");
        return 0;
    }
    // The CSV is written inside its own block, so the stream flushes and the file closes before
    // gnuplot reads it.
    const QString csv = QDir(dirPath).filePath(QStringLiteral("saldo.csv"));
    {
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        QTextStream ts(&f);
        // Labels are formatted in the C locale so they use no locale-specific separators that
        // could clash with the comma delimiter.
        for (qint64 i = 0; i < s->count(); ++i) ts << s->labelText(i, QLocale::c()) << ',' << s->value(i) << '\n';
    }
    // "using 0:2" plots the row number against the value column, so gnuplot never has to parse the
    // FECHA labels in column 1.
    const QString script = QStringLiteral("set terminal pngcairo size 1600,900; set output '%1'; set datafile separator ','; "
                                          "plot '%2' using 0:2 with lines title 'SALDO'")
                               .arg(QDir(dirPath).filePath(QStringLiteral("gnuplot.png")), csv);
    clock.restart();
    // QProcess::execute blocks until gnuplot exits and returns its exit code, or a negative value
    // if it could not start or crashed.
    const int rc = QProcess::execute(gnuplot, {QStringLiteral("-e"), script});
    std::printf("%-44s %10.1f ms  (exit %d)\n", "gnuplot pngcairo from CSV", double(clock.nsecsElapsed()) / 1e6, rc);
    return 0;
}
