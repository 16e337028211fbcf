// Engine benchmark: builds a dBASE table of N records (default 1,000,000) and times the
// operations users wait on. Prints one line per figure. Usage:
//   bench_engine [--records N] [--dir DIR] [--keep]
//                [--only open|scan|bytescan|filter|sort|locate|copy|copy:COPIA.DB|grid]
#include "BenchTable.h"
#include "db/DataSetModel.h"
#include "db/EDBEngineError.h"
#include "db/RecordScan.h"
#include "db/TBatchMove.h"
#include "db/TTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace qb;

namespace {

// Finds the /proc/self/status line starting with `key` and returns the first number after it, in
// kB. For example, "RssAnon:   51200 kB" gives 51200. It returns -1 when the file or the key is
// missing.
long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray k(key);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(k)) return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// CPU time consumed by every thread of the process so far, in milliseconds.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall time and CPU time of a step: on a loaded machine the CPU time is the steadier figure.
struct Stopwatch {
    QElapsedTimer wall;
    double cpu0 = 0;
    void restart() { wall.restart(); cpu0 = cpuMs(); }
    void start() { wall.start(); cpu0 = cpuMs(); }
    // elapsed() gives whole milliseconds, while wallMs() keeps fractions from the nanosecond
    // count.
    double elapsed() const { return double(wall.elapsed()); }
    double wallMs() const { return wall.nsecsElapsed() / 1e6; }
    double cpu() const { return cpuMs() - cpu0; }
};

// Flushes after each line so figures appear as they are measured, even when stdout is piped.
void report(const char* what, const Stopwatch& w, const char* target)
{
    std::printf("%-40s %9.1f ms wall %9.1f ms cpu   (target %s)\n", what, w.wallMs(), w.cpu(), target);
    std::fflush(stdout);
}

void openTable(TTable& t, const QString& dir)
{
    t.setDatabaseName(dir);
    t.setTableName(QStringLiteral("BENCH.DBF"));
    t.Open();
}

// Reads every cell through the grid model and counts the non-empty ones. It samples anonymous
// resident memory every 50,000 rows and at both ends, so memory from mapped file pages is left
// out. It exits with 1 if no cell had text.
int gridOnly(const QString& dir)
{
    TTable t;
    openTable(t, dir);
    TDataSource src;
    src.setDataSet(&t);
    DataSetModel model(&src);
    Stopwatch timer;
    timer.start();
    long peakAnon = statusKb("RssAnon:");
    qint64 cells = 0;
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c)
            cells += model.data(model.index(r, c)).toString().size() > 0;
        if (r % 50000 == 0) peakAnon = std::max(peakAnon, statusKb("RssAnon:"));
    }
    peakAnon = std::max(peakAnon, statusKb("RssAnon:"));
    report("grid model: walk every row and column", timer, "-");
    std::printf("%-44s %10.1f MB   (target < 64 MB; VmHWM incl. mapped file pages %.1f MB)\n",
                "grid model: peak anonymous memory", peakAnon / 1024.0, statusKb("VmHWM:") / 1024.0);
    return cells > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 n = 1000000;
    QString dir;
    bool keep = false;
    QString only;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == QLatin1String("--records") && i + 1 < a.size()) n = a[++i].toLongLong();
        else if (a[i] == QLatin1String("--dir") && i + 1 < a.size()) dir = a[++i];
        else if (a[i] == QLatin1String("--keep")) keep = true;
        else if (a[i] == QLatin1String("--only") && i + 1 < a.size()) only = a[++i];
    }
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    QDir().mkpath(dir);
    // Only the temporary folder is affected; a folder given with --dir is never removed.
    tmp.setAutoRemove(!keep);
    try {
        Stopwatch timer;
        timer.start();
        bench::generateBenchTable(dir, n);
        // The grid step runs alone and returns right after the table is ready, before any other
        // step can raise memory.
        if (only == QLatin1String("grid")) return gridOnly(dir);
        std::printf("table of %lld records in %s (generated in %.1f s)\n", static_cast<long long>(n),
                    qPrintable(dir), timer.elapsed() / 1000.0);

        // An empty --only runs every step; otherwise only the step whose name matches exactly.
        auto want = [&only](const char* step) { return only.isEmpty() || only == QLatin1String(step); };
        if (want("open")) {   // open and first 100 rows
            timer.restart();
            TTable t;
            openTable(t, dir);
            int rows = 0;
            // Reads every field of up to 100 rows and discards the values; only the time counts.
            for (t.First(); !t.Eof() && rows < 100; t.Next(), ++rows)
                for (int f = 0; f < t.FieldCount(); ++f) t.Fields(f)->AsVariant();
            report("open and read the first 100 rows", timer, "< 50 ms");
        }
        TTable t;
        openTable(t, dir);
        if (want("scan")) {
            timer.restart();
            qint64 count = 0;
            t.DisableControls();
            for (t.First(); !t.Eof(); t.Next()) {
                for (int f = 0; f < t.FieldCount(); ++f) t.Fields(f)->AsVariant();
                ++count;
            }
            t.EnableControls();
            report("full scan reading every field", timer, "< 300 ms");
            if (count != n) std::printf("  !! scanned %lld records\n", static_cast<long long>(count));
        }
        if (want("bytescan")) {
            timer.restart();
            qint64 count = 0;
            RecordScan scan(t);
            while (scan.next()) ++count;
            report("full scan through RecordScan (every field)", timer, "< 150 ms");
            if (count != n) std::printf("  !! scanned %lld records\n", static_cast<long long>(count));
        }
        if (want("filter")) {
            timer.restart();
            t.setFilter(QStringLiteral("[CIUDAD] = 'Loja'"));
            t.setFiltered(true);
            // With the filter on, RecordCount counts the matching records, and the timer includes
            // that count.
            const qint64 c = t.RecordCount();
            report("filter [CIUDAD] = 'Loja'", timer, "< 500 ms");
            std::printf("  %lld records match\n", static_cast<long long>(c));
            t.setFiltered(false);
        }
        if (want("sort")) {
            // Drops an existing USER_SORT so the timed AddIndex builds it from scratch.
            if (t.GetIndexNames().contains(QStringLiteral("USER_SORT"))) t.DeleteIndex(QStringLiteral("USER_SORT"));
            timer.restart();
            t.AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("CIUDAD"), QStringLiteral("NOMBRE")});
            t.setIndexName(QStringLiteral("USER_SORT"));
            t.First();
            report("USER_SORT order on CIUDAD, NOMBRE", timer, "< 2000 ms");
            std::printf("  first: %s / %s\n", qPrintable(t.FieldByName(QStringLiteral("CIUDAD"))->AsString()),
                        qPrintable(t.FieldByName(QStringLiteral("NOMBRE"))->AsString()));
            t.setIndexName(QString());
            // Removes the index again, so later steps and reruns on a kept folder start without
            // it.
            t.DeleteIndex(QStringLiteral("USER_SORT"));
        }
        if (want("locate")) {
            timer.restart();
            // benchRows numbers CODIGO from 1 to n, so n is the last code when the table was made
            // with this n.
            const bool found = t.Locate(QStringLiteral("CODIGO"), int(n));
            report("Locate of the last CODIGO", timer, "-");
            if (!found) std::printf("  !! not found\n");
        }
        for (const char* name : {"COPIA.DBF", "COPIA.DB", "COPIA.TXT"}) {
            // A name runs under "--only copy" or "--only copy:NAME" with that exact name.
            if (!want("copy") && !(only.startsWith(QLatin1String("copy:")) && only.mid(5) == QLatin1String(name))) continue;
            timer.restart();
            TTable dest;
            dest.setDatabaseName(dir);
            dest.setTableName(QLatin1String(name));
            TBatchMove m;
            m.Source = &t;
            m.Destination = &dest;
            m.Mode = batCopy;
            m.Execute();
            const QByteArray what = "batch copy to " + QByteArray(name);
            // Only COPIA.DBF has 'D' at index 6 and 'F' at index 8. COPIA.DB has its terminator at
            // index 8, and COPIA.TXT has 'T' at index 6, so only the dBASE copy has a target.
            report(what.constData(), timer, name[6] == 'D' && name[8] == 'F' ? "< 1500 ms" : "-");
        }
        t.Close();
        // The grid figure needs a fresh process so that earlier steps do not count.
        std::printf("run `%s --dir %s --only grid` for the grid model's memory\n", argv[0], qPrintable(dir));
    } catch (const EDBEngineError& e) {
        std::fprintf(stderr, "bench_engine: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
