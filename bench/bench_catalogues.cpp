// Code catalogue benchmark on a generated 100,000-record dBASE catalogue (N1 to N4, id,
// raiz, consecutiv), records stored shuffled and walked in USER_SORT on N1..N4: "CIE 10"
// with both memos filled, "Actividades" at 4 levels, and a run failing at its last record
// (raiz too narrow) with its undo. Prints milliseconds and the peak memory. Usage:
//   bench_catalogues [--records N]
#include "dataops/CodeCatalogues.h"
#include "db/EDBEngineError.h"
#include "db/TTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace qb;

namespace {

double ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Level texts from a shuffled number: 10 chapters, 100 groups, 1000 blocks, the rest items.
// narrow: a level-1 record every ten, level 2 between, ids from 10,001 and a raiz of five
// digits, so the parents of the last tenth (ids above 99,999) do not fit.
void makeCatalogue(const QString& dir, const QString& name, qint64 n, bool narrow)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(name);
    QVector<FieldDef> defs;
    for (int k = 1; k <= 4; ++k) defs.push_back({QStringLiteral("N%1").arg(k), ftString, 12, 0, false, {}});
    defs.push_back({QStringLiteral("ID"), ftInteger, 9, 0, false, {}});
    defs.push_back({QStringLiteral("RAIZ"), ftInteger, narrow ? 5 : 9, 0, false, {}});
    defs.push_back({QStringLiteral("CONSECUTIV"), ftString, 10, 0, false, {}});
    t.CreateTable(defs);
    t.Open();
    RecordValues v(7);
    quint32 seed = 777;
    for (qint64 i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const qint64 r = qint64((seed >> 8) % quint32(n));
        v[0] = QStringLiteral("C%1").arg(r % 10);
        v[1] = QStringLiteral("G%1").arg(r % 100);
        v[2] = QStringLiteral("B%1").arg(r % 1000);
        v[3] = QStringLiteral("I%1").arg(r, 7, 10, QLatin1Char('0'));
        v[4] = int(i + 1);
        if (narrow) {
            v[0] = i % 10 == 0 ? QStringLiteral("C%1").arg(i) : QString();
            v[1] = i % 10 == 0 ? QString() : QStringLiteral("G%1").arg(i);
            v[2] = v[3] = QString();
            v[4] = int(i + 10001);
        }
        v[5] = 0;
        v[6] = QStringLiteral("K%1").arg(i + 1);
        t.Driver()->appendRecord(v);
    }
    t.AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3"), QStringLiteral("N4")});
    t.Close();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 n = 100000;
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--records")));
    if (at > 0 && at + 1 < args.size()) n = args[at + 1].toLongLong();
    QTemporaryDir dir;
    makeCatalogue(dir.path(), QStringLiteral("CAT.DBF"), n, false);
    makeCatalogue(dir.path(), QStringLiteral("NARROW.DBF"), n, true);
    try {
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("CAT.DBF"));
        t.setIndexName(QStringLiteral("USER_SORT"));
        t.Open();
        QPlainTextEdit nodes, items;
        nodes.show();
        items.show();
        QElapsedTimer timer;
        timer.start();
        Cie10Tree tree;
        QString error;
        BuildCie10Tree(t, tree, &error);
        nodes.setPlainText(tree.nodes);
        items.setPlainText(tree.items);
        app.processEvents();
        std::printf("CIE 10, %lld records, both memos shown: %.1f ms\n", n, ms(timer));

        timer.restart();
        ParentAssignment result;
        AssignCatalogueParents(t, 4, result, &error);
        std::printf("Actividades, 4 levels, USER_SORT: %.1f ms (%lld written)\n", ms(timer), result.written);
        t.Close();

        TTable narrow;
        narrow.setDatabaseName(dir.path());
        narrow.setTableName(QStringLiteral("NARROW.DBF"));
        narrow.Open();
        timer.restart();
        try {
            AssignCatalogueParents(narrow, 4, result, &error);
            std::printf("Actividades on NARROW did not fail\n");
        } catch (const EDBEngineError& e) {
            std::printf("Actividades failing and undone: %.1f ms (%s)\n", ms(timer), qPrintable(e.message().left(70)));
        }
    } catch (const EDBEngineError& e) {
        std::printf("error: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("peak memory: %ld kB\n", peakKb());
    return 0;
}
