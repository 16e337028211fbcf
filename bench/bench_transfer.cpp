// Transfer benchmark on BENCH.DBF: the text import of its "|" export into an empty .DBF beside
// sqlite3's `.import` of the same file into a native table with the same columns in a new
// database file (goal: at most 2x), then an update of --update lines by CODIGO and an
// AppendFromTable of the whole table (reported without a goal). Usage:
//   bench_transfer [--records N] [--dir DIR] [--keep] [--update N] [--export FILE] [--only import|update|append]
// (the import runs always: the update works on its table).
// --export names an existing "|" export of BENCH.DBF to import (else one is written, untimed).
// Run under the locale the export should use (bench/run.sh sets a Spanish one).
#include "BenchFolder.h"
#include "BenchTable.h"
#include "db/TTable.h"
#include "transfer/TableMove.h"
#include "transfer/TextExport.h"
#include "transfer/TextImport.h"
#include "transfer/TransferError.h"
#include "transfer/UpdateFromText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace qb;
using namespace qb::transfer;

namespace {

void line(const char* what, double ms, const QString& tail = {})
{
    std::printf("%-44s %10.1f ms   %s\n", what, ms, tail.toUtf8().constData());
    std::fflush(stdout);
}

// An empty table of the bench's columns, replacing any earlier one.
void createEmpty(const QString& dir, const QString& name)
{
    for (const QString& ext : {QStringLiteral(".DBF"), QStringLiteral(".DBT"), QStringLiteral(".MDX")})
        QFile::remove(dir + QLatin1Char('/') + QString(name).replace(QStringLiteral(".DBF"), ext));
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(name);
    t.CreateTable(bench::benchFields());
}

qint64 recordCount(const QString& dir, const QString& name)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(name);
    t.Open();
    return t.RecordCount();
}

void requireClean(const TextRunResult& r, const char* what)
{
    if (r.changed()) return;
    std::fprintf(stderr, "%s failed:\n%s\n", what, r.errors.mid(0, 5).join(QLatin1Char('\n')).toUtf8().constData());
    std::exit(1);
}

// sqlite3 `.import` of `file` into a new database: answers the milliseconds, -1 without sqlite3.
double sqliteImport(const QString& dbFile, const QString& file)
{
    QFile::remove(dbFile);
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"),
            {dbFile,
             QStringLiteral("CREATE TABLE bench(CODIGO INTEGER, NOMBRE TEXT, CIUDAD TEXT, SALDO REAL, FECHA TEXT,"
                            " ACTIVO INTEGER, CUPO INTEGER, ZONA TEXT)"),
             QStringLiteral(".mode csv"), QStringLiteral(".separator \"|\""),
             QStringLiteral(".import '%1' bench").arg(file)});
    if (!p.waitForStarted()) return -1;
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (p.exitCode() != 0) std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bench::BenchFolder folder(args, 1000000);
    qint64 updates = 100000;
    QString exportFile = folder.filePath(QStringLiteral("transfer-export.txt"));
    if (const int i = int(args.indexOf(QStringLiteral("--update"))); i > 0 && i + 1 < args.size()) updates = args[i + 1].toLongLong();
    QString only;
    if (const int i = int(args.indexOf(QStringLiteral("--only"))); i > 0 && i + 1 < args.size()) only = args[i + 1];
    auto runs = [&only](const char* part) { return only.isEmpty() || only == QLatin1String(part); };
    if (const int i = int(args.indexOf(QStringLiteral("--export"))); i > 0 && i + 1 < args.size()) exportFile = args[i + 1];
    const QString dir = folder.path();
    const qint64 n = folder.records();
    try {
        bench::generateBenchTable(dir, n);
        const qint64 total = recordCount(dir, QStringLiteral("BENCH.DBF"));
        if (!QFile::exists(exportFile)) { // untimed
            TTable source;
            source.setDatabaseName(dir);
            source.setTableName(QStringLiteral("BENCH.DBF"));
            source.Open();
            TextExportOptions o;
            o.fileName = exportFile;
            exportToText(source, o);
        }

        // Import into an empty .DBF, and sqlite3's .import of the same file.
        createEmpty(dir, QStringLiteral("IMPORT.DBF"));
        TextImportOptions in;
        in.databaseName = dir;
        in.tableName = QStringLiteral("IMPORT.DBF");
        in.fileName = exportFile;
        QElapsedTimer t;
        t.start();
        const TextRunResult imported = TextImport::run(in);
        const double importMs = double(t.nsecsElapsed()) / 1e6;
        requireClean(imported, "import");
        const qint64 got = recordCount(dir, QStringLiteral("IMPORT.DBF"));
        line("text import into an empty .DBF", importMs, QStringLiteral("%1 records").arg(got));
        if (got != total) {
            std::fprintf(stderr, "import: %lld records of %lld\n", qlonglong(got), qlonglong(total));
            return 1;
        }
        if (runs("import")) {
            const double liteMs = sqliteImport(folder.filePath(QStringLiteral("transfer-native.sqlite")), exportFile);
            if (liteMs < 0) std::printf("sqlite3 not installed (apt-get install sqlite3) - comparison skipped\n");
            else line("sqlite3 .import (native table, new file)", liteMs,
                      QStringLiteral("import / sqlite3 = %1 (goal <= 2)").arg(importMs / liteMs, 0, 'f', 2));
        }

        // Update of `updates` lines by CODIGO, spread over the table, on a copy of the import.
        if (runs("update")) {
            const QString updateFile = folder.filePath(QStringLiteral("transfer-update.txt"));
            {
                QFile f(updateFile);
                f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                const qint64 step = std::max<qint64>(1, total / std::max<qint64>(1, updates));
                QByteArray text;
                for (qint64 i = 0; i < updates; ++i)
                    text += QByteArray::number(((i * step) % total) + 1) + '|' + QByteArray::number(i % 997) + ",5\r\n";
                f.write(text);
            }
            QFile::remove(folder.filePath(QStringLiteral("UPDATE.DBF")));
            QFile::copy(folder.filePath(QStringLiteral("IMPORT.DBF")), folder.filePath(QStringLiteral("UPDATE.DBF")));
            TextImportOptions up;
            up.databaseName = dir;
            up.tableName = QStringLiteral("UPDATE.DBF");
            up.fileName = updateFile;
            up.columns = QStringLiteral("CODIGO,SALDO");
            t.restart();
            const TextRunResult updated = UpdateFromText::run(up);
            const double updateMs = double(t.nsecsElapsed()) / 1e6;
            requireClean(updated, "update");
            line("update from text by CODIGO", updateMs,
                 QStringLiteral("%1 lines, %2 notices").arg(updated.lines).arg(updated.notices.size()));
        }
        if (!runs("append")) return 0;

        // AppendFromTable of the whole table into an empty one.
        createEmpty(dir, QStringLiteral("APPEND.DBF"));
        TTable target;
        target.setDatabaseName(dir);
        target.setTableName(QStringLiteral("APPEND.DBF"));
        target.Open();
        t.restart();
        const TableMoveResult moved = appendFromTable(target, folder.filePath(QStringLiteral("BENCH.DBF")));
        const double appendMs = double(t.nsecsElapsed()) / 1e6;
        target.Close();
        line("AppendFromTable of the whole table", appendMs, QStringLiteral("%1 records").arg(moved.records));
    } catch (const QuillbrookError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
