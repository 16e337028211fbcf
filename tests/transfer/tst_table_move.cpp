// Table moves on dBASE, Paradox and an SQLite alias: append and replace add or swap the
// records, and a failure at record 3 or a cancel at record 2000 leaves the destination as it
// was; a replace from the table itself and an unreadable source are refused; copying into an
// existing database table is asked first.
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "transfer/TableMove.h"
#include "transfer/TransferError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::transfer;

namespace {

// Runs append, replace and export moves against file tables (.DBF and .DB) and a SQLite alias.
// makeTarget builds each destination fresh and returns a reader of its stored state: the bytes of
// every CLIENTES.* file, or the rows read back from the alias. A test reads that state before each
// bad move and compares it afterwards, and also checks that the open TTable still reports the old
// record count. The sources BUENA, MALA, LARGA and ROTA are built once in initTestCase. CancelAt
// stops a move once the reported progress reaches its count, records the text of each question and
// answers no by default.
struct CancelAt : TransferObserver {
    qint64 at;
    explicit CancelAt(qint64 n) : at(n) {}
    qint64 last = 0;
    QStringList asked;
    bool answer = false;
    void progress(qint64 lines) override { last = lines; }
    bool cancelled() override { return at > 0 && last >= at; }
    bool ask(const TransferQuestion& q) override { asked << q.text; return answer; }
};

// Runs one statement on the alias; a failure throws out of ExecSQL.
void exec(const QString& database, const QString& sql)
{
    TQuery q;
    q.setDatabaseName(database);
    q.SQL().append(sql);
    q.ExecSQL();
}

// A file table with (ID, NOMBRE) rows; ID's type given (a text ID makes rows that fail).
void makeFileTable(const QString& path, TFieldType idType, const QList<QPair<QString, QString>>& rows)
{
    // Each row goes through Append, setAsString and Post, so the table converts every text
    // according to the field's type.
    TTable t;
    t.setDatabaseName(QFileInfo(path).absolutePath());
    t.setTableName(QFileInfo(path).fileName());
    t.CreateTable({{QStringLiteral("ID"), idType, 10, 0, false, {}}, {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}}});
    t.Open();
    for (const auto& r : rows) {
        t.Append();
        t.FieldByName(QStringLiteral("ID"))->setAsString(r.first);
        t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(r.second);
        t.Post();
    }
}

// Joins the first two columns as ID:NOMBRE with commas, for example "1:Ana,2:Luis"; rows are read
// by index, without moving the cursor.
QString rowsOf(TTable& t)
{
    QStringList out;
    for (qint64 r = 0; r < t.rowCount(); ++r) out << t.rowValue(r, 0).toString() + QLatin1Char(':') + t.rowValue(r, 1).toString();
    return out.join(QLatin1Char(','));
}

// IDs are 100 + i and names F1, F2 and so on. Row badAt takes bad as its ID, so numbered(5, "x",
// 3) gives 101, 102, x, 104, 105.
QList<QPair<QString, QString>> numbered(int n, const QString& bad = {}, int badAt = -1)
{
    QList<QPair<QString, QString>> rows;
    for (int i = 1; i <= n; ++i) rows << qMakePair(i == badAt ? bad : QString::number(100 + i), QStringLiteral("F%1").arg(i));
    return rows;
}

} // namespace

class TestTableMove : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;

    // The destination CLIENTES with rows 1:Ana, 2:Luis in the given format; returns the
    // open table and a way to read its stored state (files' bytes, or the server's rows).
    std::function<QByteArray()> makeTarget(const QString& format, TTable& t)
    {
        // One folder per format keeps the .DBF and .DB files apart.
        const QString folder = m_root.path() + QLatin1Char('/') + format;
        QDir().mkpath(folder);
        // The SQLite destination is rebuilt with statements. Its reader opens a new TTable on each
        // call, so it sees the stored rows rather than the test's open table.
        if (format == u"LITE") {
            exec(QStringLiteral("LITE"), QStringLiteral("DROP TABLE IF EXISTS CLIENTES"));
            exec(QStringLiteral("LITE"), QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))"));
            exec(QStringLiteral("LITE"), QStringLiteral("INSERT INTO CLIENTES VALUES (1, 'Ana')"));
            exec(QStringLiteral("LITE"), QStringLiteral("INSERT INTO CLIENTES VALUES (2, 'Luis')"));
            t.setDatabaseName(QStringLiteral("LITE"));
            t.setTableName(QStringLiteral("CLIENTES"));
            t.Open();
            return [] {
                TTable r;
                r.setDatabaseName(QStringLiteral("LITE"));
                r.setTableName(QStringLiteral("CLIENTES"));
                r.Open();
                return rowsOf(r).toUtf8();
            };
        }
        const QString path = folder + QStringLiteral("/CLIENTES.") + format;
        // Every file in the folder is removed first, so companion files left by an earlier run
        // cannot enter the snapshot.
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) QFile::remove(f.absoluteFilePath());
        makeFileTable(path, ftInteger, {{QStringLiteral("1"), QStringLiteral("Ana")}, {QStringLiteral("2"), QStringLiteral("Luis")}});
        t.setDatabaseName(folder);
        t.setTableName(QFileInfo(path).fileName());
        t.Open();
        return [folder] {
            QByteArray all;
            // Files are read in name order, each as "name=bytes", so the snapshot is stable and
            // changes when any companion file changes.
            for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("CLIENTES.*")}, QDir::Files, QDir::Name)) {
                QFile file(f.absoluteFilePath());
                file.open(QIODevice::ReadOnly);
                all += f.fileName().toUtf8() + '=' + file.readAll();
            }
            return all;
        };
    }

private slots:
    void initTestCase()
    {
        // The alias file must name lite.sqlite, and both files have to exist before Session reads
        // the alias file.
        QFile f(m_root.filePath(QStringLiteral("aliases.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1/lite.sqlite\r\n").arg(m_root.path()).toUtf8());
        f.close();
        QFile lite(m_root.filePath(QStringLiteral("lite.sqlite")));   // an empty file is an empty database
        QVERIFY(lite.open(QIODevice::WriteOnly));
        lite.close();
        Session().setAliasFile(f.fileName());
        makeFileTable(m_root.filePath(QStringLiteral("BUENA.DBF")), ftInteger, numbered(3));
        // ID is a text field here so that "x" can be stored; the move fails at record 3 when "x"
        // has to go into an integer ID.
        makeFileTable(m_root.filePath(QStringLiteral("MALA.DBF")), ftString, numbered(5, QStringLiteral("x"), 3));
        // 2500 records, so a cancel at 2000 stops a move partway.
        makeFileTable(m_root.filePath(QStringLiteral("LARGA.DBF")), ftInteger, numbered(2500));
        // A file with a table's name but only text in it.
        QFile junk(m_root.filePath(QStringLiteral("ROTA.DBF")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a table at all");
    }

    void moves_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("replace");
        for (const char* f : {"DBF", "DB", "LITE"}) {
            QTest::newRow(qPrintable(QStringLiteral("append %1").arg(QLatin1String(f)))) << QString::fromLatin1(f) << false;
            QTest::newRow(qPrintable(QStringLiteral("replace %1").arg(QLatin1String(f)))) << QString::fromLatin1(f) << true;
        }
    }
    void moves()
    {
        QFETCH(QString, format);
        QFETCH(bool, replace);
        // The same calls serve both rows; replace chooses between replaceFromTable and
        // appendFromTable.
        auto run = [&](TTable& t, const QString& file, TransferObserver& o) {
            return replace ? replaceFromTable(t, m_root.filePath(file), o) : appendFromTable(t, m_root.filePath(file), o);
        };
        TTable t;
        const auto stored = makeTarget(format, t);
        const QByteArray before = stored();

        // A value that does not fit at record 3: nothing changes, the reason names it.
        try {
            run(t, QStringLiteral("MALA.DBF"), silentObserver());
            QFAIL("a failing move was kept");
        } catch (const TransferError& e) {
            // The message begins with a fixed heading line and then names the record that failed.
            QVERIFY2(e.message().startsWith(QStringLiteral("Error importando datos\n")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("Registro 3")), qPrintable(e.message()));
        }
        QCOMPARE(stored(), before);
        // The destination stays open after the failed move, with its count unchanged.
        QVERIFY(t.Active());
        QCOMPARE(t.RecordCount(), 2);

        // A cancel at record 2000 of 2500.
        CancelAt stop(2000);
        QVERIFY(run(t, QStringLiteral("LARGA.DBF"), stop).cancelled);
        QCOMPARE(stored(), before);
        QCOMPARE(t.RecordCount(), 2);

        // An unreadable source.
        QVERIFY_THROWS_EXCEPTION(TransferError, run(t, QStringLiteral("ROTA.DBF"), silentObserver()));
        QCOMPARE(stored(), before);

        // The move itself, seen through the open table.
        CancelAt none(0);
        QCOMPARE(run(t, QStringLiteral("BUENA.DBF"), none).records, 3);
        QCOMPARE(rowsOf(t), replace ? QStringLiteral("101:F1,102:F2,103:F3")
                                    : QStringLiteral("1:Ana,2:Luis,101:F1,102:F2,103:F3"));
        QCOMPARE(t.RecordCount(), replace ? 3 : 5);
    }

    void replaceFromItselfIsRefused()
    {
        TTable t;
        const auto stored = makeTarget(QStringLiteral("DBF"), t);
        const QByteArray before = stored();
        try {
            // The path differs from the open CLIENTES.DBF only in letter case, yet the move must
            // still recognise the table's own file and refuse.
            replaceFromTable(t, QFileInfo(t.FilePath()).absolutePath() + QStringLiteral("/clientes.dbf"));
            QFAIL("replaced from itself");
        } catch (const TransferError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("propios registros")), qPrintable(e.message()));
        }
        QCOMPARE(stored(), before);
    }

    // Into a file: created, then replaced. Into an existing alias table: asked first, a "no"
    // changes nothing.
    void exportToTables()
    {
        TTable src;
        src.setDatabaseName(m_root.path());
        src.setTableName(QStringLiteral("BUENA.DBF"));
        src.Open();
        const QString out = m_root.filePath(QStringLiteral("COPIA.DB"));
        // The second export goes onto the file the first one made, and must again write all three
        // records.
        QCOMPARE(exportToTable(src, out, QString()).records, 3);
        QCOMPARE(exportToTable(src, out, QString()).records, 3);
        TTable copy;
        copy.setDatabaseName(m_root.path());
        copy.setTableName(QStringLiteral("COPIA.DB"));
        copy.Open();
        QCOMPARE(rowsOf(copy), QStringLiteral("101:F1,102:F2,103:F3"));

        TTable t;
        const auto stored = makeTarget(QStringLiteral("LITE"), t);
        // The alias table is closed so that the export is the only user of CLIENTES.
        t.Close();
        const QByteArray before = stored();
        // The count 0 never cancels, but answer stays false, so the question about the existing
        // table gets a no and the export reports that it was cancelled.
        CancelAt no(0);
        QVERIFY(exportToTable(src, QStringLiteral("CLIENTES"), QStringLiteral("LITE"), no).cancelled);
        QCOMPARE(no.asked.size(), 1);
        QVERIFY(no.asked.first().contains(QStringLiteral("CLIENTES")));
        QCOMPARE(stored(), before);
    }
};

QTEST_GUILESS_MAIN(TestTableMove)
#include "tst_table_move.moc"
