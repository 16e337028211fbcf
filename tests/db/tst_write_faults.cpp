// Failing disks under every table writer: the fault shim (tests/db/faultinject, preloaded by
// re-running this executable) makes the Nth write, sync, truncate or rename on the test's
// folder fail, for N = 1, 2 ... until the operation no longer reaches an Nth call. After each
// fault the operation must report it, the table must open with the records it had, and no
// other file of the folder may change or appear.
#include "db/DriverRegistry.h"
#include "db/EDBEngineError.h"
#include "db/TBatchMove.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "db/TableDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace qb;

namespace {

// The shim's controls, found in the process once it is preloaded.
struct Shim {
    void (*arm)(const char* calls, long n, int err, const char* folder) = nullptr;
    void (*disarm)() = nullptr;
    long (*fired)() = nullptr;
    long (*counted)() = nullptr;

    bool load()
    {
        arm = reinterpret_cast<decltype(arm)>(dlsym(RTLD_DEFAULT, "qb_fault_arm"));
        disarm = reinterpret_cast<decltype(disarm)>(dlsym(RTLD_DEFAULT, "qb_fault_disarm"));
        fired = reinterpret_cast<decltype(fired)>(dlsym(RTLD_DEFAULT, "qb_fault_fired"));
        counted = reinterpret_cast<decltype(counted)>(dlsym(RTLD_DEFAULT, "qb_fault_counted"));
        return arm && disarm && fired && counted;
    }
};

enum Op { Post, Append, Empty, BatCopy, BatAppend, SqlUpdate, SqlInsert, SqlDelete, Change };

const QString kLong = QString(700, QLatin1Char('z'));

QVector<FieldDef> fields()
{
    return {{QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
            {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
            {QStringLiteral("NOTA"), ftMemo, 0, 0, false, {}}};
}

void makeTable(const QString& dir, const QString& name, const QVector<RecordValues>& rows)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(name);
    t.CreateTable(fields());
    t.Open();
    for (const RecordValues& r : rows) t.Driver()->appendRecord(r);
    t.Close();
}

// The live records of a table file, one text per record, plus its warnings; an open that
// fails gives its message instead.
QStringList records(const QString& path)
{
    QStringList out;
    auto driver = createDriverForPath(path);
    try {
        driver->open(path, true);
        RecordValues values;
        for (qint64 p = 0; p < driver->physicalCount(); ++p) {
            if (driver->isDeleted(p)) continue;
            driver->readRecord(p, values);
            QStringList cells;
            for (const QVariant& v : values) cells << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
            out << cells.join(QLatin1Char('|'));
        }
        for (const QString& w : driver->warnings()) out << QStringLiteral("warning: ") + w;
    } catch (const EDBEngineError& e) {
        out << QStringLiteral("open failed: ") + e.message();
    }
    return out;
}

// Every file under `dir` (hidden ones and subfolders included) with its bytes, preceded by
// its inode number: a file replaced by another of the same bytes counts as changed (a lock
// file so replaced loses the locks of other processes).
std::map<QString, QByteArray> files(const QString& dir)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        out[QDir(dir).relativeFilePath(path)] = QByteArray::number(qulonglong(st.st_ino)) + ':' +
            (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return out;
}

bool belongsToTable(const QString& relative, const QString& base)
{
    return QFileInfo(relative).completeBaseName().compare(base, Qt::CaseInsensitive) == 0 && !relative.contains(QLatin1Char('/'));
}

void runOperation(Op op, const QString& dir, const QString& table, const QString& source)
{
    switch (op) {
    case Post:
    case Append: {
        TTable t;
        t.setDatabaseName(dir);
        t.setTableName(table);
        t.Open();
        try {
            if (op == Post) {
                t.First();
                t.Edit();
            } else {
                t.Append();
                t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(4);
            }
            t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("Cambiado"));
            t.FieldByName(QStringLiteral("NOTA"))->setAsString(kLong);
            t.Post();
        } catch (...) {
            t.Cancel();
            throw;
        }
        return;
    }
    case Empty: {
        TTable t; // as the main window's 'Clarear' does it: closed, then in exclusive use
        t.setDatabaseName(dir);
        t.setTableName(table);
        t.setExclusive(true);
        t.EmptyTable();
        return;
    }
    case BatCopy:
    case BatAppend: {
        TTable src, dest;
        src.setDatabaseName(dir);
        src.setTableName(source);
        src.Open();
        dest.setDatabaseName(dir);
        dest.setTableName(table);
        TBatchMove move;
        move.Source = &src;
        move.Destination = &dest;
        move.Mode = op == BatCopy ? batCopy : batAppend;
        move.Execute();
        return;
    }
    case Change: { // the batch change of every record (as "Llenar" does it)
        TTable t;
        t.setDatabaseName(dir);
        t.setTableName(table);
        t.Open();
        RecordBatch b;
        b.reads = {false, true};
        b.writes = {false, true, true};
        b.change = [](qint64, RecordValues& v) { v[1] = v[1].toString() + QStringLiteral("x"); v[2] = kLong; };
        t.ChangeRecords(b);
        return;
    }
    case SqlUpdate:
    case SqlInsert:
    case SqlDelete: {
        TQuery q;
        q.setDatabaseName(dir);
        if (op == SqlUpdate)
            q.SQL().append(QStringLiteral("UPDATE %1 SET NOMBRE = NOMBRE || 'x', NOTA = '%2'").arg(table, kLong));
        else if (op == SqlInsert)
            q.SQL().append(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, source));
        else
            q.SQL().append(QStringLiteral("DELETE FROM %1 WHERE CODIGO >= 2").arg(table));
        q.ExecSQL();
        return;
    }
    }
}

} // namespace

class TestWriteFaults : public QObject {
    Q_OBJECT
    Shim m_shim;

private slots:
    void initTestCase() { QVERIFY2(m_shim.load(), "the fault shim is not loaded"); }

    void faultAtEveryCall_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("liveAfter"); // records once the operation succeeds
        QTest::addColumn<int>("err");
        const struct { const char* name; Op op; int liveAfter; } ops[] = {
            {"post", Post, 3},           {"append", Append, 4},        {"empty", Empty, 0},
            {"batch copy", BatCopy, 2},  {"batch append", BatAppend, 5}, {"sql update", SqlUpdate, 3},
            {"sql insert", SqlInsert, 5}, {"sql delete", SqlDelete, 1}, {"batch change", Change, 3},
        };
        for (const char* ext : {"DBF", "DB", "TXT"})
            for (const auto& o : ops)
                for (const int err : {ENOSPC, EIO})
                    QTest::addRow("%s %s %s", ext, o.name, err == ENOSPC ? "ENOSPC" : "EIO")
                        << QString::fromLatin1(ext) << int(o.op) << o.liveAfter << err;
    }

    void faultAtEveryCall()
    {
        QFETCH(QString, ext);
        QFETCH(int, op);
        QFETCH(int, liveAfter);
        QFETCH(int, err);
        const QString table = QStringLiteral("T.") + ext, source = QStringLiteral("S.") + ext;
        const QString memo = QString(300, QLatin1Char('m'));
        for (long n = 1;; ++n) {
            QVERIFY2(n < 500, "the operation never ends without a fault");
            // In memory where there is such a folder: syncs cost nothing there.
            QTemporaryDir tmp((QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                              QStringLiteral("/tst_write_faults-XXXXXX"));
            const QString dir = QFileInfo(tmp.path()).canonicalFilePath();
            makeTable(dir, table, {{1, QStringLiteral("Ana"), memo}, {2, QStringLiteral("Luis"), QVariant()},
                                   {3, QStringLiteral("Eva"), memo + memo}});
            makeTable(dir, source, {{10, QStringLiteral("Rui"), memo}, {11, QStringLiteral("Paz"), QStringLiteral("corta")}});
            const QStringList before = records(QDir(dir).filePath(table));
            const auto filesBefore = files(dir);

            QString error;
            bool failed = false;
            m_shim.arm("any", n, err, QFile::encodeName(dir).constData());
            try {
                runOperation(Op(op), dir, table, source);
            } catch (const EDBEngineError& e) {
                failed = true;
                error = e.message();
            }
            m_shim.disarm();
            const long fired = m_shim.fired();
            const QStringList after = records(QDir(dir).filePath(table));
            const QByteArray where = QStringLiteral("call %1: %2").arg(n).arg(error).toUtf8();

            if (!failed) {
                // No Nth call (the operation ran as without the shim), or a failed call the
                // operation could do without: either way it must be complete.
                QVERIFY2(fired > 0 || n > 1, "the operation made no call the shim counts");
                QVERIFY2(after != before, where.constData());
                QCOMPARE(after.size(), liveAfter);
            } else {
                QVERIFY2(fired > 0, where.constData());
                QVERIFY2(!error.trimmed().isEmpty(), where.constData());
                if (Op(op) == BatAppend) {
                    // Records go in one by one: those appended before the fault stay, each whole.
                    QCOMPARE(after.mid(0, before.size()), before);
                    QCOMPARE(after.mid(before.size()), records(QDir(dir).filePath(source)).mid(0, after.size() - before.size()));
                } else {
                    QCOMPARE(after, before);
                }
            }
            // The table's own files may change (only as the check above allows); no other
            // file may, and none may be left behind or go missing.
            const auto filesAfter = files(dir);
            QStringList changed;
            for (const auto& [name, bytes] : filesAfter) {
                const bool ofTable = belongsToTable(name, QStringLiteral("T"));
                const auto old = filesBefore.find(name);
                if (old == filesBefore.end()) {
                    if (failed || !ofTable) changed << name + QStringLiteral(" (new)");
                } else if (old->second != bytes && !ofTable) {
                    changed << name;
                }
            }
            for (const auto& [name, bytes] : filesBefore)
                if (!filesAfter.count(name) && (failed || !belongsToTable(name, QStringLiteral("T"))))
                    changed << name + QStringLiteral(" (gone)");
            QVERIFY2(changed.isEmpty(), (QString::fromUtf8(where) + QStringLiteral(": ") + changed.join(QStringLiteral(", "))).toUtf8());
            if (fired == 0) return;
        }
    }

    // A folder without hard links (FAT, exFAT: link() answers EPERM) still takes a batch copy
    // over an existing table: the old files are kept as copies until the new ones are in place.
    void batchCopyWhereHardLinksAreRefused()
    {
        QTemporaryDir tmp;
        const QString dir = QFileInfo(tmp.path()).canonicalFilePath();
        makeTable(dir, QStringLiteral("T.DBF"), {{1, QStringLiteral("Ana"), QString(300, QLatin1Char('m'))}});
        makeTable(dir, QStringLiteral("S.DBF"), {{10, QStringLiteral("Rui"), QStringLiteral("corta")},
                                                 {11, QStringLiteral("Paz"), QVariant()}});
        m_shim.arm("link", -1, EPERM, QFile::encodeName(dir).constData());
        QString error;
        try {
            runOperation(BatCopy, dir, QStringLiteral("T.DBF"), QStringLiteral("S.DBF"));
        } catch (const EDBEngineError& e) {
            error = e.message();
        }
        m_shim.disarm();
        QVERIFY2(m_shim.fired() > 0, "no hard link was asked for");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(records(QDir(dir).filePath(QStringLiteral("T.DBF"))), records(QDir(dir).filePath(QStringLiteral("S.DBF"))));
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral(".qb-copy")),
                 QStringList());
    }

    // When a file of the new table cannot be moved into place and putting the old ones back
    // fails too, the old files are not deleted: the message names the folder that keeps them.
    void batchCopyKeepsTheOldFilesWhenTheyCannotBePutBack()
    {
        QTemporaryDir tmp;
        const QString dir = QFileInfo(tmp.path()).canonicalFilePath();
        const auto fill = [&] {
            makeTable(dir, QStringLiteral("T.DBF"), {{1, QStringLiteral("Ana"), QString(300, QLatin1Char('m'))}});
            makeTable(dir, QStringLiteral("S.DBF"), {{10, QStringLiteral("Rui"), QStringLiteral("corta")}});
        };
        fill();
        // Count the renames of a copy that succeeds: the last two move T.DBF and T.DBT into place.
        m_shim.arm("rename", 0, EIO, QFile::encodeName(dir).constData());
        runOperation(BatCopy, dir, QStringLiteral("T.DBF"), QStringLiteral("S.DBF"));
        m_shim.disarm();
        const long renames = m_shim.counted();
        QVERIFY(renames >= 2);
        fill();
        const QStringList before = records(QDir(dir).filePath(QStringLiteral("T.DBF")));

        // The move of T.DBT and every rename after it fail.
        m_shim.arm("rename", -renames, EIO, QFile::encodeName(dir).constData());
        QString error;
        try {
            runOperation(BatCopy, dir, QStringLiteral("T.DBF"), QStringLiteral("S.DBF"));
        } catch (const EDBEngineError& e) {
            error = e.message();
        }
        m_shim.disarm();
        const QString marker = QStringLiteral("los archivos anteriores de la tabla están en ");
        QVERIFY2(error.contains(marker), qPrintable(error));
        const QString keep = error.mid(error.indexOf(marker) + marker.size()).trimmed();
        QVERIFY2(QFileInfo(keep).isDir(), qPrintable(keep));
        QCOMPARE(records(QDir(keep).filePath(QStringLiteral("T.DBF"))), before);
    }
};

namespace {

// The path of the sanitizer runtime this process was started with, if any: it must come
// first in LD_PRELOAD.
int findSanitizerRuntime(struct dl_phdr_info* info, size_t, void* out)
{
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "libasan.so") || std::strstr(name, "libclang_rt.asan"))) {
        *static_cast<QByteArray*>(out) = name;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!dlsym(RTLD_DEFAULT, "qb_fault_arm")) {
        // Run again with the shim preloaded.
        if (qgetenv("QB_FAULT_REEXEC") == "1") {
            std::fprintf(stderr, "tst_write_faults: %s could not be preloaded\n", QB_FAULTINJECT_PATH);
            return 1;
        }
        QByteArray preload;
        dl_iterate_phdr(findSanitizerRuntime, &preload);
        if (!preload.isEmpty()) preload += ':';
        preload += QB_FAULTINJECT_PATH;
        const QByteArray previous = qgetenv("LD_PRELOAD");
        if (!previous.isEmpty()) preload += ':' + previous;
        setenv("LD_PRELOAD", preload.constData(), 1);
        setenv("QB_FAULT_REEXEC", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("tst_write_faults: execv");
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestWriteFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_write_faults.moc"
