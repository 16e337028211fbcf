// SQL benchmark: the same statements on BENCH.DBF through TQuery (SQLite virtual tables
// over the dBASE driver) and on the same rows in a native SQLite table, in one run; prints
// both times and their ratio (goal: within 1.5x of native), in elapsed time and in the
// process's processor time (less swayed by a busy machine). Usage:
//   bench_sql [--records N] [--dir DIR] [--keep] [--only TEXT]
// --only runs the statements whose name holds TEXT.
#include "BenchTable.h"
#include "db/EDBEngineError.h"
#include "db/TQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

using namespace qb;

namespace {

// Loads the generated bench rows into a native SQLite table with loadNative, then for each chosen
// Step times runNative on it followed by runQuery through TQuery on the .DBF folder. Both runners
// answer a first value so main can flag a statement whose answers disagree. check turns any SQLite
// result other than OK, DONE or ROW into an EDBEngineError, which main catches to print the
// message and exit with 1. Each side applies the update step to its own copy of the rows.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw EDBEngineError(QString::fromUtf8(sqlite3_errmsg(db)));
}

void loadNative(sqlite3* db, qint64 n)
{
    // The load is untimed; journal and synchronous writes are off and every insert runs inside the
    // one transaction opened by BEGIN here and closed by COMMIT below.
    check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                           "CREATE TABLE BENCH(CODIGO INTEGER, NOMBRE TEXT, CIUDAD TEXT, SALDO REAL, FECHA TEXT,"
                           " ACTIVO INTEGER, CUPO INTEGER, ZONA TEXT); BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO BENCH VALUES(?,?,?,?,?,?,?,?)", -1, &st, nullptr), db);
    // benchRows hands each record as RecordValues in the column order of the CREATE TABLE; dates
    // go in as ISO text and ACTIVO as 0 or 1.
    bench::benchRows(n, [&](const RecordValues& v) {
        sqlite3_bind_int(st, 1, v[0].toInt());
        const QByteArray nombre = v[1].toString().toUtf8(), ciudad = v[2].toString().toUtf8(),
                         fecha = v[4].toDate().toString(Qt::ISODate).toUtf8(), zona = v[7].toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, needed because these QByteArrays end with
        // each callback.
        sqlite3_bind_text(st, 2, nombre.constData(), int(nombre.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, ciudad.constData(), int(ciudad.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 4, v[3].toDouble());
        sqlite3_bind_text(st, 5, fecha.constData(), int(fecha.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, v[5].toBool() ? 1 : 0);
        sqlite3_bind_int(st, 7, v[6].toInt());
        sqlite3_bind_text(st, 8, zona.constData(), int(zona.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(st), db);
        // Resetting lets the one prepared statement run again for the next row, whose bindings
        // replace these.
        sqlite3_reset(st);
    });
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// Runs a statement natively: steps `rows` rows (all when < 0); returns the first column of the first row.
QString runNative(sqlite3* db, const char* sql, int rows)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    QString first;
    int rc, seen = 0;
    // The limit is tested before stepping, so with rows = 1 the ORDER BY NOMBRE step produces the
    // first sorted row and stops, without reading the rest.
    while ((rows < 0 || seen < rows) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (seen++ == 0) first = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    // A statement with no rows, such as the UPDATE, answers the count of changed rows instead, to
    // compare with TQuery's RowsAffected.
    if (first.isEmpty()) first = QString::number(sqlite3_changes(db));
    return first;
}

QString runQuery(const QString& dir, const QString& sql, int rows)
{
    TQuery q;
    q.setDatabaseName(dir);
    q.SQL().append(sql);
    // The SELECT prefix picks the path; anything else is executed and answers RowsAffected.
    if (!sql.startsWith(QLatin1String("SELECT"))) {
        q.ExecSQL();
        return QString::number(q.RowsAffected());
    }
    q.Open();
    // After Open the cursor is on the first row, so seen starts at 1 and the loop moves at most
    // rows - 1 times; with rows = 1 it does not move.
    QString first = q.Fields(0)->AsString();
    int seen = 1;
    q.DisableControls();
    while ((rows < 0 || seen < rows) && !q.Eof()) { q.Next(); ++seen; }
    return first;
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
    // The temporary folder is always made but used only without --dir; --keep stops it being
    // removed.
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    QDir().mkpath(dir);
    tmp.setAutoRemove(!keep);
    try {
        bench::generateBenchTable(dir, n);
        sqlite3* db = nullptr;
        const QString nativePath = QDir(dir).filePath(QStringLiteral("native.sqlite"));
        // Drops any earlier native database so loadNative's CREATE TABLE starts on an empty file.
        QFile::remove(nativePath);
        sqlite3_open(QFile::encodeName(nativePath).constData(), &db);
        loadNative(db, n);
        struct Step { const char* name; const char* native; const char* query; int rows; };
        // Each Step pairs a native and a TQuery statement with one row limit used by both; -1
        // reads every row.
        const Step steps[] = {
            {"group by CIUDAD, count, sum",
             "SELECT CIUDAD, COUNT(*), SUM(SALDO) FROM BENCH GROUP BY CIUDAD",
             "SELECT CIUDAD, COUNT(*), SUM(SALDO) FROM BENCH.DBF GROUP BY CIUDAD", -1},
            // The same with texts compared byte by byte: what the Spanish collation costs.
            {"group by CIUDAD in byte order",
             "SELECT CIUDAD, COUNT(*), SUM(SALDO) FROM BENCH GROUP BY CIUDAD",
             "SELECT CIUDAD, COUNT(*), SUM(SALDO) FROM BENCH.DBF GROUP BY CIUDAD COLLATE BINARY", -1},
            {"count with a WHERE on two columns",
             "SELECT COUNT(*) FROM BENCH WHERE CIUDAD = 'Quito' AND CUPO > 25000",
             "SELECT COUNT(*) FROM BENCH.DBF WHERE CIUDAD = 'Quito' AND CUPO > 25000", -1},
            {"order by NOMBRE, first row",
             "SELECT * FROM BENCH ORDER BY NOMBRE",
             "SELECT * FROM BENCH.DBF ORDER BY NOMBRE", 1},
            {"update one row in ten",
             "UPDATE BENCH SET SALDO = SALDO + 1 WHERE CODIGO % 10 = 0",
             "UPDATE BENCH.DBF SET SALDO = SALDO + 1 WHERE CODIGO % 10 = 0", -1},
        };
        std::printf("%-36s %10s %10s %7s %10s %10s %7s   (%lld records)\n", "statement", "native ms", "TQuery ms", "ratio",
                    "cpu nat", "cpu TQ", "ratio", static_cast<long long>(n));
        // std::clock counts this process's processor time, so the cpu columns leave out time spent
        // waiting while other work runs.
        auto cpuMs = [] { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; };
        for (const Step& s : steps) {
            // --only matches part of a name, case-sensitively: "group" picks the first two steps.
            if (!only.isEmpty() && !QString::fromLatin1(s.name).contains(only)) continue;
            QElapsedTimer t;
            t.start();
            double cpu = cpuMs();
            const QString nativeFirst = runNative(db, s.native, s.rows);
            const double native = t.nsecsElapsed() / 1e6, nativeCpu = cpuMs() - cpu;
            t.restart();
            cpu = cpuMs();
            const QString queryFirst = runQuery(dir, QString::fromLatin1(s.query), s.rows);
            const double query = t.nsecsElapsed() / 1e6, queryCpu = cpuMs() - cpu;
            // Both ratios are TQuery over native; when the first answers differ, both are appended
            // to the row.
            std::printf("%-36s %10.1f %10.1f %6.2fx %10.1f %10.1f %6.2fx%s\n", s.name, native, query, query / native, nativeCpu,
                        queryCpu, queryCpu / nativeCpu,
                        nativeFirst == queryFirst ? "" : qPrintable(QStringLiteral("   (answers differ: %1 / %2)").arg(nativeFirst, queryFirst)));
            std::fflush(stdout);
        }
        sqlite3_close(db);
        QFile::remove(nativePath);
    } catch (const EDBEngineError& e) {
        std::fprintf(stderr, "bench_sql: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
