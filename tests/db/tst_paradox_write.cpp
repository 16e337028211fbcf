// Writing Paradox tables: tables the engine creates hold every writable type and read back
// equal; edits, appends and deletions on copies of real files keep blocks and header
// consistent; values that do not fit and writes to keyed or encrypted tables are refused
// with a clear error and leave the files untouched.
#include "db/EDBEngineError.h"
#include "db/paradox/ParadoxDriver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

QString sample(const QString& rel)
{
    return QStringLiteral(QB_TESTDATA "/paradox/leonhad-paradoxdriver/") + rel;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 le(const QByteArray& b, int pos, int n)
{
    quint32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | uchar(b[pos + i]);
    return v;
}

FieldDef def(const char* name, TFieldType type, int size = 0, int decimals = 0)
{
    FieldDef d;
    d.name = QString::fromUtf8(name);
    d.type = type;
    d.size = size;
    d.decimals = decimals;
    return d;
}

QList<RecordValues> allRows(const TableDriver& d)
{
    QList<RecordValues> rows;
    for (qint64 r = 0; r < d.physicalCount(); ++r) {
        RecordValues rec;
        d.readRecord(r, rec);
        rows << rec;
    }
    return rows;
}

QString copySample(const QTemporaryDir& dir, const QStringList& files)
{
    for (const QString& f : files)
        if (!QFile::copy(sample(f), dir.filePath(QFileInfo(f).fileName())))
            qFatal("copy failed");
    const QString table = dir.filePath(QFileInfo(files.first()).fileName());
    for (const QString& f : files)
        QFile::setPermissions(dir.filePath(QFileInfo(f).fileName()), QFile::ReadOwner | QFile::WriteOwner);
    return table;
}

} // namespace

class TestParadoxWrite : public QObject {
    Q_OBJECT

private slots:
    void createAndRoundTripEveryType();
    void autoIncrementFollowsTheHeader();
    void codePageIsDeclared_data();
    void codePageIsDeclared();
    void editInPlaceOnRealTable();
    void deleteInTheMiddleOfABlock();
    void randomEditsMatchAModel();
    void emptyTable();
    void keyedTableRefusesStructuralWrites();
    void encryptedTableIsReadOnly();
    void valueThatDoesNotFit_data();
    void valueThatDoesNotFit();
    void createRefusesBadDefinitions_data();
    void createRefusesBadDefinitions();
};

void TestParadoxWrite::createAndRoundTripEveryType()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ALLTYPES.DB");
    const QVector<FieldDef> defs = {
        def("Name", ftString, 20), def("Small", ftSmallint), def("Whole", ftInteger),
        def("Counter", ftAutoInc), def("Price", ftCurrency), def("Ratio", ftFloat),
        def("Exact", ftBCD, 0, 2), def("Flag", ftBoolean), def("Born", ftDate), def("At", ftTime),
        def("Stamp", ftDateTime), def("Raw", ftBytes, 8), def("Notes", ftMemo, 10),
        def("Rich", ftFmtMemo), def("Data", ftBlob), def("Picture", ftGraphic, 4),
    };
    QString longText;
    for (int i = 0; i < 700; ++i)
        longText += QString::fromUtf8("línea %1 año ñandú\n").arg(i);
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary.append(char(i * 7));

    const QList<RecordValues> rows = {
        {QStringLiteral("Peña"), 12, 123456, QVariant(), 19.99, 3.25, 1234.56, true, QDate(1996, 5, 4),
         QTime(13, 45, 30, 250), QDateTime(QDate(2020, 2, 1), QTime(1, 0, 1), Qt::UTC),
         QByteArray("\x01\x02\x03", 3), QStringLiteral("short"), longText, binary, QByteArray("GIF89a")},
        RecordValues(defs.size()),
        {QStringLiteral("Zoë"), -32767, -2147483647, QVariant(), -0.01, -1e300, -99999.99, false,
         QDate(1, 1, 1), QTime(0, 0), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC),
         QByteArray(8, char(0xFF)), longText.left(11), QStringLiteral("x"), QByteArray(1, '\0'),
         binary.left(2100)},
    };

    auto check = [&](const TableDriver& d) {
        QCOMPARE(d.physicalCount(), qint64(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            for (int f = 0; f < defs.size(); ++f) {
                const QVariant got = d.value(r, f);
                QVariant want = rows[r][f];
                if (defs[f].name == "Counter")
                    want = r + 1;
                if (defs[f].type == ftBytes && !want.isNull())
                    want = want.toByteArray().leftJustified(8, '\0');
                const QByteArray where = QStringLiteral("row %1 field %2").arg(r).arg(defs[f].name).toUtf8();
                if (want.isNull())
                    QVERIFY2(got.isNull(), where.constData());
                else if (want.metaType().id() == QMetaType::Double)
                    QVERIFY2(got.toDouble() == want.toDouble(), where.constData());
                else
                    QVERIFY2(got == want, where + ": " + got.toString().left(30).toUtf8());
            }
        }
    };

    {
        ParadoxDriver d;
        d.create(path, defs);
        QVERIFY(d.isWritable());
        for (const RecordValues& r : rows)
            d.appendRecord(r);
        check(d);
    }
    ParadoxDriver again;
    again.open(path, true);
    QVERIFY2(again.warnings().isEmpty(), qPrintable(again.warnings().join("; ")));
    check(again);
    QCOMPARE(again.info().version, QStringLiteral("Paradox 7"));
    QCOMPARE(again.info().codePage, 1252);
    QCOMPARE(again.fieldDefs()[6].decimals, 2);
    QCOMPARE(again.fieldDefs()[12].size, 10);

    // The header as the format describes it, read byte by byte.
    const QByteArray head = fileBytes(path);
    QCOMPARE(int(le(head, 0x00, 2)), 20 + 2 + 4 + 4 + 8 + 8 + 17 + 1 + 4 + 4 + 8 + 8 + 20 + 10 + 10 + 14);
    QCOMPARE(int(le(head, 0x02, 2)) % 2048, 0);
    QCOMPARE(int(head[0x04]), 2);
    QCOMPARE(int(le(head, 0x06, 4)), 3);
    QCOMPARE(int(le(head, 0x21, 2)), defs.size());
    QCOMPARE(int(uchar(head[0x39])), 0x0C);
    QCOMPARE(int(le(head, 0x49, 4)), 3);
    QCOMPARE(int(le(head, 0x6A, 2)), 1252);
    QCOMPARE(head.mid(0x78, 4), QByteArray("\x01\x14\x03\x02", 4));
    const QByteArray mb = fileBytes(dir.filePath("ALLTYPES.MB"));
    QVERIFY(mb.size() > 4096);
    QCOMPARE(mb.size() % 4096, 0);
    QCOMPARE(int(mb[0]), 0);

    // A memo that grows past its leader and one that shrinks into it.
    {
        ParadoxDriver d;
        d.open(path, false);
        RecordValues r0, r2;
        d.readRecord(0, r0);
        d.readRecord(2, r2);
        r0[12] = longText.left(3000);
        r2[12] = QStringLiteral("corto");
        d.updateRecord(0, r0);
        d.updateRecord(2, r2);
        ParadoxDriver check2;
        check2.open(path, true);
        QCOMPARE(check2.value(0, 12).toString(), longText.left(3000));
        QCOMPARE(check2.value(2, 12).toString(), QStringLiteral("corto"));
        QCOMPARE(check2.value(0, 13).toString(), longText);
    }
}

void TestParadoxWrite::autoIncrementFollowsTheHeader()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("auto.db");
    ParadoxDriver d;
    d.create(path, {def("Id", ftAutoInc), def("Text", ftString, 10)});
    d.appendRecord({QVariant(), QStringLiteral("a")});
    d.appendRecord({10, QStringLiteral("b")});
    d.appendRecord({QVariant(), QStringLiteral("c")});
    ParadoxDriver again;
    again.open(path, true);
    QCOMPARE(again.value(0, 0), QVariant(1));
    QCOMPARE(again.value(1, 0), QVariant(10));
    QCOMPARE(again.value(2, 0), QVariant(11));
    QCOMPARE(le(fileBytes(path), 0x49, 4), 11u);
}

void TestParadoxWrite::codePageIsDeclared_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<int>("headerWord");
    QTest::newRow("1252 by default") << 0 << 1252;
    QTest::newRow("437") << 437 << 437;
    QTest::newRow("850") << 850 << 850;
    QTest::newRow("HP Roman-8 by its sort order") << 1051 << 0;
}

void TestParadoxWrite::codePageIsDeclared()
{
    QFETCH(int, codePage);
    QFETCH(int, headerWord);
    QTemporaryDir dir;
    const QString path = dir.filePath("CP.DB");
    const QString text = QString::fromUtf8("Ñandú ½");
    {
        ParadoxDriver d;
        d.setCodePageOverride(codePage);
        d.create(path, {def(codePage == 0 ? "Año" : "Nombre", ftString, 20), def("Nota", ftMemo, 1)});
        d.appendRecord({text, text});
    }
    ParadoxDriver again; // no override: the file says which code page it uses
    again.open(path, true);
    QCOMPARE(again.info().codePage, codePage == 0 ? 1252 : codePage);
    QCOMPARE(again.value(0, 0).toString(), text);
    QCOMPARE(again.value(0, 1).toString(), text);
    if (codePage == 0)
        QCOMPARE(again.fieldDefs()[0].name, QString::fromUtf8("Año"));
    QCOMPARE(int(le(fileBytes(path), 0x6A, 2)), headerWord);
}

void TestParadoxWrite::editInPlaceOnRealTable()
{
    QTemporaryDir dir;
    const QString path = copySample(dir, {"db/CONTACTS.DB"});
    ParadoxDriver d;
    d.open(path, false);
    QList<RecordValues> expected = allRows(d);
    RecordValues rec = expected[30];
    rec[2] = QString::fromUtf8("Nueva Compañía");
    d.updateRecord(30, rec);
    expected[30] = rec;
    QCOMPARE(QFileInfo(path).size(), qint64(8192));
    ParadoxDriver again;
    again.open(path, true);
    QVERIFY(again.warnings().isEmpty());
    QCOMPARE(allRows(again), expected);
}

void TestParadoxWrite::deleteInTheMiddleOfABlock()
{
    QTemporaryDir dir;
    const QString path = copySample(dir, {"db/CONTACTS.DB"});
    ParadoxDriver d;
    d.open(path, false);
    QVERIFY(d.abilities().deletesPhysically);
    QList<RecordValues> expected = allRows(d);

    d.deleteRecord(10); // block 1 holds records 0..26
    expected.removeAt(10);
    QCOMPARE(allRows(d), expected);
    QByteArray bytes = fileBytes(path);
    QCOMPARE(le(bytes, 0x06, 4), 54u);
    QCOMPARE(le(bytes, 2048 + 4, 2), 25u * 75u); // 26 records left in block 1

    d.deleteRecord(53); // the only record of block 3: the block leaves the chain
    expected.removeAt(53);
    bytes = fileBytes(path);
    QCOMPARE(le(bytes, 0x10, 2), 2u);  // last block
    QCOMPARE(le(bytes, 0x4D, 2), 3u);  // first free block
    QCOMPARE(le(bytes, 0x0A, 2), 2u);  // blocks in use

    const RecordValues added = {QStringLiteral("Nuevo"), QStringLiteral("Uno"), QVariant(), QStringLiteral("555")};
    d.appendRecord(added); // block 2 is full, so the free block comes back
    expected << added;
    QCOMPARE(QFileInfo(path).size(), qint64(8192));

    ParadoxDriver again;
    again.open(path, true);
    QVERIFY2(again.warnings().isEmpty(), qPrintable(again.warnings().join("; ")));
    QCOMPARE(allRows(again), expected);
}

void TestParadoxWrite::randomEditsMatchAModel()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("MODEL.DB");
    ParadoxDriver d;
    d.create(path, {def("Name", ftString, 200), def("Num", ftInteger), def("Note", ftMemo, 5)});
    QList<RecordValues> model;
    QRandomGenerator rng(42);
    auto randomRecord = [&] {
        const int noteLength = rng.bounded(10) == 0 ? 3000 + rng.bounded(6000) : rng.bounded(120);
        QString note;
        for (int i = 0; i < noteLength; ++i)
            note += QChar(u'a' + rng.bounded(26));
        return RecordValues{QStringLiteral("n%1").arg(rng.bounded(100000)), rng.bounded(-1000, 1000),
                            note.isEmpty() ? QVariant() : QVariant(note)};
    };
    auto verify = [&] {
        QCOMPARE(allRows(d), model);
        ParadoxDriver fresh;
        fresh.open(path, true);
        QVERIFY2(fresh.warnings().isEmpty(), qPrintable(fresh.warnings().join("; ")));
        QCOMPARE(allRows(fresh), model);
    };
    for (int op = 1; op <= 700; ++op) {
        const int kind = rng.bounded(100);
        if (model.isEmpty() || kind < 50) {
            model << randomRecord();
            QCOMPARE(d.appendRecord(model.last()), qint64(model.size() - 1));
        } else if (kind < 75) {
            const int at = rng.bounded(int(model.size()));
            d.deleteRecord(at);
            model.removeAt(at);
        } else {
            const int at = rng.bounded(int(model.size()));
            model[at] = randomRecord();
            d.updateRecord(at, model[at]);
        }
        if (op % 100 == 0)
            verify();
    }
    // Emptying from the front exercises the rule that the first block stays in place.
    while (!model.isEmpty()) {
        d.deleteRecord(0);
        model.removeFirst();
        if (model.size() % 37 == 0)
            verify();
    }
    QCOMPARE(le(fileBytes(path), 0x0E, 2), 0u);
    for (int i = 0; i < 40; ++i) {
        model << randomRecord();
        d.appendRecord(model.last());
    }
    verify();
}

void TestParadoxWrite::emptyTable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("EMPTY.DB");
    {
        ParadoxDriver d;
        d.create(path, {def("Id", ftAutoInc), def("Memo", ftMemo, 1)});
        for (int i = 0; i < 3; ++i)
            d.appendRecord({QVariant(), QString(5000, QChar(u'a' + i))});
        QVERIFY(QFileInfo(dir.filePath("EMPTY.MB")).size() > 4096);
        d.emptyTable();
        QCOMPARE(d.physicalCount(), qint64(0));
        QCOMPARE(QFileInfo(path).size(), qint64(2048));
        QCOMPARE(QFileInfo(dir.filePath("EMPTY.MB")).size(), qint64(4096));
        d.appendRecord({QVariant(), QStringLiteral("otra vez")});
    }
    ParadoxDriver again;
    again.open(path, true);
    QVERIFY(again.warnings().isEmpty());
    QCOMPARE(again.physicalCount(), qint64(1));
    QCOMPARE(again.value(0, 0), QVariant(4)); // the counter is not reset
    QCOMPARE(again.value(0, 1).toString(), QStringLiteral("otra vez"));
}

void TestParadoxWrite::keyedTableRefusesStructuralWrites()
{
    QTemporaryDir dir;
    const QString path = copySample(dir, {"fields/memo.db", "fields/memo.mb", "fields/memo.px"});
    const QStringList files = {path, dir.filePath("memo.mb"), dir.filePath("memo.px")};
    auto snapshot = [&] {
        QList<QByteArray> all;
        for (const QString& f : files)
            all << fileBytes(f);
        return all;
    };
    const QList<QByteArray> before = snapshot();

    ParadoxDriver d;
    d.open(path, false);
    QVERIFY(d.isKeyed());
    QVERIFY(d.isWritable());
    RecordValues rec;
    d.readRecord(1, rec);
    auto expectRefusal = [&](const std::function<void()>& write) {
        try {
            write();
            QFAIL("the write was accepted");
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.message().contains(".PX") && e.message().contains(path), qPrintable(e.message()));
        }
    };
    expectRefusal([&] { d.appendRecord(rec); });
    expectRefusal([&] { d.deleteRecord(0); });
    expectRefusal([&] { d.emptyTable(); });
    RecordValues keyChanged = rec;
    keyChanged[0] = 99;
    expectRefusal([&] { d.updateRecord(1, keyChanged); });
    QCOMPARE(snapshot(), before);

    rec[1] = QStringLiteral("cambiado");
    d.updateRecord(1, rec);
    ParadoxDriver again;
    again.open(path, true);
    QCOMPARE(again.value(1, 0), QVariant(2));
    QCOMPARE(again.value(1, 1).toString(), QStringLiteral("cambiado"));
    QCOMPARE(again.value(0, 1).toString().size(), 555);
    QCOMPARE(fileBytes(files[2]), before[2]); // the primary index is untouched
}

void TestParadoxWrite::encryptedTableIsReadOnly()
{
    QTemporaryDir dir;
    const QString path = copySample(dir, {"encrypt/encrypted.db"});
    const QByteArray before = fileBytes(path);
    ParadoxDriver d;
    d.open(path, false);
    QString reason;
    QVERIFY(!d.isWritable(&reason));
    QVERIFY(reason.contains("cifrada"));
    try {
        d.updateRecord(0, {1, QStringLiteral("x")});
        QFAIL("an encrypted table was written");
    } catch (const EDBEngineError& e) {
        QVERIFY(e.message().contains(path) && e.message().contains("cifrada"));
    }
    QCOMPARE(fileBytes(path), before);
}

void TestParadoxWrite::valueThatDoesNotFit_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text into a short") << 0 << QVariant(QStringLiteral("abc"));
    QTest::newRow("short too large") << 0 << QVariant(40000);
    QTest::newRow("short blank marker") << 0 << QVariant(-32768);
    QTest::newRow("long too large") << 1 << QVariant(3000000000LL);
    QTest::newRow("fraction into a long") << 1 << QVariant(2.5);
    QTest::newRow("alpha too long") << 2 << QVariant(QStringLiteral("demasiado"));
    QTest::newRow("character outside the code page") << 2 << QVariant(QString::fromUtf8("Ω"));
    QTest::newRow("text into a number") << 3 << QVariant(QStringLiteral("x"));
    QTest::newRow("not a date") << 4 << QVariant(QStringLiteral("no es fecha"));
    QTest::newRow("not a logical") << 5 << QVariant(QStringLiteral("quizá"));
    QTest::newRow("BCD too many digits") << 6 << QVariant(1e35);
    QTest::newRow("bytes too long") << 7 << QVariant(QByteArray(5, 'a'));
    QTest::newRow("not a timestamp") << 8 << QVariant(QStringLiteral("ayer"));
    QTest::newRow("memo outside the code page") << 9 << QVariant(QString(300, QChar(0x4E2D)));
}

void TestParadoxWrite::valueThatDoesNotFit()
{
    QFETCH(int, field);
    QFETCH(QVariant, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("FIT.DB");
    const QVector<FieldDef> defs = {def("Short", ftSmallint), def("Whole", ftInteger), def("Name", ftString, 5),
                                    def("Ratio", ftFloat), def("Born", ftDate), def("Flag", ftBoolean),
                                    def("Exact", ftBCD, 0, 2), def("Raw", ftBytes, 4), def("Stamp", ftDateTime),
                                    def("Notes", ftMemo, 1)};
    ParadoxDriver d;
    d.create(path, defs);
    d.appendRecord({1, 2, QStringLiteral("ok"), 1.5, QDate(2000, 1, 1), true, 1.25, QByteArray("ab"),
                    QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3), Qt::UTC), QString(100, 'm')});
    const QByteArray db = fileBytes(path), mb = fileBytes(dir.filePath("FIT.MB"));
    QCOMPARE(mb.size(), 2 * 4096);
    RecordValues bad(defs.size());
    bad[field] = value;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                d.appendRecord(bad);
            else
                d.updateRecord(0, bad);
            QFAIL("the value was accepted");
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.message().contains(defs[field].name), qPrintable(e.message()));
        }
    }
    QCOMPARE(fileBytes(path), db);
    QCOMPARE(fileBytes(dir.filePath("FIT.MB")), mb);
    QCOMPARE(d.physicalCount(), qint64(1));
}

void TestParadoxWrite::createRefusesBadDefinitions_data()
{
    QTest::addColumn<QVector<FieldDef>>("defs");
    QTest::newRow("no fields") << QVector<FieldDef>{};
    QTest::newRow("name of 26 characters") << QVector<FieldDef>{def("ABCDEFGHIJKLMNOPQRSTUVWXYZ", ftInteger)};
    QTest::newRow("duplicate name") << QVector<FieldDef>{def("Name", ftInteger), def("NAME", ftString, 4)};
    QTest::newRow("alpha of 256") << QVector<FieldDef>{def("A", ftString, 256)};
    QTest::newRow("alpha without size") << QVector<FieldDef>{def("A", ftString, 0)};
    QTest::newRow("type with no Paradox form") << QVector<FieldDef>{def("A", ftADT)};
    QTest::newRow("BCD with 33 decimals") << QVector<FieldDef>{def("A", ftBCD, 0, 33)};
    QTest::newRow("memo leader of 241") << QVector<FieldDef>{def("A", ftMemo, 241)};
}

void TestParadoxWrite::createRefusesBadDefinitions()
{
    QFETCH(QVector<FieldDef>, defs);
    QTemporaryDir dir;
    const QString path = dir.filePath("BAD.DB");
    ParadoxDriver d;
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.create(path, defs));
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestParadoxWrite)
#include "tst_paradox_write.moc"
