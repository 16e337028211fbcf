// TTable::ChangeRecords: every shown record changed exactly once (also when the change moves
// it out of the filter or within the order), and nothing kept when one record fails: table
// files byte for byte as before on dBASE (with memos), Paradox and text, rows as before on an
// SQLite alias.
#include "SqlTestSupport.h"

#include "db/TSession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;
using namespace qb::test;

namespace {

constexpr int kRecords = 1000;

QVector<FieldDef> fileFields(bool memo)
{
    QVector<FieldDef> defs{{QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
                           {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
                           {QStringLiteral("CIUDAD"), ftString, 15, 0, false, {}}};
    if (memo) defs.append({QStringLiteral("NOTA"), ftMemo, 0, 0, false, {}});
    return defs;
}

QString city(int i) { return i % 3 == 0 ? QStringLiteral("Loja") : i % 3 == 1 ? QStringLiteral("Quito") : QStringLiteral("Cuenca"); }

QVector<RecordValues> rows(bool memo)
{
    QVector<RecordValues> out;
    for (int i = 1; i <= kRecords; ++i) {
        RecordValues r{i, QStringLiteral("N%1").arg(kRecords + 1 - i, 4, 10, QLatin1Char('0')), city(i)};
        if (memo) r << (i % 7 ? QVariant(QString(100 + i % 300, QLatin1Char('m'))) : QVariant());
        out << r;
    }
    return out;
}

// Names and hashes of the visible files of a folder (leftover journals and copies count).
QStringList fileHashes(const QString& dir)
{
    QStringList out;
    for (const QFileInfo& fi : QDir(dir).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(fi.filePath());
        f.open(QIODevice::ReadOnly);
        out << fi.fileName() + QLatin1Char(' ') + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    return out;
}

// Sets NOMBRE from its own value: "X" + old one; throws at record `failAt` (0: never).
RecordBatch renameBatch(int nombre, qint64 failAt, qint64* calls)
{
    RecordBatch b;
    b.reads = std::vector<bool>(size_t(nombre + 1), false);
    b.reads[size_t(nombre)] = true;
    b.writes = b.reads;
    b.change = [=](qint64 recNo, RecordValues& v) {
        ++*calls;
        if (recNo == failAt) throw EDBEngineError(QStringLiteral("'abc' no es un valor válido para el campo CODIGO"));
        v[nombre] = QStringLiteral("X") + v[nombre].toString();
    };
    return b;
}

} // namespace

class TestTableBatchChange : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile lite(m_dir.filePath(QStringLiteral("lite.sqlite")));
        QVERIFY(lite.open(QIODevice::WriteOnly));
        lite.close();
        const QString aliases = m_dir.filePath(QStringLiteral("aliases.ini"));
        QFile f(aliases);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1\r\n").arg(lite.fileName()).toUtf8());
        f.close();
        Session().setAliasFile(aliases);
        exec(QStringLiteral("LITE"), QStringLiteral("CREATE TABLE CLIENTES (CODIGO INTEGER NOT NULL PRIMARY KEY, "
                                                     "NOMBRE VARCHAR(20), CIUDAD VARCHAR(15))"));
        exec(QStringLiteral("LITE"), QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                                                     "INSERT INTO CLIENTES SELECT i, printf('N%04d', %2 - i), "
                                                     "CASE i % 3 WHEN 0 THEN 'Loja' WHEN 1 THEN 'Quito' ELSE 'Cuenca' END FROM c")
                                          .arg(kRecords).arg(kRecords + 1));
    }

    void failureLeavesTableAsItWas_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("table");
        QTest::newRow("dBASE with memos") << QString() << QStringLiteral("T.DBF");
        QTest::newRow("Paradox with blobs") << QString() << QStringLiteral("T.DB");
        QTest::newRow("text") << QString() << QStringLiteral("T.TXT");
        QTest::newRow("SQLite alias") << QStringLiteral("LITE") << QStringLiteral("CLIENTES");
    }

    // A failure at record 500 of 1,000 keeps nothing of the 499 records before it.
    void failureLeavesTableAsItWas()
    {
        QFETCH(QString, database);
        QFETCH(QString, table);
        QTemporaryDir folder;
        if (database.isEmpty()) {
            database = folder.path();
            const bool memo = !table.endsWith(QLatin1String(".TXT"));
            makeTable(database, table, fileFields(memo), rows(memo));
        }
        const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY CODIGO").arg(table);
        const QString rowsBefore = select(database, sql);
        const QStringList filesBefore = folder.path().isEmpty() ? QStringList() : fileHashes(folder.path());

        TTable t;
        t.setDatabaseName(database);
        t.setTableName(table);
        t.Open();
        t.setRecNo(10);
        qint64 calls = 0;
        QString error;
        try {
            t.ChangeRecords(renameBatch(1, 500, &calls));
        } catch (const EDBEngineError& e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QLatin1String("registro 500")) && error.contains(QLatin1String("CODIGO")), qPrintable(error));
        QCOMPARE(calls, qint64(500));
        // The open table shows the stored records again, on the record it was on.
        QCOMPARE(t.RecNo(), qint64(10));
        QCOMPARE(t.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("N0991"));
        t.Close();
        if (!filesBefore.isEmpty()) QCOMPARE(fileHashes(folder.path()), filesBefore);
        QCOMPARE(select(database, sql), rowsBefore);

        // And the same change without the failure is kept whole.
        t.Open();
        calls = 0;
        QCOMPARE(t.ChangeRecords(renameBatch(1, 0, &calls)), qint64(kRecords));
        t.Close();
        QCOMPARE(select(database, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NOMBRE LIKE 'XN%'").arg(table)), QString::number(kRecords));
        if (!filesBefore.isEmpty())
            QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.qbsql*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void eachShownRecordOnce_data()
    {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<bool>("ordered");
        QTest::newRow("filter on the changed field") << true << false;
        QTest::newRow("order on the changed field") << false << true;
        QTest::newRow("both") << true << true;
    }

    // The change moves records out of the filter or within the order: each shown record
    // still changes once, no other record changes, and the cursor goes back to its record
    // (or to the first when it left the view).
    void eachShownRecordOnce()
    {
        QFETCH(bool, filtered);
        QFETCH(bool, ordered);
        QTemporaryDir folder;
        const QString dir = folder.path();
        makeTable(dir, QStringLiteral("T.DBF"), fileFields(true), rows(true));
        TTable t;
        t.setDatabaseName(dir);
        t.setTableName(QStringLiteral("T.DBF"));
        if (ordered) t.AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("CIUDAD"), QStringLiteral("NOMBRE")});
        t.Open();
        if (filtered) {
            t.setFilter(QStringLiteral("([CIUDAD] = 'Loja')"));
            t.setFiltered(true);
        }
        if (ordered) t.setIndexName(QStringLiteral("USER_SORT"));
        const qint64 shown = t.RecordCount();

        RecordBatch b;
        b.reads = {false, false, true};
        b.writes = {false, false, true};
        qint64 calls = 0;
        // Loja -> ALoja (still first in the order, out of the filter); others get an "A" too.
        b.change = [&](qint64, RecordValues& v) { ++calls; v[2] = QStringLiteral("A") + v[2].toString(); };
        QCOMPARE(t.ChangeRecords(b), shown);
        QCOMPARE(calls, shown);
        t.setFiltered(false);
        t.setIndexName(QString());
        qint64 once = 0, twice = 0, untouched = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            const QString c = t.FieldByName(QStringLiteral("CIUDAD"))->AsString();
            if (c.startsWith(QLatin1String("AA"))) ++twice;
            else if (c.startsWith(QLatin1Char('A'))) ++once;
            else ++untouched;
        }
        QCOMPARE(twice, qint64(0));
        QCOMPARE(once, shown);
        QCOMPARE(untouched, kRecords - shown);
    }

    // Back on the remembered record when it is still shown; the first one when it left.
    void cursorAfterTheChange()
    {
        QTemporaryDir folder;
        makeTable(folder.path(), QStringLiteral("T.DBF"), fileFields(false), rows(false));
        TTable t;
        t.setDatabaseName(folder.path());
        t.setTableName(QStringLiteral("T.DBF"));
        t.AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("NOMBRE")});
        t.Open();
        t.setIndexName(QStringLiteral("USER_SORT"));
        t.setRecNo(3); // N0003, CODIGO 998
        RecordBatch b;
        b.reads = {true, true};
        b.writes = {false, true};
        // Reverses the order: the record moves from the third place to the third from the end.
        b.change = [](qint64, RecordValues& v) { v[1] = QStringLiteral("M%1").arg(v[0].toInt(), 4, 10, QLatin1Char('0')); };
        t.ChangeRecords(b);
        QCOMPARE(t.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), 998);
        QCOMPARE(t.RecNo(), qint64(998));

        t.setFilter(QStringLiteral("([CIUDAD] = 'Quito')"));
        t.setFiltered(true);
        t.setRecNo(2);
        const int left = t.FieldByName(QStringLiteral("CODIGO"))->AsInteger();
        t.First();
        const int first = t.FieldByName(QStringLiteral("CODIGO"))->AsInteger();
        t.setRecNo(2);
        RecordBatch away; // only the current record leaves the view
        away.reads = {true, false, true};
        away.writes = {false, false, true};
        away.change = [left](qint64, RecordValues& v) { if (v[0].toInt() == left) v[2] = QStringLiteral("Ambato"); };
        t.ChangeRecords(away);
        QCOMPARE(t.RecNo(), qint64(1));
        QCOMPARE(t.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), first);
    }

    // Server tables keep the UPDATE of the written fields between records: changes of other
    // fields on the same open table, one of them moving the primary key, each write what
    // they say on every row, and the open table shows the values written.
    void serverChangesOfOtherFields()
    {
        exec(QStringLiteral("LITE"), QStringLiteral("CREATE TABLE CUENTAS (ID INTEGER NOT NULL PRIMARY KEY, "
                                                     "NOMBRE VARCHAR(20), CIUDAD VARCHAR(15))"));
        exec(QStringLiteral("LITE"), QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 600) "
                                                     "INSERT INTO CUENTAS SELECT i, 'n', 'c' FROM c"));
        TTable t;
        t.setDatabaseName(QStringLiteral("LITE"));
        t.setTableName(QStringLiteral("CUENTAS"));
        t.Open();
        auto change = [&t](int field, const QString& prefix, int add) {
            RecordBatch b;
            b.reads = {true, false, false};
            b.writes = {field == 0, field == 1, field == 2};
            b.change = [=](qint64, RecordValues& v) {
                v[field] = add ? QVariant(v[0].toInt() + add) : QVariant(prefix + v[0].toString());
            };
            QCOMPARE(t.ChangeRecords(b), qint64(600));
        };
        change(1, QStringLiteral("A"), 0);
        change(2, QStringLiteral("C"), 0);
        change(0, QString(), 1000);
        change(1, QStringLiteral("B"), 0);
        t.Last();
        QCOMPARE(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 1600);
        QCOMPARE(t.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("B1600"));
        QCOMPARE(t.FieldByName(QStringLiteral("CIUDAD"))->AsString(), QStringLiteral("C600"));
        t.Close();
        QCOMPARE(select(QStringLiteral("LITE"), QStringLiteral("SELECT COUNT(*) FROM CUENTAS WHERE ID > 1000 AND "
                                                                "NOMBRE = 'B' || ID AND CIUDAD = 'C' || (ID - 1000)")),
                 QStringLiteral("600"));
    }
};

QTEST_GUILESS_MAIN(TestTableBatchChange)
#include "tst_table_batch_change.moc"
