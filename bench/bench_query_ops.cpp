// The query window's operations on BENCH.DBF (1,000,000 records by default): each operation
// timed through its handler on an offscreen window showing SELECT * FROM BENCH.DBF with the
// totals panel (flag 16), beside the same statement bare through TQuery and natively in
// SQLite on the same rows; the longest gap between event-loop turns during each, and the
// time from a cancel to the window being ready. Prints its figures; never a test. Usage:
//   bench_query_ops [--rows N] [--dir FOLDER]
#include "BenchTable.h"

#include "db/TField.h"
#include "db/TQuery.h"
#include "query/DataProcsMenus.h"
#include "query/QueryOperations.h"
#include "query/TDBGridEasy.h"
#include "query/TableAdm.h"
#include "ui/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sqlite3.h>

using namespace qb;

namespace {

// Fills a SQLite table with the same rows the bench table holds, so each operation can be set
// beside SQLite on identical data.
void loadNative(sqlite3* db, qint64 n)
{
    // With no journal and no syncing, all inserts run in the one transaction opened by BEGIN and
    // closed by the COMMIT below.
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE BENCH(CODIGO INTEGER, NOMBRE TEXT,"
                     " CIUDAD TEXT, SALDO REAL, FECHA TEXT, ACTIVO INTEGER, CUPO INTEGER, ZONA TEXT); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // One prepared insert is reused for every row: bound, stepped, then reset.
    sqlite3_prepare_v2(db, "INSERT INTO BENCH VALUES(?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    bench::benchRows(n, [&](const RecordValues& v) {
        // The UTF-8 arrays live only for this call; SQLITE_TRANSIENT makes SQLite copy the text
        // while it binds.
        const QByteArray nombre = v[1].toString().toUtf8(), ciudad = v[2].toString().toUtf8(),
                         fecha = v[4].toDate().toString(Qt::ISODate).toUtf8(), zona = v[7].toString().toUtf8();
        sqlite3_bind_int(st, 1, v[0].toInt());
        sqlite3_bind_text(st, 2, nombre.constData(), int(nombre.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, ciudad.constData(), int(ciudad.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 4, v[3].toDouble());
        sqlite3_bind_text(st, 5, fecha.constData(), int(fecha.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, v[5].toBool() ? 1 : 0);
        sqlite3_bind_int(st, 7, v[6].toInt());
        sqlite3_bind_text(st, 8, zona.constData(), int(zona.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    });
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Native time of a statement: every row stepped (or `rows`).
double nativeSeconds(sqlite3* db, const QString& sql, int rows = -1)
{
    QElapsedTimer t;
    t.start();
    // An UPDATE returns no rows, so it is run whole with sqlite3_exec and timed as it stands.
    if (sql.trimmed().startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive)) {
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        return t.nsecsElapsed() / 1e9;
    }
    sqlite3_stmt* st = nullptr;
    // A statement that fails to prepare returns -1; row() then prints its ratio as 0.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) return -1;
    int seen = 0;
    while ((rows < 0 || seen < rows) && sqlite3_step(st) == SQLITE_ROW) ++seen;
    sqlite3_finalize(st);
    return t.nsecsElapsed() / 1e9;
}

// Bare engine time: open and read every row (or `rows`).
double bareSeconds(const QString& dir, const QString& sql, int rows = -1)
{
    TQuery q;
    q.setDatabaseName(dir);
    q.SQL() = {sql};
    QElapsedTimer t;
    t.start();
    // An UPDATE goes through ExecSQL; any other statement is timed from Open through reading
    // column 0 of each row.
    if (sql.trimmed().startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive)) {
        q.ExecSQL();
        return t.nsecsElapsed() / 1e9;
    }
    q.Open();
    qint64 n = q.rowCount();
    if (rows >= 0) n = qMin<qint64>(n, rows);
    for (qint64 r = 0; r < n; ++r) q.rowValue(r, 0);
    return t.nsecsElapsed() / 1e9;
}

struct Figures {
    double seconds = 0;
    double longestGapMs = 0;
    double cpuSeconds = 0;   // the process's processor time: less swayed by a busy machine
};

// Runs the handler, measuring the time and the longest gap between timer ticks.
Figures timed(const std::function<void()>& handler)
{
    // A zero-interval timer fires once per event-loop turn, so the widest gap between ticks shows
    // how long the window stayed unresponsive.
    QElapsedTimer clock, gap;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = qMax(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    ticker.start();
    clock.start();
    gap.start();
    const std::clock_t cpu = std::clock();
    handler();
    const double s = clock.nsecsElapsed() / 1e9;
    // The last stretch is counted too, so a handler that never turns the loop reports its whole
    // run as the gap.
    longest = qMax(longest, gap.nsecsElapsed() / 1e6);
    // std::clock gives this process's processor time, e.g. 1.2 s of work inside 2.0 s of wall
    // time.
    return {s, longest, double(std::clock() - cpu) / CLOCKS_PER_SEC};
}

QString nativeOf(QString sql) { return sql.replace(QLatin1String("BENCH.DBF"), QLatin1String("BENCH")); }

} // namespace

int main(int argc, char** argv)
{
    // Unlike the other benches, an empty but set QT_QPA_PLATFORM is left as it is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 n = 1000000;
    QString dir;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == QLatin1String("--rows") && i + 1 < a.size()) n = a[++i].toLongLong();
        else if (a[i] == QLatin1String("--dir") && i + 1 < a.size()) dir = a[++i];
    }
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    QDir().mkpath(dir);
    bench::generateBenchTable(dir, n);
    sqlite3* db = nullptr;
    const QString nativePath = QDir(dir).filePath(QStringLiteral("native-ops.sqlite"));
    // An old file from an earlier run in the same folder is removed so CREATE TABLE does not meet
    // an existing table.
    QFile::remove(nativePath);
    sqlite3_open(QFile::encodeName(nativePath).constData(), &db);
    loadNative(db, n);

    // Holds the answers that answerButton and answerInput queue for dialogs the handlers open.
    ScriptedDialogService seam;
    TfrmTableAdm w(nullptr, nullptr);
    const QString base = QStringLiteral("SELECT * FROM BENCH.DBF");
    w.resize(1200, 800);
    w.ShowQueryWindow(QStringLiteral("Bench"), QStringLiteral("BENCH.DBF"), dir, QString(), nullptr, base,
                      TfrmTableAdm::kDefaultFlags | TfrmTableAdm::ShowTotals);
    // Reruns the base query, puts the current cell on row 0 of the named column and calls the
    // popup handler, before each operation that acts on the current column.
    auto select = [&](const char* field) {
        w.ExecuteSelect(base, QString());
        const int col = w.QryData->FindField(QLatin1String(field))->Index();
        w.dbgrdResult->setCurrentIndex(w.dbgrdResult->model()->index(0, col));
        w.pmnuDataProcsPopup();
    };
    std::printf("%-34s %9s %9s %9s %7s %7s %9s %9s\n", "operation (n=" , "window s", "bare s", "native s", "w/bare",
                "w/nat", "gap ms", "cpu s");
    auto row = [&](const char* name, const Figures& f, double bare, double native) {
        // A bare or native time of 0 or less prints its ratio as 0, as happens for rounding, which
        // has no bare time.
        std::printf("%-34s %9.3f %9.3f %9.3f %7.2f %7.2f %9.1f %9.3f\n", name, f.seconds, bare, native,
                    bare > 0 ? f.seconds / bare : 0, native > 0 ? f.seconds / native : 0, f.longestGapMs, f.cpuSeconds);
        std::fflush(stdout);
    };
    const QString grouped = CountStatement(base, QStringLiteral("*"), QStringLiteral("CIUDAD"), true);
    select("CIUDAD");
    row("grouped count CIUDAD", timed([&] { w.procs->mnuGroupRecordCount->trigger(); }), bareSeconds(dir, grouped),
        nativeSeconds(db, nativeOf(grouped)));
    select("CIUDAD");
    const QString sums = GroupSumStatement(base, QStringLiteral("CIUDAD"), {QStringLiteral("SALDO")}, true);
    row("grouped sums CIUDAD", timed([&] { w.mnuGroupRecordSumColsClick(); }), bareSeconds(dir, sums),
        nativeSeconds(db, nativeOf(sums)));
    select("CIUDAD");
    const QString totals = TotalsStatement(base, {QStringLiteral("SALDO")}, true);
    row("totals", timed([&] { w.btnSumInfoClick(); }), bareSeconds(dir, totals), nativeSeconds(db, nativeOf(totals)));
    const QString count = CountStatement(base, QStringLiteral("*"), QString(), true);
    seam.answerButton(QMessageBox::Ok);
    row("record count", timed([&] { w.procs->mnuRecordCount->trigger(); }), bareSeconds(dir, count),
        nativeSeconds(db, nativeOf(count)));
    const QString distinct = CountStatement(base, QStringLiteral("CIUDAD"), QString(), true);
    seam.answerButton(QMessageBox::Ok);
    row("distinct count CIUDAD", timed([&] { w.procs->mnuDistinctRecordCount->trigger(); }),
        bareSeconds(dir, distinct), nativeSeconds(db, nativeOf(distinct)));
    select("SALDO");
    const QString sum = SumStatement(base, QStringLiteral("SALDO"), true);
    seam.answerButton(QMessageBox::Ok);
    row("sum SALDO", timed([&] { w.mnuFieldSumClick(); }), bareSeconds(dir, sum), nativeSeconds(db, nativeOf(sum)));
    seam.answerButton(QMessageBox::Ok);
    // Average reuses the sum statement for its bare and native figures.
    row("average SALDO", timed([&] { w.mnuFieldAverageClick(); }), bareSeconds(dir, sum), nativeSeconds(db, nativeOf(sum)));
    select("NOMBRE");
    const QString sorted = SortStatement(base, QStringLiteral("NOMBRE"), QString());
    // Bare and native read only the first 256 sorted rows, matching the first screen.
    row("sort NOMBRE, first screen", timed([&] { w.SortByField(QString()); }), bareSeconds(dir, sorted, 256),
        nativeSeconds(db, nativeOf(sorted), 256));
    select("CODIGO");
    seam.answerButton(QMessageBox::Ok);
    // The walks beside every row of the statement read bare (one column) and stepped natively.
    const double walkBare = bareSeconds(dir, base), walkNative = nativeSeconds(db, nativeOf(base));
    row("duplicate search CODIGO", timed([&] { w.mnuFieldFindDuplicateClick(); }), walkBare, walkNative);
    select("CODIGO");
    // The input dialog is answered with n, the number of rows, which the label treats as the last
    // code.
    seam.answerInput(QString::number(n));
    row("quick search last CODIGO", timed([&] { w.mnuQuickSearchClick(); }), walkBare, walkNative);
    select("SALDO");
    const QString round = RoundStatement(QStringLiteral("BENCH.DBF"), QStringLiteral("SALDO"), QStringLiteral("CODIGO"), 2,
                                         base, true, false);
    seam.answerInput(QStringLiteral("#0.00"));
    const Figures r = timed([&] { w.mnuRoundValuesClick(); });
    row("rounding SALDO #0.00", r, 0, nativeSeconds(db, nativeOf(round)));

    // Cancel latency: Esc's cancel 300 ms into an operation, until the handler returns.
    auto cancelled = [&](const char* name, const std::function<void()>& handler) {
        QElapsedTimer since;
        // The cancel fires 300 ms after scheduling, only if the handler turns the event loop; if
        // it never does, since stays invalid and -1.0 is printed.
        QTimer::singleShot(300, &w, [&] { since.start(); w.CancelQuery(); });
        seam.answerButton(QMessageBox::Ok);
        handler();
        std::printf("cancel %-27s %9.1f ms to ready\n", name, since.isValid() ? since.nsecsElapsed() / 1e6 : -1.0);
        std::fflush(stdout);
        // Answers the handler did not consume are dropped so they cannot reach the next operation.
        seam.clear();
    };
    select("CIUDAD");
    cancelled("grouped count", [&] { w.procs->mnuGroupRecordCount->trigger(); });
    select("CODIGO");
    cancelled("duplicate search", [&] { w.mnuFieldFindDuplicateClick(); });
    select("SALDO");
    cancelled("sum", [&] { w.mnuFieldSumClick(); });
    sqlite3_close(db);
    return 0;
}
