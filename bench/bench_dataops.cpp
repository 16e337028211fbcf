// Data operation benchmark on BENCH.DBF: "Llenar" (whole-column fills, a filtered fill, a
// fill under USER_SORT, a fill failing half-way), "Buscar" of a value only in the last record
// and "Ordenar" replacing USER_SORT; the fills beside the same UPDATE through TQuery and
// natively in SQLite. Prints milliseconds and the peak memory. Usage:
//   bench_dataops [--records N] [--dir DIR] [--alias NAME --alias-file FILE --server-table T]
// With --alias, a fill of T's NOMBRE on that server alias is timed beside the UPDATE.
#include "BenchTable.h"
#include "dataops/FillPlan.h"
#include "dataops/RecordSearch.h"
#include "dataops/UserSort.h"
#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "db/TSession.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace qb;

namespace {

double ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// ru_maxrss is the process's high-water mark, in kilobytes on Linux. It never falls, so each
// figure printed later is the maximum up to that point.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// SHA-1 of the whole file as hex. Comparing it before and after the failing batch shows whether
// any byte of BENCH.DBF changed.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result().toHex();
}

// Runs one SQL statement through TQuery against `database`, which is the table folder or a server
// alias.
void runSql(const QString& database, const QString& text)
{
    TQuery q;
    q.setDatabaseName(database);
    q.SQL().append(text);
    q.ExecSQL();
}

// Fills a fresh SQLite file with the same rows benchRows gives BENCH.DBF, using its fixed seed.
// Only CODIGO, NOMBRE, CIUDAD and ZONA are filled. The file uses no journal or sync, and all
// inserts go in one transaction. Only the `update` statement is timed, and the file is deleted
// before and after, so each call starts from the same data.
double nativeUpdate(const QString& dir, qint64 n, const char* update)
{
    const QString path = QDir(dir).filePath(QStringLiteral("native.sqlite"));
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE BENCH(CODIGO INTEGER, NOMBRE TEXT,"
                     " CIUDAD TEXT, SALDO REAL, FECHA TEXT, ACTIVO INTEGER, CUPO INTEGER, ZONA TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BENCH (CODIGO, NOMBRE, CIUDAD, ZONA) VALUES(?,?,?,?)", -1, &st, nullptr);
    bench::benchRows(n, [&](const RecordValues& v) {
        // The UTF-8 buffers are temporaries, so SQLITE_TRANSIENT makes SQLite copy them before
        // they go out of scope.
        const QByteArray a = v[1].toString().toUtf8(), b = v[2].toString().toUtf8(), c = v[7].toString().toUtf8();
        sqlite3_bind_int(st, 1, v[0].toInt());
        sqlite3_bind_text(st, 2, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    });
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, update, nullptr, nullptr, nullptr);
    const double took = ms(t);
    sqlite3_close(db);
    QFile::remove(path);
    return took;
}

// Returns an eight-entry list, one entry per bench field in benchFields order, with text only at
// `field`. For example, texts(7, "Z9") targets ZONA.
QStringList texts(int field, const QString& text)
{
    QStringList out(8);
    out[field] = text;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 n = 1000000;
    QString dir, alias, aliasFile, serverTable;
    const QStringList a = app.arguments();
    // Each recognised option takes a value, so the loop stops before the last argument. --keep is
    // not read here, and the temporary folder is removed at exit.
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--records")) n = a[++i].toLongLong();
        else if (a[i] == QLatin1String("--dir")) dir = a[++i];
        else if (a[i] == QLatin1String("--alias")) alias = a[++i];
        else if (a[i] == QLatin1String("--alias-file")) aliasFile = a[++i];
        else if (a[i] == QLatin1String("--server-table")) serverTable = a[++i];
    }
    QTemporaryDir tmp;
    if (dir.isEmpty()) dir = tmp.path();
    QDir().mkpath(dir);
    try {
        std::printf("%lld records\n", static_cast<long long>(n));
        bench::generateBenchTable(dir, n);
        const QString file = QDir(dir).filePath(QStringLiteral("BENCH.DBF"));
        TTable t;
        t.setDatabaseName(dir);
        t.setTableName(QStringLiteral("BENCH.DBF"));
        t.Open();
        const long before = peakKb();
        QElapsedTimer clock;

        clock.start();
        FillPlan::fillTable(t, texts(7, QStringLiteral("Z9")));
        const double fillZona = ms(clock);
        std::printf("fill ZONA with Z9                        %9.1f ms   peak memory %ld KB (before %ld KB)\n", fillZona,
                    peakKb(), before);
        // The table is closed while the SQL UPDATE rewrites the same file, then reopened for the
        // next fill.
        t.Close();
        clock.start();
        runSql(dir, QStringLiteral("UPDATE BENCH.DBF SET ZONA = 'Z9'"));
        std::printf("  UPDATE BENCH.DBF SET ZONA = 'Z9'         %9.1f ms\n", ms(clock));
        std::printf("  native SQLite UPDATE                     %9.1f ms\n", nativeUpdate(dir, n, "UPDATE BENCH SET ZONA = 'Z9'"));
        t.Open();

        clock.start();
        FillPlan::fillTable(t, texts(1, QStringLiteral("<CIUDAD>")));
        std::printf("fill NOMBRE with <CIUDAD>                %9.1f ms\n", ms(clock));
        t.Close();
        clock.start();
        runSql(dir, QStringLiteral("UPDATE BENCH.DBF SET NOMBRE = CIUDAD"));
        std::printf("  UPDATE BENCH.DBF SET NOMBRE = CIUDAD     %9.1f ms\n", ms(clock));
        std::printf("  native SQLite UPDATE                     %9.1f ms\n", nativeUpdate(dir, n, "UPDATE BENCH SET NOMBRE = CIUDAD"));
        t.Open();

        // The record count under the filter is taken before the fill. The fill turns those CIUDAD
        // values into 'Lojx', which the later 'Lojx' filter selects again.
        t.setFilter(QStringLiteral("([CIUDAD] = 'Loja')"));
        t.setFiltered(true);
        const qint64 loja = t.RecordCount();
        clock.start();
        FillPlan::fillTable(t, texts(2, QStringLiteral("Lojx")));
        std::printf("fill CIUDAD under [CIUDAD] = 'Loja'      %9.1f ms   (%lld records)\n", ms(clock), static_cast<long long>(loja));
        t.setFiltered(false);

        TQuery q;
        clock.start();
        createUserSort(t, q, {QStringLiteral("CIUDAD"), QStringLiteral("NOMBRE")});
        std::printf("Ordenar on CIUDAD, NOMBRE                %9.1f ms\n", ms(clock));
        clock.start();
        // USER_SORT now exists, so this second call measures replacing it rather than creating it.
        createUserSort(t, q, {QStringLiteral("CIUDAD"), QStringLiteral("NOMBRE")});
        std::printf("Ordenar replacing USER_SORT              %9.1f ms\n", ms(clock));
        t.setFilter(QStringLiteral("([CIUDAD] = 'Lojx')"));
        t.setFiltered(true);
        clock.start();
        FillPlan::fillTable(t, texts(2, QStringLiteral("Loja")));
        std::printf("fill CIUDAD under the filter, USER_SORT  %9.1f ms\n", ms(clock));
        t.setFiltered(false);
        // Clears the index so the steps below run in natural record order.
        t.setIndexName(QString());

        const QByteArray hash = hashOf(file);
        RecordBatch failing;
        // Only ZONA, the eighth field, is marked as written. The change function throws at record
        // n/2; for example, with 1,000,000 records it throws at 500,000. The file must hash the
        // same afterwards.
        failing.writes = {false, false, false, false, false, false, false, true};
        const qint64 half = n / 2;
        failing.change = [half](qint64 recNo, RecordValues& v) {
            if (recNo == half) throw EDBEngineError(QStringLiteral("falla de prueba"));
            v[7] = QStringLiteral("Z8");
        };
        clock.start();
        try {
            // The exception is expected; only the elapsed time and the file hash matter.
            t.ChangeRecords(failing);
        } catch (const EDBEngineError&) {
        }
        std::printf("fill failing at record %-7lld          %9.1f ms   %s\n", static_cast<long long>(half), ms(clock),
                    hashOf(file) == hash ? "file byte-identical" : "FILE CHANGED");

        // Puts the searched text only in the last record, and then moves to the first record. The
        // search must therefore walk the whole table, and it counts as found only when it stops on
        // the last record.
        t.Last();
        t.Edit();
        t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("Zzyzx Último"));
        t.Post();
        t.First();
        clock.start();
        const SearchOutcome found = searchRecord(t, {QString(), QStringLiteral("Zzyzx")}, false);
        std::printf("Buscar a partial NOMBRE in the last one  %9.1f ms   %s\n", ms(clock),
                    found == SearchOutcome::Found && t.RecNo() == t.RecordCount() ? "found" : "NOT FOUND");
        t.Close();

        // Optional server comparison: it sets the alias file on the session, fills NOMBRE of the
        // given table from CIUDAD, then times the equivalent UPDATE. The table name goes into the
        // SQL text as given.
        if (!alias.isEmpty()) {
            Session().setAliasFile(aliasFile);
            TTable s;
            s.setDatabaseName(alias);
            s.setTableName(serverTable);
            s.Open();
            const qint64 rows = s.RecordCount();
            QStringList fill(s.FieldCount());
            fill[int(s.FieldByName(QStringLiteral("NOMBRE"))->Index())] = QStringLiteral("<CIUDAD>");
            clock.start();
            FillPlan::fillTable(s, fill);
            std::printf("server fill NOMBRE with <CIUDAD>         %9.1f ms   (%lld rows)\n", ms(clock), static_cast<long long>(rows));
            s.Close();
            clock.start();
            runSql(alias, QStringLiteral("UPDATE %1 SET NOMBRE = CIUDAD").arg(serverTable));
            std::printf("  UPDATE %s SET NOMBRE = CIUDAD       %9.1f ms\n", qPrintable(serverTable), ms(clock));
        }
    } catch (const EDBEngineError& e) {
        std::fprintf(stderr, "bench_dataops: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
