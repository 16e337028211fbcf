// User form printing benchmark: a 90 x 60 mm form (three fields, a formula, a Code 39 bar
// code, the date, a 200 KB JPEG, two shapes) printed 2 x 4 a sheet with cut lines for every
// record of the bench table to one PDF (goal: 10,000 records, 1,250 pages, under 5 s; peak
// memory under 200 MB and flat with the records). Then the same run with parts of the form
// left out, to show where the time goes. Usage:
//   bench_forms [--records N] [--whole-only] [--dir DIR] [--keep]
//   bench_forms --engine-pages N   (Qt's PDF engine alone: N pages of the same kind)
//   bench_forms --records N --walk-only   (the table walked, no printing: its memory)
#include "BenchFolder.h"
#include "BenchTable.h"
#include "userforms/FieldItemText.h"
#include "userforms/FormPictures.h"
#include "userforms/FormPrinting.h"
#include "userforms/UserForm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace qb;

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// A line of /proc/self/status in MB ("RssAnon", "RssFile"): heap against mapped files,
// such as the table's pages read through the engine's mapping.
double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Qt's PDF engine alone, no form code and no table: `pages` pages of eight copies, each a
// text line, a rectangle and the picture, so its own growth per page can be told apart.
void engineOnly(int pages, const QString& picture, const QString& pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const QImage image(picture);
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    QPainter p(&printer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) printer.newPage();
        for (int copy = 0; copy < 8; ++copy) {
            const QRectF box((copy % 2) * 1063, (copy / 2) * 709, 1063, 709);
            p.drawRect(box);
            p.drawImage(QRectF(box.left() + 730, box.top() + 60, 280, 190), image);
            p.drawText(box.topLeft() + QPointF(60, 120), QStringLiteral("Registro %1").arg(page * 8 + copy + 1));
        }
    }
    p.end();
    std::printf("%-44s %8.2f s (CPU %.2f s)  %6d pages  PDF %.1f MB  peak %.1f MB  heap %.1f MB\n",
                "Qt's PDF engine alone", t.elapsed() / 1000.0, cpuSeconds() - cpu, pages,
                QFileInfo(pdf).size() / 1048576.0, peakMb(), statusMb("RssAnon"));
}

// A photograph-like JPEG of about 200 KB: smooth gradients with grain.
QString makePicture(const QString& path)
{
    QImage image(900, 600, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = int(rng.bounded(48));
            image.setPixel(x, y, qRgb((x / 4 + g) % 256, (y / 3 + g) % 256, ((x + y) / 6 + g) % 256));
        }
    for (int quality = 95; quality > 10; quality -= 5) {
        image.save(path, "JPEG", quality);
        if (QFileInfo(path).size() <= 210 * 1024) break;
    }
    return path;
}

enum Parts { kFields = 1, kFormula = 2, kBarCode = 4, kDate = 8, kPicture = 16, kShapes = 32, kAll = 63 };

UserForm benchForm(int parts, const QString& picture)
{
    UserForm form;
    form.NewForm(90, 60);
    if (parts & kShapes) {
        form.AddItem({"4", "Marco", "20", "20", "860", "560", "", "5", "1", "-1", ""});
        form.AddItem({"4", "Linea", "50", "300", "500", "0", "", "3", "3", "-1", ""});
    }
    if (parts & kPicture) form.AddItem({"3", picture, "620", "50", "240", "160", "", "", "", "", ""});
    if (parts & kFields) {
        form.AddItem({"1", "NOMBRE", "50", "50", "560", "70", "Arial", "12", "1", "0", "0"});
        form.AddItem({"1", "CIUDAD", "50", "130", "400", "60", "Arial", "10", "0", "0", "0"});
        form.AddItem({"1", "SALDO", "50", "200", "300", "60", "Arial", "10", "0", "0", "1"});
    }
    if (parts & kFormula) form.AddItem({"1", "=SALDO*1.12;C", "360", "200", "250", "60", "Arial", "10", "2", "0", "1"});
    if (parts & kDate) form.AddItem({"1", "&D", "620", "230", "240", "50", "Arial", "8", "0", "0", "1"});
    if (parts & kBarCode) form.AddItem({"1", "CODIGO", "50", "330", "600", "180", "< Bar Code >", "24", "0", "0", "0"});
    return form;
}

struct Run {
    double seconds = 0;
    double cpu = 0;   // this process's CPU time: the figure that counts on a loaded machine
    int pages = 0;
    qint64 bytes = 0;
};

Run printRun(const UserForm& form, TTable& table, const QString& pdf, bool cutLines)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
    FormPrintOptions o;
    o.testOnly = false;
    o.across = 2;
    o.down = 4;
    o.cutLines = cutLines;
    FormPictures pictures(QFileInfo(pdf).absolutePath());
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    Run r;
    r.pages = printFormCopies(form, &table, printer, o, pictures);
    r.seconds = t.elapsed() / 1000.0;
    r.cpu = cpuSeconds() - cpu;
    r.bytes = QFileInfo(pdf).size();
    return r;
}

double timed(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::BenchFolder folder(app.arguments(), 10000);
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--engine-pages")); at > 0) {
        const QString picture = makePicture(folder.filePath(QStringLiteral("logo.jpg")));
        engineOnly(app.arguments().value(at + 1).toInt(), picture, folder.filePath(QStringLiteral("motor.pdf")));
        return 0;
    }
    bench::generateBenchTable(folder.path(), folder.records());
    const QString picture = makePicture(folder.filePath(QStringLiteral("logo.jpg")));
    TTable table;
    table.setDatabaseName(folder.path());
    table.setTableName(QStringLiteral("BENCH.DBF"));
    table.Open();

    if (app.arguments().contains(QStringLiteral("--walk-only"))) {
        const double heap = statusMb("RssAnon");
        for (table.First(); !table.Eof(); table.Next()) {}
        std::printf("%-44s %8.1f MB heap (+%.1f MB), %.1f MB mapped files\n", "records alone: First/Next",
                    statusMb("RssAnon"), statusMb("RssAnon") - heap, statusMb("RssFile"));
        return 0;
    }
    std::printf("bench_forms: %lld records, 90 x 60 mm, 2 x 4 a sheet, picture %.0f KB\n", folder.records(),
                QFileInfo(picture).size() / 1024.0);
    const Run full = printRun(benchForm(kAll, picture), table, folder.filePath(QStringLiteral("formas.pdf")), true);
    std::printf("%-44s %8.2f s (CPU %.2f s)  %6d pages  PDF %.1f MB  peak %.1f MB  (target < 5 s, < 200 MB)\n",
                "whole form with cut lines", full.seconds, full.cpu, full.pages, full.bytes / 1048576.0, peakMb());
    std::printf("%-44s %8.1f MB heap, %.1f MB mapped files (libraries, fonts, the table)\n", "memory at the end",
                statusMb("RssAnon"), statusMb("RssFile"));

    if (app.arguments().contains(QStringLiteral("--whole-only"))) return 0;
    // Where the time goes: the records alone, their texts, then print runs with parts left out.
    const UserForm whole = benchForm(kAll, picture);
    const double walk = timed([&] {
        for (table.First(); !table.Eof(); table.Next()) {}
    });
    std::printf("%-44s %8.2f s\n", "records: First/Next over the table", walk);
    const double texts = timed([&] {
        FieldItemText fields(&table, {});
        for (table.First(); !table.Eof(); table.Next())
            for (const FormItem& item : whole.items())
                if (item[cellKind] == u"1") fields.text(item, false, false);
    });
    std::printf("%-44s %8.2f s\n", "records + field, formula and date texts", texts);
    struct Variant {
        const char* name;
        int parts;
        bool cutLines;
    };
    const Variant variants[] = {
        {"print: cut lines only (records + PDF pages)", 0, true},
        {"print: + fields", kFields, true},
        {"print: + fields, formula, date", kFields | kFormula | kDate, true},
        {"print: + bar code", kFields | kFormula | kDate | kBarCode, true},
        {"print: + picture and shapes (whole form)", kAll, true},
    };
    for (const Variant& v : variants) {
        const Run r = printRun(benchForm(v.parts, picture), table, folder.filePath(QStringLiteral("parte.pdf")), v.cutLines);
        std::printf("%-44s %8.2f s (CPU %.2f s)  PDF %.1f MB\n", v.name, r.seconds, r.cpu, r.bytes / 1048576.0);
    }
    std::printf("%-44s %8.1f MB\n", "peak memory after all runs", peakMb());
    return 0;
}
