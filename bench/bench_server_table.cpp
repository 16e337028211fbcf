// Server table benchmark: a 1,000,000-row PostgreSQL table (a private server started here
// with tests/support/pg-test-server.sh) opened as a table and shown through the grid model:
// open and first screen, a jump to the end and back, a scrollbar drag down and up and a
// page-by-page walk (each step reads one screen of cells; the largest step is the longest
// the event loop would wait), a filter the server takes, a secondary order, an edit and an
// append by primary key. For comparison, the time to read every key (what opening cost when
// it listed them). Usage: bench_server_table [--rows N] [--keep]
#include "db/DataSetModel.h"
#include "db/EDBEngineError.h"
#include "db/TDataSource.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/server/ServerTableDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace qb;

namespace {

// Starts a throwaway PostgreSQL server through the script built in as QB_PG_SCRIPT, writes an
// aliases file naming it PG, fills BIG with generated rows, then times tables shown through a
// TDataSource and DataSetModel. Each Shown bundles a table, its source and its model, and
// openShown wires them in that order before reading the first screen. steps times a list of screen
// tops and reads the driver's statement counter before and after; statementsOf reaches that
// counter through a "table" property openShown puts on the model. kScreenRows is both the height
// of one screen and the stride of the page walks. The server is stopped after the try block, so a
// caught engine error still shuts it down.
constexpr int kScreenRows = 40;

// Flushes after each line so results show while later, possibly long, steps are still running.
void line(const char* what, double ms, const QString& tail = {})
{
    std::printf("%-46s %10.1f ms   %s\n", what, ms, tail.toUtf8().constData());
    std::fflush(stdout);
}

// nsecsElapsed keeps sub-millisecond precision, which matters for screen steps that finish in well
// under a millisecond.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Runs a statement that returns no rows on the PG alias; each call builds its own TQuery.
void exec(const QString& sql)
{
    TQuery q;
    q.setDatabaseName(QStringLiteral("PG"));
    q.SQL().append(sql);
    q.ExecSQL();
}

// One screen of cells from `top`, as the grid paints it.
void screen(DataSetModel& model, int top)
{
    // The bound is clamped to rowCount, so a top near the end reads only the rows left; every
    // column of each row goes through data(), as a paint would.
    for (int r = top; r < std::min(top + kScreenRows, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c) model.data(model.index(r, c));
}

qint64 statementsOf(DataSetModel& model)
{
    // The table comes from the dynamic property openShown set on the model; if that is missing, is
    // not a TTable, or its driver is not a ServerTableDriver, the answer is -1.
    auto* t = qobject_cast<TTable*>(model.property("table").value<QObject*>());
    auto* d = t ? dynamic_cast<ServerTableDriver*>(t->Driver()) : nullptr;
    return d ? d->readStats().statements : -1;
}

// Steps through the screens `tops`; the largest and the total time, the statements sent.
QString steps(DataSetModel& model, const std::vector<int>& tops, double* largest)
{
    // The count is the difference of two cumulative readings: 1200 before and 1212 after reports
    // 12 statements; two readings of -1 report 0.
    const qint64 before = statementsOf(model);
    double worst = 0, total = 0;
    for (int top : tops) {
        QElapsedTimer t;
        t.start();
        screen(model, top);
        const double ms = msSince(t);
        worst = std::max(worst, ms);
        total += ms;
    }
    *largest = worst;
    return QStringLiteral("%1 steps, total %2 ms, %3 statements").arg(tops.size()).arg(total, 0, 'f', 1).arg(statementsOf(model) - before);
}

// Members are destroyed in reverse order, so the model goes first, then the source, then the
// table; the model holds a pointer to the source and the source to the table.
struct Shown {
    TTable table;
    TDataSource source;
    std::unique_ptr<DataSetModel> model;
};

// The time covers setting up, opening, wiring source and model and reading the first screen. An
// empty index keeps the table's default order; the filter is set and switched on only when it is
// not empty.
double openShown(Shown& s, const QString& index, const QString& filter)
{
    QElapsedTimer t;
    t.start();
    s.table.setDatabaseName(QStringLiteral("PG"));
    s.table.setTableName(QStringLiteral("BIG"));
    s.table.setIndexName(index);
    if (!filter.isEmpty()) {
        s.table.setFilter(filter);
        s.table.setFiltered(true);
    }
    s.table.Open();
    s.source.setDataSet(&s.table);
    s.model = std::make_unique<DataSetModel>(&s.source);
    // Lets statementsOf find this table's driver later.
    s.model->setProperty("table", QVariant::fromValue<QObject*>(&s.table));
    screen(*s.model, 0);
    return msSince(t);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    bool keep = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // A --rows with no value after it is ignored; a value that is not a number gives toInt's
        // 0.
        if (args[i] == QLatin1String("--rows") && i + 1 < args.size()) rows = args[++i].toInt();
        else if (args[i] == QLatin1String("--keep")) keep = true;
    }
    // dir holds only the aliases file and goes away at the end of main; the server's data lives in
    // pgDir, named by this process's id.
    QTemporaryDir dir;
    const QString pgDir = QDir::tempPath() + QStringLiteral("/qb-pg-%1").arg(QCoreApplication::applicationPid());
    // bounded(20000) answers 0 to 19999, so the port falls in 20000 to 39999.
    const int port = 20000 + int(QRandomGenerator::global()->bounded(20000));
    QProcess pg;
    pg.start(QStringLiteral(QB_PG_SCRIPT), {QStringLiteral("start"), pgDir, QString::number(port)});
    // Waits up to two minutes for the start script; a timeout or a nonzero exit ends the run
    // before the server is used or stopped.
    if (!pg.waitForFinished(120000) || pg.exitCode() != 0) {
        std::fprintf(stderr, "could not start PostgreSQL: %s\n", pg.readAllStandardError().constData());
        return 1;
    }
    int status = 0;
    try {
        QFile f(dir.path() + QStringLiteral("/aliases.ini"));
        f.open(QIODevice::WriteOnly);
        // The alias's Host is the server folder pgDir, and its port the one passed to the start
        // script; lines end in CR LF.
        f.write(QStringLiteral("[PG]\r\nType=POSTGRESQL\r\nHost=%1\r\nPort=%2\r\nDatabase=qbtest\r\nUser=postgres\r\n").arg(pgDir).arg(port).toUtf8());
        f.close();
        Session().setAliasFile(f.fileName());
        Session().setPasswordPrompt({});
        QElapsedTimer fill;
        fill.start();
        exec(QStringLiteral("CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), CIUDAD VARCHAR(30), "
                            "SALDO NUMERIC(12,2), ALTA DATE)"));
        // generate_series gives ids 1 to rows. Id N gets city number N % 5, with 1 added because
        // the array starts at 1; a balance (N % 100000) / 100.0; and a date N % 9000 days after
        // the fixed start. For N = 7: Loja, 0.07, seven days after the start.
        exec(QStringLiteral("INSERT INTO BIG SELECT N, 'Cliente ' || N, (ARRAY['Quito','Cuenca','Loja','Ibarra','Ambato'])[1 + N % 5], "
                            "(N % 100000) / 100.0, DATE '2000-01-01' + (N % 9000) FROM generate_series(1, %1) AS G(N)").arg(rows));
        exec(QStringLiteral("CREATE INDEX POR_CIUDAD ON BIG (CIUDAD)"));
        // Refreshes the planner's statistics for the freshly filled table before anything is
        // timed.
        exec(QStringLiteral("VACUUM ANALYZE BIG"));
        line("fill the table (untimed part)", msSince(fill), QStringLiteral("%1 rows").arg(rows));

        {
            QElapsedTimer t;
            t.start();
            TQuery q;
            q.setDatabaseName(QStringLiteral("PG"));
            q.SQL().append(QStringLiteral("SELECT ID FROM BIG ORDER BY ID"));
            q.Open();
            qint64 n = 0;
            for (q.First(); !q.Eof(); q.Next()) ++n;
            line("every key read (what opening used to do)", msSince(t), QStringLiteral("%1 keys").arg(n));
        }

        Shown s;
        double ms = openShown(s, QString(), QString());
        line("open + first screen", ms, QStringLiteral("%1 rows").arg(s.model->rowCount()));
        // Top of the last full screen: with 1,000,000 rows, 999,960.
        const int last = s.model->rowCount() - kScreenRows;
        double worst = 0;
        QString tail = steps(*s.model, {last, 0}, &worst);
        line("jump to the end and back: largest step", worst, tail);
        std::vector<int> drag;
        // The qint64 cast keeps last * i from overflowing int, which it would for tables above
        // about 43 million rows. With last = 999,960 the tops go 19,999, 39,998 and so on to
        // 999,960, then the second loop goes back down to 0.
        for (int i = 1; i <= 50; ++i) drag.push_back(int(qint64(last) * i / 50));
        for (int i = 49; i >= 0; --i) drag.push_back(int(qint64(last) * i / 50));
        tail = steps(*s.model, drag, &worst);
        line("scrollbar drag down and up: largest step", worst, tail);
        std::vector<int> pages;
        // Tops start at last/2 and rise one screen at a time 500 times: with 1,000,000 rows,
        // 499,980 up to 519,940.
        for (int i = 0; i < 500; ++i) pages.push_back(last / 2 + i * kScreenRows);
        for (int i = 499; i >= 0; --i) pages.push_back(last / 2 - i * kScreenRows);
        tail = steps(*s.model, pages, &worst);
        line("page down 500 and up 500: largest step", worst, tail);

        {
            QElapsedTimer t;
            t.start();
            // Moves to the middle record by number, changes SALDO and posts it; RecNo is printed
            // to show where the cursor stands afterwards.
            s.table.setRecNo(rows / 2);
            s.table.Edit();
            s.table.FieldByName(QStringLiteral("SALDO"))->setAsFloat(12.5);
            s.table.Post();
            line("edit a record in the middle by its key", msSince(t), QStringLiteral("RecNo %1").arg(s.table.RecNo()));
            t.restart();
            s.table.Append();
            // ID is the NOT NULL primary key, so the new record needs one; rows + 1 is one past
            // the largest generated id.
            s.table.FieldByName(QStringLiteral("ID"))->setAsInteger(rows + 1);
            s.table.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("Nuevo"));
            s.table.Post();
            line("append a record", msSince(t), QStringLiteral("RecNo %1 of %2").arg(s.table.RecNo()).arg(s.table.RecordCount()));
        }

        Shown filtered;
        // With the generated cities, ids with N % 5 = 2 are Loja, so the filter matches 200,000 of
        // 1,000,000 rows; the appended record has no city and is left out.
        ms = openShown(filtered, QString(), QStringLiteral("CIUDAD = 'Loja'"));
        line("filter CIUDAD = 'Loja': open + first screen", ms, QStringLiteral("%1 rows").arg(filtered.model->rowCount()));
        tail = steps(*filtered.model, {filtered.model->rowCount() - kScreenRows, 0}, &worst);
        line("  jump to the end and back: largest step", worst, tail);

        Shown o;
        // POR_CIUDAD is the index made on CIUDAD while filling, opened here as the table's order.
        ms = openShown(o, QStringLiteral("POR_CIUDAD"), QString());
        line("order POR_CIUDAD: open + first screen", ms, QStringLiteral("%1 rows").arg(o.model->rowCount()));
        tail = steps(*o.model, {o.model->rowCount() - kScreenRows, 0}, &worst);
        line("  jump to the end and back: largest step", worst, tail);
        std::vector<int> opages;
        // This walk starts at row 0 and only goes down: tops 0, 40, up to 7,960.
        for (int i = 0; i < 200; ++i) opages.push_back(i * kScreenRows);
        tail = steps(*o.model, opages, &worst);
        line("  page down 200 from the top: largest step", worst, tail);
    } catch (const EDBEngineError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        status = 1;
    }
    // With --keep the server stays up and its folder and port are printed so it can be reached.
    if (!keep) QProcess::execute(QStringLiteral(QB_PG_SCRIPT), {QStringLiteral("stop"), pgDir});
    else std::printf("server left running in %s, port %d\n", pgDir.toUtf8().constData(), port);
    return status;
}
