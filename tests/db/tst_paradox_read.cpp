// Reading Paradox tables written by Paradox itself (versions 3.0 to 7): documented values,
// record counts and code pages, blobs in .MB files, encrypted tables, and damaged copies
// that must open with a warning or fail with a clear error, never crash.
#include "db/EDBEngineError.h"
#include "db/paradox/ParadoxDriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace qb;

namespace {

// Builds a path under the samples folder; an empty rel gives the folder itself, which the walk
// over every sample starts from.
QString sample(const QString& rel)
{
    return QStringLiteral(QB_TESTDATA "/paradox/leonhad-paradoxdriver/") + rel;
}

// Linear search by exact, case-sensitive name; returns -1 when no field matches.
int fieldIndex(const ParadoxDriver& d, const QString& name)
{
    const auto& defs = d.fieldDefs();
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].name == name)
            return i;
    return -1;
}

// A name missing from the table aborts the whole run with qFatal rather than reading some other
// column.
QVariant valueOf(const ParadoxDriver& d, qint64 row, const QString& field)
{
    const int i = fieldIndex(d, field);
    if (i < 0)
        qFatal("no field %s", qPrintable(field));
    return d.value(row, i);
}

// Decodes every physical record into one reused buffer and discards it; the tests call it to show
// that a whole table decodes without throwing.
void readEverything(const ParadoxDriver& d)
{
    RecordValues rec;
    for (qint64 r = 0; r < d.physicalCount(); ++r)
        d.readRecord(r, rec);
}

// Expected timestamps are built in UTC, so they do not depend on the local time zone of the
// machine.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

class TestParadoxRead : public QObject {
    Q_OBJECT

private slots:
    void documentedValues_data();
    void documentedValues();
    void tableFacts_data();
    void tableFacts();
    void everySampleOpensCleanly();
    void blobs();
    void bytesField();
    void missingBlobFile();
    void codePageOverride();
    void damagedTable_data();
    void damagedTable();
    void damagedBlobs();
};

// Each row is a file, a zero-based record, a field name and the value expected there; a null
// QVariant means the cell must read as null.
void TestParadoxRead::documentedValues_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    auto add = [](const char* file, int row, const char* field, const QVariant& v) {
        QTest::addRow("%s/%d/%s", file, row, field) << QString::fromUtf8(file) << row
                                                    << QString::fromUtf8(field) << v;
    };
    // Encrypted tables are read with no password passed to open.
    add("encrypt/encrypted35.db", 0, "A", 1.0);
    add("encrypt/encrypted35.db", 0, "B", QStringLiteral("Test 1"));
    add("encrypt/encrypted35.db", 1, "A", 2.0);
    add("encrypt/encrypted35.db", 1, "B", QStringLiteral("Test2"));
    add("encrypt/encrypted.db", 0, "Id", 1);
    add("encrypt/encrypted.db", 0, "Text", QStringLiteral("Value 1"));
    add("encrypt/encrypted.db", 1, "Text", QStringLiteral("Value 2"));
    add("encrypt/encrypted.db", 2, "Id", 3);
    add("encrypt/encrypted.db", 2, "Text", QStringLiteral("Value 3"));
    // The expected text is what this cell's bytes give under code page 1051, which tableFacts
    // shows the driver picks from this file's sort order.
    add("db/ROMAN8.db", 0, "A", QString::fromUtf8("Š½ƒ¶"));
    add("fields/long.db", 0, "Id", 1);
    add("fields/long.db", 0, "LONG", 1);
    add("fields/long.db", 1, "LONG", 2);
    add("fields/long.db", 2, "Id", 3);
    add("fields/long.db", 2, "LONG", QVariant());
    add("fields/time.db", 0, "Time", QTime(1, 0, 1));
    add("fields/time.db", 1, "Time", QVariant());
    add("fields/time.db", 2, "Time", QTime(3, 0, 3));
    add("fields/timestamp.db", 0, "Timestamp", QVariant());
    add("fields/timestamp.db", 1, "Timestamp", utc(2020, 2, 1, 1, 0, 1));
    // BCD cells come back as doubles, negatives included; row 2 holds a stored zero in A and a
    // null in B.
    add("fields/bcd.db", 0, "A", 1.23);
    add("fields/bcd.db", 0, "B", 1.0);
    add("fields/bcd.db", 0, "C", 0.123);
    add("fields/bcd.db", 1, "A", -1.23);
    add("fields/bcd.db", 1, "B", -1.0);
    add("fields/bcd.db", 1, "C", -0.123);
    add("fields/bcd.db", 2, "A", 0.0);
    add("fields/bcd.db", 2, "B", QVariant());
    add("fields/bcd.db", 2, "C", 0.9999);
    add("db/GENERAL.DB", 0, "ID", 1);
    add("db/GENERAL.DB", 0, "NAME", QStringLiteral("Mari"));
    add("db/GENERAL.DB", 0, "MONEYS", 100.0);
    add("db/GENERAL.DB", 1, "NAME", QStringLiteral("Katty"));
    add("db/GENERAL.DB", 1, "MONEYS", 150.0);
    add("db/GENERAL.DB", 2, "ID", 333333333);
    add("db/GENERAL.DB", 2, "NAME", QStringLiteral("Elizabet"));
    add("db/GENERAL.DB", 2, "MONEYS", 75.0);
    add("fields/date7.db", 0, "DATE", QDate(2018, 1, 1));
    add("fields/date7.db", 0, "TIME", QTime(10, 0));
    add("fields/date7.db", 2, "TIME", QTime(9, 25, 25));
    add("fields/date7.db", 3, "DATE", QVariant());
    add("fields/date7.db", 4, "TIME", QVariant());
    add("fields/date35.db", 0, "DATE", QDate(2018, 1, 1));
    add("fields/date4.db", 1, "DATE", QDate(2018, 2, 1));
    add("fields/logical.db", 0, "BOOL", true);
    add("fields/logical.db", 1, "BOOL", false);
    add("fields/memo.db", 1, "MEMO", QStringLiteral("01234567890\n"));
    add("db/CUSTOMER.DB", 0, "EMail", QStringLiteral("luke@fun.com"));
    add("db/CUSTOMER.DB", 1, "EMail", QStringLiteral("fmallory@freeport.org"));
    add("db/CUSTOMER.DB", 2, "EMail", QStringLiteral("lpetzold@earthenwear.com"));
    add("db/CUSTOMER.DB", 0, "Comments", QStringLiteral("Small comment (less 100 symbols)"));
    add("db/AREACODES.DB", 1, "Cities", QStringLiteral("Washington D.C."));
    add("db/SERVER.DB", 2, "REQTYPE", QStringLiteral("P"));
    add("areas/STATES.DB", 0, "State", QStringLiteral("Alaska"));
}

void TestParadoxRead::documentedValues()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    ParadoxDriver d;
    d.open(sample(file), true);
    const QVariant v = valueOf(d, row, field);
    // Doubles are checked for type as well as value, so an integer 1 cannot pass where the table
    // holds 1.0; other types are compared as whole variants.
    if (expected.isNull()) {
        QVERIFY2(v.isNull(), qPrintable(v.toString()));
    } else if (expected.metaType().id() == QMetaType::Double) {
        QCOMPARE(v.metaType().id(), int(QMetaType::Double));
        QCOMPARE(v.toDouble(), expected.toDouble());
    } else {
        QCOMPARE(v, expected);
    }
}

// Per-table facts: record count, format version, code page, where that code page came from, and
// block size. The source text tells a code page read from the header apart from one taken from the
// sort order.
void TestParadoxRead::tableFacts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("records");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("codePageSource");
    QTest::addColumn<int>("blockSize");

    auto add = [](const char* file, qint64 n, const char* version, int cp, const char* source, int block) {
        QTest::addRow("%s", file) << QString::fromUtf8(file) << n << QString::fromUtf8(version) << cp
                                  << QString::fromUtf8(source) << block;
    };
    add("areas/STATES.DB", 53, "Paradox 3.0", 850, "sort order 0x00", 1024);
    add("areas/AREACODE.DB", 239, "Paradox 3.0", 850, "sort order 0x00", 1024);
    add("encrypt/encrypted35.db", 2, "Paradox 3.5", 850, "sort order 0x00", 2048);
    add("db/AREACODE.DB", 135, "Paradox 4.x", 437, "header code page (0x6A)", 2048);
    add("db/ROMAN8.db", 1, "Paradox 4.x", 1051, "sort order BLROM800", 2048);
    add("fields/date4.db", 3, "Paradox 4.x", 850, "header code page (0x6A)", 2048);
    add("db/GENERAL.DB", 3, "Paradox 5.x", 936, "header code page (0x6A)", 2048);
    add("encrypt/encrypted.db", 4, "Paradox 5.x", 850, "header code page (0x6A)", 2048);
    add("db/AREACODES.DB", 370, "Paradox 7", 1252, "header code page (0x6A)", 16384);
    add("db/CUSTOMER.DB", 20, "Paradox 7", 1252, "header code page (0x6A)", 2048);
    add("db/CONTACTS.DB", 55, "Paradox 7", 437, "header code page (0x6A)", 2048);
    add("db/HERCULES.DB", 20, "Paradox 7", 1252, "header code page (0x6A)", 2048);
}

void TestParadoxRead::tableFacts()
{
    QFETCH(QString, file);
    QFETCH(qint64, records);
    QFETCH(QString, version);
    QFETCH(int, codePage);
    QFETCH(QString, codePageSource);
    QFETCH(int, blockSize);
    ParadoxDriver d;
    d.open(sample(file), true);
    // The count the driver reports and the count stored in the header must both equal the row's
    // figure.
    QCOMPARE(d.physicalCount(), records);
    const TableInfo info = d.info();
    QCOMPARE(info.format, QStringLiteral("Paradox"));
    QCOMPARE(info.version, version);
    QCOMPARE(info.codePage, codePage);
    QCOMPARE(info.codePageSource, codePageSource);
    QCOMPARE(info.headerRecordCount, records);
    QCOMPARE(d.blockSize(), blockSize);
}

// Walks every .db or .DB file below the samples folder. Each must open with no warnings, agree
// with its header count, have fields and decode every record. The final count of 26 fails the test
// if samples go missing or the filter skips some, which would otherwise let it pass on fewer
// tables.
void TestParadoxRead::everySampleOpensCleanly()
{
    QDirIterator it(sample(QString()), {QStringLiteral("*.db"), QStringLiteral("*.DB")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int tables = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ParadoxDriver d;
        d.open(path, true);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(path + ": " + d.warnings().join("; ")));
        QCOMPARE(d.physicalCount(), d.info().headerRecordCount);
        QVERIFY(!d.fieldDefs().isEmpty());
        readEverything(d);
        ++tables;
    }
    QCOMPARE(tables, 26);
}

// CUSTOMER's Comments is a memo of size 100; rows 0 to 4 cover memos of 32 to 56864 characters, so
// both short memos and ones continued in CUSTOMER.MB are read.
void TestParadoxRead::blobs()
{
    ParadoxDriver customer;
    customer.open(sample("db/CUSTOMER.DB"), true);
    const int comments = fieldIndex(customer, "Comments");
    QCOMPARE(customer.fieldDefs()[comments].type, ftMemo);
    QCOMPARE(customer.fieldDefs()[comments].size, 100);
    const QList<int> lengths = {32, 518, 318, 56864, 426};
    for (int r = 0; r < lengths.size(); ++r) {
        const QVariant v = customer.value(r, comments);
        QCOMPARE(v.metaType().id(), int(QMetaType::QString));
        QCOMPARE(v.toString().size(), lengths[r]);
    }
    // Sub-allocated (type 03) and single-blob (type 02) blocks: the text continues the leader.
    QVERIFY(customer.value(1, comments).toString().startsWith("\tThe length of the leader may be zero"));
    QVERIFY(customer.value(3, comments).toString().startsWith(" The PARADOX File Structure"));
    // Row 5 has no comment and reads as null, not as an empty string.
    QVERIFY(customer.value(5, comments).isNull());

    ParadoxDriver memo;
    memo.open(sample("fields/memo.db"), true);
    QCOMPARE(valueOf(memo, 0, "MEMO").toString().size(), 555);

    ParadoxDriver fmemo;
    fmemo.open(sample("fields/fmemo.db"), true);
    // Formatted memo lengths are counted in decoded characters: 169 and 726.
    QCOMPARE(fmemo.fieldDefs()[1].type, ftFmtMemo);
    QCOMPARE(valueOf(fmemo, 0, "FMEMO").toString().size(), 169);
    QCOMPARE(valueOf(fmemo, 1, "FMEMO").toString().size(), 726);

    ParadoxDriver graphic;
    graphic.open(sample("fields/graphic240.db"), true);
    QCOMPARE(graphic.fieldDefs()[1].type, ftGraphic);
    // A graphic cell comes back as raw bytes, 20086 in all, graphic header included.
    const QByteArray image = valueOf(graphic, 0, "Graph").toByteArray();
    QCOMPARE(image.size(), 20086);
    QCOMPARE(image.mid(8, 2), QByteArray("BM")); // after the 8-byte graphic header
}

// The bytes field returns 255 unconverted bytes; its first six, read as three UTF-16 code units,
// must give "123".
void TestParadoxRead::bytesField()
{
    ParadoxDriver d;
    d.open(sample("fields/bytes.db"), true);
    QCOMPARE(d.fieldDefs()[0].type, ftBytes);
    const QByteArray b = d.value(0, 0).toByteArray();
    QCOMPARE(b.size(), 255);
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), 3), QStringLiteral("123"));
}

// Only the .DB is copied, without memo.MB. Opening still succeeds with exactly one warning naming
// the .MB; a memo stored in the .MB reads as null, and isWritable refuses with a reason naming the
// .MB.
void TestParadoxRead::missingBlobFile()
{
    QTemporaryDir dir;
    QVERIFY(QFile::copy(sample("fields/memo.db"), dir.filePath("memo.db")));
    ParadoxDriver d;
    d.open(dir.filePath("memo.db"), false);
    QCOMPARE(d.warnings().size(), 1);
    QVERIFY(d.warnings().first().contains("memo.MB", Qt::CaseInsensitive));
    QVERIFY(valueOf(d, 0, "MEMO").isNull());                                    // lives in the .MB
    QCOMPARE(valueOf(d, 1, "MEMO").toString(), QStringLiteral("01234567890\n")); // fits the leader
    QString reason;
    QVERIFY(!d.isWritable(&reason));
    QVERIFY(reason.contains(".MB", Qt::CaseInsensitive));
}

// An override set before open replaces the file's own code page, and info reports it as set by the
// caller. ROMAN8's cell now decodes as cp1252, and CUSTOMER, whose header gives 1252, is forced to
// 850.
void TestParadoxRead::codePageOverride()
{
    ParadoxDriver d;
    d.setCodePageOverride(1252);
    d.open(sample("db/ROMAN8.db"), true);
    QCOMPARE(d.info().codePage, 1252);
    QCOMPARE(d.info().codePageSource, QStringLiteral("set by caller"));
    QCOMPARE(d.value(0, 0).toString(), QString::fromUtf8("ëø¾ô")); // the same bytes read as cp1252

    ParadoxDriver dos;
    dos.setCodePageOverride(850);
    dos.open(sample("db/CUSTOMER.DB"), true);
    QCOMPARE(dos.info().codePage, 850);
}

void TestParadoxRead::damagedTable_data()
{
    // Mutations of CONTACTS.DB: 2 KiB header, 2 KiB blocks 1 -> 2 -> 3 with 27, 27 and 1 records.
    using Mutation = std::function<void(QByteArray&)>;
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("records");

    // Writes v little-endian at pos; for v = 1000 (0x03E8), pos gets 0xE8 and pos + 1 gets 0x03.
    auto set16 = [](QByteArray& b, int pos, int v) {
        b[pos] = char(v & 0xFF);
        b[pos + 1] = char((v >> 8) & 0xFF);
    };
    // File offsets of the three data blocks: each 2048 bytes, after the 2048-byte header.
    const int block1 = 2048, block2 = 4096, block3 = 6144;
    QTest::newRow("header cut short") << Mutation([](QByteArray& b) { b.truncate(60); }) << true
                                      << "truncado" << qint64(0);
    QTest::newRow("file shorter than its header") << Mutation([](QByteArray& b) { b.truncate(1500); })
                                                  << true << "truncado" << qint64(0);
    // Cutting 100 bytes into block 3 keeps blocks 1 and 2 whole, so 27 + 27 = 54 records remain.
    QTest::newRow("last block cut") << Mutation([](QByteArray& b) { b.truncate(block3 + 100); }) << false
                                    << "fuera del archivo" << qint64(54);
    // Block 2's next-block number now points back to block 1; the loop is reported and the 54
    // records read before it are kept.
    QTest::newRow("chain loops") << Mutation([=](QByteArray& b) { set16(b, block2, 1); }) << false
                                 << "ciclo" << qint64(54);
    // Block 1's next-block number is set to 999, past the file, so reading stops after its 27
    // records.
    QTest::newRow("chain points past the end") << Mutation([=](QByteArray& b) { set16(b, block1, 999); })
                                               << false << "fuera del archivo" << qint64(27);
    // Block 3's record count at offset 4 is set to 30000; the reader keeps 81 records, 27 of them
    // from block 3.
    QTest::newRow("block claims too many records")
        << Mutation([=](QByteArray& b) { set16(b, block3 + 4, 30000); }) << false << "solo caben"
        << qint64(81);
    // The header's record count at offset 6 becomes 1000; the 55 records in the blocks are still
    // read, with a warning that quotes 1000.
    QTest::newRow("header record count wrong") << Mutation([=](QByteArray& b) { set16(b, 6, 1000); })
                                               << false << "1000" << qint64(55);
    // Header size at offset 2 is set past the end of the file, so open fails with the same message
    // as a cut file.
    QTest::newRow("header size past the end") << Mutation([=](QByteArray& b) { set16(b, 2, 60000); })
                                              << true << "truncado" << qint64(0);
    QTest::newRow("header size too small") << Mutation([=](QByteArray& b) { set16(b, 2, 16); }) << true
                                           << "cabecera" << qint64(0);
    // The field count at offset 0x21 is refused both at 900 and at 0.
    QTest::newRow("too many fields") << Mutation([=](QByteArray& b) { set16(b, 0x21, 900); }) << true
                                     << "campos" << qint64(0);
    QTest::newRow("no fields") << Mutation([=](QByteArray& b) { set16(b, 0x21, 0); }) << true
                               << "campos" << qint64(0);
    // Byte 0x79 is the first field's size; 200 makes the field sizes no longer add up to the
    // record size.
    QTest::newRow("fields do not match the record size") << Mutation([=](QByteArray& b) { b[0x79] = char(200); })
                                                         << true << "tamaño de registro" << qint64(0);
    // Record size at offset 0 set to 5000, larger than one 2048-byte block.
    QTest::newRow("record larger than a block") << Mutation([=](QByteArray& b) { set16(b, 0, 5000); })
                                                << true << "bloques" << qint64(0);
    QTest::newRow("zero block size") << Mutation([](QByteArray& b) { b[5] = 0; }) << true << "bloque"
                                     << qint64(0);
    // Byte 4 set to 1 marks the file as a primary index; the error must name .PX.
    QTest::newRow("primary index instead of table") << Mutation([](QByteArray& b) { b[4] = 1; }) << true
                                                    << ".PX" << qint64(0);
    // The first field's type byte is set to an unknown code; open succeeds with a warning and all
    // 55 records, but the table is not writable.
    QTest::newRow("unknown field type") << Mutation([](QByteArray& b) { b[0x78] = char(0x42); }) << false
                                        << "desconocido" << qint64(55);
}

// Each row damages a copy of CONTACTS.DB in a temporary folder, leaving the sample untouched. Rows
// that must fail need an error naming both the path and the row's text; the others must open with
// that text in a warning, report the row's count, decode every record and leave the file's bytes
// unchanged.
void TestParadoxRead::damagedTable()
{
    using Mutation = std::function<void(QByteArray&)>;
    QFETCH(Mutation, mutate);
    QFETCH(bool, fails);
    QFETCH(QString, message);
    QFETCH(qint64, records);

    QFile src(sample("db/CONTACTS.DB"));
    QVERIFY(src.open(QIODevice::ReadOnly));
    QByteArray bytes = src.readAll();
    mutate(bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("DAMAGED.DB");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    ParadoxDriver d;
    if (fails) {
        try {
            d.open(path, false);
            QFAIL("the damaged table opened");
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        return;
    }
    d.open(path, false);
    // Warnings are joined, so the text may appear in any one of them.
    QVERIFY2(d.warnings().join(' ').contains(message), qPrintable(d.warnings().join("; ")));
    QCOMPARE(d.physicalCount(), records);
    readEverything(d);
    // The writability check is skipped for the count row only.
    if (message != "1000") // a wrong count alone does not make the table unsafe to write
        QVERIFY(!d.isWritable());
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), bytes); // opening never writes
}

// Damages CUSTOMER.MB two ways; lost memos must read as null while other cells stay readable.
void TestParadoxRead::damagedBlobs()
{
    QTemporaryDir dir;
    QVERIFY(QFile::copy(sample("db/CUSTOMER.DB"), dir.filePath("CUSTOMER.DB")));
    QFile mb(sample("db/CUSTOMER.MB"));
    QVERIFY(mb.open(QIODevice::ReadOnly));
    QByteArray blobs = mb.readAll();

    // Truncated .MB: the sub-allocated block (offset 0x1000) survives, the big blob does not.
    QFile out(dir.filePath("CUSTOMER.MB"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Keeping 0x2100 bytes leaves only 0x100 bytes of the block at 0x2000, so row 1's
    // 518-character memo reads whole and row 3's reads as null.
    out.write(blobs.left(0x2100));
    out.close();
    ParadoxDriver d;
    d.open(dir.filePath("CUSTOMER.DB"), true);
    QCOMPARE(d.value(1, 8).toString().size(), 518);
    QVERIFY(d.value(3, 8).isNull());

    // A pointer into a block of the wrong type, and a block whose length runs past the file.
    blobs[0x1000] = 0x02;       // the shared block now claims to be a single-blob block
    blobs[0x2001] = char(0xFF); // the single-blob block claims 0xFF units of 4 KiB
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(blobs);
    out.close();
    // The same driver object is opened again on the rewritten .MB.
    d.open(dir.filePath("CUSTOMER.DB"), true);
    // Decoding must get past the block claiming 0xFF units of 4 KiB, far beyond the file, without
    // throwing.
    readEverything(d);
    // Row 1's pointer now lands in a block of the wrong type and reads as null; row 0's short
    // comment is unaffected.
    QVERIFY(d.value(1, 8).isNull());
    QCOMPARE(d.value(0, 8).toString(), QStringLiteral("Small comment (less 100 symbols)"));
}

QTEST_GUILESS_MAIN(TestParadoxRead)
#include "tst_paradox_read.moc"
