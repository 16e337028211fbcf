// Writing dBASE tables: create/append/reopen round trips, edits, deletion marks, emptying,
// memo growth in every memo format, values that do not fit, what may not be written, and
// a child process killed in the middle of a long run of appends.
#include "db/EDBEngineError.h"
#include "db/dbase/DbfDriver.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace qb;

Q_DECLARE_METATYPE(qb::FieldDef)

namespace {

// Builds the path of a checked-in test table from a path relative to the dbf test-data directory.
QString dbf(const QString& rel) { return QStringLiteral(QB_TESTDATA "/dbf/") + rel; }

// Returns the whole file, or an empty array when it cannot be opened. The before/after comparisons
// therefore also match when a file is absent both times.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies a table (and its memo file, if any) into `dir` under the same names; the copies
// are writable whatever the permissions of the originals.
QString copyTable(const QTemporaryDir& dir, const QString& rel, const QString& memoExt = QString())
{
    const QString src = dbf(rel);
    const QString dst = dir.filePath(QFileInfo(src).fileName());
    // Each test gets a fresh QTemporaryDir, so the destination never exists beforehand and the
    // copy lands.
    QFile::copy(src, dst);
    // Owner read/write is set explicitly so a write test can open the copy for update even when
    // the source data is read-only.
    QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
    if (!memoExt.isEmpty()) {
        const QFileInfo fi(src);
        // The memo name keeps the table's base name and takes the extension exactly as given.
        // ".FPT" and ".fpt" therefore name different files on a case-sensitive file system, and
        // the caller must pass the case the data set uses.
        const QString memo = fi.path() + QLatin1Char('/') + fi.completeBaseName() + memoExt;
        const QString memoDst = dir.filePath(QFileInfo(memo).fileName());
        QFile::copy(memo, memoDst);
        QFile::setPermissions(memoDst, QFile::ReadOwner | QFile::WriteOwner);
    }
    return dst;
}

// Looks a field up by its stored name, which is the cleaned name the driver reports, not the one
// passed to create.
int fieldIndex(const DbfDriver& d, const QString& name)
{
    for (int i = 0; i < d.fieldDefs().size(); ++i)
        if (d.fieldDefs()[i].name == name)
            return i;
    // -1 means the name is absent. Callers index RecordValues with the result directly, so every
    // name they pass must exist in the table.
    return -1;
}

// A size or decimals of 0 leaves the width to the driver. The round trip below shows ftInteger
// stored as N11, ftCurrency and ftLargeint as N20, ftTime as C8 and ftDateTime as C19.
FieldDef def(const char* name, TFieldType type, int size = 0, int decimals = 0)
{
    FieldDef f;
    f.name = QString::fromUtf8(name);
    f.type = type;
    f.size = size;
    f.decimals = decimals;
    return f;
}

// One field of every kind the writer maps. The first two names differ only after the tenth
// character, so cutting them to the stored name length makes them collide and the driver must tell
// them apart.
QVector<FieldDef> sampleFields()
{
    return {def("Nombre del cliente", ftString, 30), def("Nombre del clienteX", ftString, 10),
            def("Cantidad", ftInteger), def("Precio", ftFloat, 14, 2), def("Importe", ftCurrency),
            def("Alta", ftDate), def("Hora", ftTime), def("Momento", ftDateTime), def("Activo", ftBoolean),
            def("Notas", ftMemo), def("Foto", ftBlob), def("Total", ftLargeint)};
}

} // namespace

// Each slot works on copies inside a QTemporaryDir. Writers live in their own braces, so they are
// destroyed, and their files closed, before a second DbfDriver reopens the table read-only to
// check what reached disk.
class TestDbfWrite : public QObject {
    Q_OBJECT
private slots:
    // Creates a table with every field kind, appends a full record and an empty one, then reopens
    // it. It checks the names, native types, values, code page and header bytes that were stored.
    void createAppendReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CLIENTES.DBF"));
        // The explicit length keeps the embedded zero byte and the rest of the data. A
        // char-pointer constructor would stop at the first zero.
        const QByteArray photo("\x00\x01\x02\xFF\x1A\x1A binary", 14);
        {
            DbfDriver d;
            // A freshly created table is open for writing at once, with no separate open call.
            d.create(path, sampleFields());
            QVERIFY(d.isWritable());
            QCOMPARE(d.physicalCount(), 0);
            // appendRecord returns the index of the new record. The values are given in field
            // order, and each is converted to its column's type.
            QCOMPARE(d.appendRecord({QStringLiteral("Ñandú & Cía"), QStringLiteral("x"), 42, 1234.5, 19.99,
                                     QDate(2024, 2, 29), QTime(13, 5, 9), QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9)),
                                     true, QStringLiteral("línea 1\r\nlínea 2"), photo, qint64(123456789012345)}),
                     0);
            // An empty value list appends a record whose fields are all empty.
            QCOMPARE(d.appendRecord({}), 1);
            QCOMPARE(d.physicalCount(), 2);
            QCOMPARE(d.value(0, 0).toString(), QStringLiteral("Ñandú & Cía")); // readable while open
        }
        // The memo file is created only because the definition has memo and blob fields;
        // createWithoutMemoAndNonAsciiCodePage checks the opposite case.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("CLIENTES.DBT"))));
        DbfDriver d;
        // The second argument is the read-only flag. notWritable shows that true makes isWritable
        // report the reason.
        d.open(path, true);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(QLatin1Char('\n'))));
        QCOMPARE(d.info().version, QStringLiteral("dBASE IV with memo (0x8B)"));
        QCOMPARE(d.info().codePage, 1252);
        QCOMPARE(d.info().codePageSource, QStringLiteral("language driver 0x03"));
        QStringList names;
        QStringList types;
        for (const FieldDef& f : d.fieldDefs()) {
            names << f.name;
            types << f.nativeType + QString::number(f.size);
        }
        // Stored names are upper-cased, spaces become underscores and names are cut to ten
        // characters. The second colliding name is shortened further to fit its "_2" suffix.
        QCOMPARE(names, (QStringList{"NOMBRE_DEL", "NOMBRE_D_2", "CANTIDAD", "PRECIO", "IMPORTE", "ALTA", "HORA",
                                     "MOMENTO", "ACTIVO", "NOTAS", "FOTO", "TOTAL"}));
        // Each entry is the native type letter followed by the stored size. D, L, M and B report
        // size 0 here.
        QCOMPARE(types, (QStringList{"C30", "C10", "N11", "N14", "N20", "D0", "C8", "C19", "L0", "M0", "B0", "N20"}));
        const RecordValues expected{QStringLiteral("Ñandú & Cía"), QStringLiteral("x"), 42.0, 1234.5, 19.99,
                                    QDate(2024, 2, 29), QStringLiteral("13:05:09"), QStringLiteral("2024-02-29 13:05:09"),
                                    true, QStringLiteral("línea 1\r\nlínea 2"), photo, 123456789012345.0};
        RecordValues got;
        d.readRecord(0, got);
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(got[i] == expected[i], qPrintable(QStringLiteral("%1: %2").arg(names[i], got[i].toString())));
        d.readRecord(1, got);
        // The character field of the empty record reads back as an empty string, not an invalid
        // variant.
        QCOMPARE(got[0].toString(), QString());
        // Fields 6 and 7 hold time and date-time as character columns, so the empty record gives
        // text for them. Every other empty field must read back as an invalid (null) QVariant.
        for (int i = 2; i < got.size(); ++i)
            if (i != 6 && i != 7)
                QVERIFY2(!got[i].isValid(), qPrintable(names[i]));
        // The header holds today's date as the last update.
        const QByteArray raw = readAll(path);
        const QDate today = QDate::currentDate();
        // dBASE stores the last-update date in header bytes 1 to 3 as year minus 1900, month and
        // day. For example, 2024-02-29 is written as 124, 2, 29.
        QCOMPARE(int(uchar(raw[1])), today.year() - 1900);
        QCOMPARE(int(uchar(raw[2])), today.month());
        QCOMPARE(int(uchar(raw[3])), today.day());
        // The file must end with the dBASE end-of-file byte after the last record.
        QCOMPARE(raw.back(), '\x1A');
    }

    // A record change keeps the count and dates the header today, also when the header has an
    // older day; later changes of the same day find the date there.
    void updateDatesTheHeader()
    {
        // Checks that two updates in one session leave the record count alone. The header date
        // must also move from the older stored date to today.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.dbf"));
        {
            DbfDriver d;
            d.create(path, {def("A", ftString, 5)});
            d.appendRecord({QStringLiteral("abc")});
            d.appendRecord({QStringLiteral("def")});
        }
        {
            // The raw write happens between the writer closing and the next open, so the driver
            // finds an older date when it starts the updates.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(1));
            QCOMPARE(f.write("\x5A\x01\x02", 3), 3); // 1990-01-02
        }
        DbfDriver d;
        d.open(path, false);
        // The first update meets the older date. The second must find today's date already there
        // and leave the header correct.
        d.updateRecord(0, {QStringLiteral("xyz")});
        d.updateRecord(1, {QStringLiteral("uvw")});
        // close() flushes before the raw read. The same object is then reused to reopen the table.
        d.close();
        const QByteArray raw = readAll(path);
        const QDate today = QDate::currentDate();
        QCOMPARE(int(uchar(raw[1])), today.year() - 1900);
        QCOMPARE(int(uchar(raw[2])), today.month());
        QCOMPARE(int(uchar(raw[3])), today.day());
        // Bytes 4 to 7 hold the record count in little-endian order: 2 records is 02 00 00 00.
        // Updates must not change it.
        QCOMPARE(raw.mid(4, 4), QByteArray("\x02\0\0\0", 4));
        d.open(path, true);
        QCOMPARE(d.value(0, 0).toString(), QStringLiteral("xyz"));
        QCOMPARE(d.value(1, 0).toString(), QStringLiteral("uvw"));
    }

    // Checks three cases of create: no memo fields means no memo file, a UTF-8 override writes a
    // .cpg beside the table, and a page with a language-driver byte removes that .cpg.
    void createWithoutMemoAndNonAsciiCodePage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.dbf"));
        {
            DbfDriver d;
            d.create(path, {def("A", ftString, 5)});
            d.appendRecord({QStringLiteral("abc")});
        }
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("t.DBT"))));
        // Version byte 0x03 marks a table without a memo file. Compare this with the "dBASE IV
        // with memo (0x8B)" reported in createAppendReopen.
        QCOMPARE(int(uchar(readAll(path)[0])), 0x03);
        {
            // UTF-8 has no language-driver byte: a .cpg says it, and replaces nothing else.
            DbfDriver d;
            // The override must be set before create so the new table is written in that page.
            // Create replaces the earlier t.dbf at the same path.
            d.setCodePageOverride(65001);
            d.create(path, {def("A", ftString, 12)});
            // In UTF-8 this text takes 9 bytes: three Cyrillic letters at 2 bytes each, a space,
            // and ñ at 2 bytes. It fits the 12-byte field but would not fit 5 bytes.
            d.appendRecord({QStringLiteral("ШАР ñ")});
        }
        QCOMPARE(readAll(dir.filePath(QStringLiteral("t.cpg"))), QByteArray("UTF-8"));
        DbfDriver d;
        d.open(path, true);
        QCOMPARE(d.info().codePage, 65001);
        QCOMPARE(d.info().codePageSource, QStringLiteral(".cpg file"));
        QCOMPARE(d.value(0, 0).toString(), QStringLiteral("ШАР ñ"));
        d.close();
        {
            DbfDriver w;
            // Code page 1251 has a language-driver byte, so create records the page in the header.
            // Any .cpg must go, or it would override the header on the next open.
            w.setCodePageOverride(1251);
            w.create(path, {def("A", ftString, 5)});
        }
        QVERIFY2(!QFileInfo::exists(dir.filePath(QStringLiteral("t.cpg"))), "stale .cpg left beside a table that declares its page");
    }

    // An empty field list and a type with no dBASE column must both throw before any file is
    // written.
    void createRefusesUnstorableDefinitions()
    {
        QTemporaryDir dir;
        DbfDriver d;
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.create(dir.filePath(QStringLiteral("x.dbf")), {}));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.create(dir.filePath(QStringLiteral("x.dbf")), {def("C", ftCursor)}));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x.dbf"))));
    }

    // Each row is one field definition, a value of another type written into it, and the value
    // expected when the table is read back.
    void conversions_data()
    {
        QTest::addColumn<FieldDef>("field");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("C from int") << def("C", ftString, 10) << QVariant(15) << QVariant(QStringLiteral("15"));
        QTest::newRow("C from date") << def("C", ftString, 10) << QVariant(QDate(2020, 1, 2)) << QVariant(QStringLiteral("2020-01-02"));
        QTest::newRow("C Windows-1252 letters") << def("C", ftString, 7) << QVariant(QStringLiteral("Ñandú €")) << QVariant(QStringLiteral("Ñandú €"));
        QTest::newRow("C trailing blanks") << def("C", ftString, 3) << QVariant(QStringLiteral("abc   ")) << QVariant(QStringLiteral("abc"));
        // Number text is trimmed of blanks before it is parsed.
        QTest::newRow("N text") << def("N", ftFloat, 8, 2) << QVariant(QStringLiteral(" 12.5 ")) << QVariant(12.5);
        QTest::newRow("N int with decimals") << def("N", ftFloat, 8, 2) << QVariant(-7) << QVariant(-7.0);
        // Values are rounded to the field's decimals: 2.345678 with 2 decimals becomes 2.35.
        QTest::newRow("N rounds") << def("N", ftFloat, 8, 2) << QVariant(2.345678) << QVariant(2.35);
        // -0.001 rounds to zero at 2 decimals, and zero reads back as 0.0.
        QTest::newRow("N negative zero") << def("N", ftFloat, 8, 2) << QVariant(-0.001) << QVariant(0.0);
        // A fraction written to an integer column is rounded, so 41.6 becomes 42.
        QTest::newRow("N int from double") << def("N", ftInteger, 5) << QVariant(41.6) << QVariant(42);
        // -9007199254740993 is -(2^53 + 1). The reader returns a double, and the nearest double is
        // -2^53.
        QTest::newRow("N int exact 64-bit") << def("N", ftLargeint, 20) << QVariant(qint64(-9007199254740993)) << QVariant(-9007199254740992.0);
        QTest::newRow("N empty text") << def("N", ftInteger, 5) << QVariant(QStringLiteral("  ")) << QVariant();
        QTest::newRow("D text") << def("D", ftDate) << QVariant(QStringLiteral("2024-02-29")) << QVariant(QDate(2024, 2, 29));
        QTest::newRow("D datetime") << def("D", ftDate) << QVariant(QDateTime(QDate(1901, 12, 3), QTime(23, 0))) << QVariant(QDate(1901, 12, 3));
        QTest::newRow("L text") << def("L", ftBoolean) << QVariant(QStringLiteral("n")) << QVariant(false);
        QTest::newRow("L int") << def("L", ftBoolean) << QVariant(1) << QVariant(true);
        QTest::newRow("memo bytes") << def("M", ftMemo) << QVariant(QByteArray("raw")) << QVariant(QStringLiteral("raw"));
        QTest::newRow("memo empty") << def("M", ftMemo) << QVariant(QString()) << QVariant();
    }
    // Writes one value with one driver and reads it with a second, read-only driver on the same
    // file, so the check sees what reached disk.
    void conversions()
    {
        QFETCH(FieldDef, field);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.dbf"));
        DbfDriver d;
        d.create(path, {field});
        d.appendRecord({input});
        DbfDriver r;
        r.open(path, true);
        const QVariant got = r.value(0, 0);
        // Doubles are compared loosely. Adding 1.0 to both sides keeps qFuzzyCompare usable when
        // the expected value is 0.0, where a relative comparison would fail.
        if (stored.typeId() == QMetaType::Double)
            QVERIFY2(got.typeId() == QMetaType::Double && qFuzzyCompare(1.0 + got.toDouble(), 1.0 + stored.toDouble()),
                     qPrintable(got.toString()));
        else
            QCOMPARE(got, stored);
    }

    // Each row puts one value that does not fit into a column of dbase_83 and names the field the
    // error message must mention.
    void misfitThrowsAndChangesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text too long") << "NAME" << QVariant(QString(101, QLatin1Char('x')));
        QTest::newRow("text in N") << "COST" << QVariant(QStringLiteral("abc"));
        QTest::newRow("decimal comma") << "COST" << QVariant(QStringLiteral("12,5"));
        // At N(13,2), 12345678901.5 is written as "12345678901.50", which is 14 characters, one
        // more than the width.
        QTest::newRow("too wide for N(13,2)") << "COST" << QVariant(12345678901.5);
        QTest::newRow("infinite") << "COST" << QVariant(qInf());
        QTest::newRow("bad logical") << "TAXABLE" << QVariant(QStringLiteral("maybe"));
        QTest::newRow("date in N") << "COST" << QVariant(QDate(2020, 1, 1));
        QTest::newRow("text the code page cannot hold") << "NAME" << QVariant(QStringLiteral("a€Ж"));
    }
    // A failed update or append must throw, name the field, and leave the table and memo byte for
    // byte as they were. This holds even though the same record also carries a new memo.
    void misfitThrowsAndChangesNothing()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        const QString path = copyTable(dir, QStringLiteral("infused-dbf/dbase_83.dbf"), QStringLiteral(".dbt"));
        const QString memo = dir.filePath(QStringLiteral("dbase_83.dbt"));
        const QByteArray before = readAll(path);
        const QByteArray memoBefore = readAll(memo);
        DbfDriver d;
        d.open(path, false);
        RecordValues rec;
        d.readRecord(5, rec);
        rec[fieldIndex(d, field)] = value;
        // The valid new memo in the same record checks that nothing is written before the bad
        // field is found. A memo stored first would change the .dbt even though the update failed.
        rec[fieldIndex(d, QStringLiteral("DESC"))] = QStringLiteral("a new memo that must not be written");
        try {
            d.updateRecord(5, rec);
            QFAIL("update accepted a value that does not fit");
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.message().contains(field), qPrintable(e.message()));
        }
        // Append checks the same value and refuses it, so the count stays at the 67 records of the
        // fixture.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.appendRecord(rec));
        QCOMPARE(d.physicalCount(), 67);
        QVERIFY(readAll(path) == before);
        QVERIFY(readAll(memo) == memoBefore);
    }

    // Edits one record and deletion-marks another in dbase_83, then reopens the table. The deleted
    // record keeps its data, the edited one keeps its untouched memo, and the memo file does not
    // grow.
    void editDeleteKeepOtherRecords()
    {
        QTemporaryDir dir;
        const QString path = copyTable(dir, QStringLiteral("infused-dbf/dbase_83.dbf"), QStringLiteral(".dbt"));
        RecordValues rec8;
        RecordValues rec9;
        {
            DbfDriver d;
            d.open(path, false);
            d.readRecord(8, rec8);
            d.readRecord(9, rec9);
            RecordValues edit = rec9;
            edit[fieldIndex(d, QStringLiteral("NAME"))] = QStringLiteral("Edited name");
            edit[fieldIndex(d, QStringLiteral("COST"))] = 1.25;
            d.updateRecord(9, edit);
            // Deletion only marks the record; the physical count is still 67 after reopening.
            d.deleteRecord(8);
            QVERIFY(d.isDeleted(8));
            // Valid indexes run from 0 to 66, so 67 is one past the last record.
            QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.deleteRecord(67));
        }
        DbfDriver d;
        d.open(path, true);
        QCOMPARE(d.physicalCount(), 67);
        QVERIFY(d.isDeleted(8));
        QVERIFY(!d.isDeleted(9));
        RecordValues got;
        d.readRecord(8, got);
        // A record marked deleted still reads back with all its original values.
        QCOMPARE(got, rec8);
        d.readRecord(9, got);
        QCOMPARE(got[fieldIndex(d, QStringLiteral("NAME"))].toString(), QStringLiteral("Edited name"));
        QCOMPARE(got[fieldIndex(d, QStringLiteral("COST"))].toDouble(), 1.25);
        const int desc = fieldIndex(d, QStringLiteral("DESC"));
        QCOMPARE(got[desc], rec9[desc]); // unchanged memo kept its block
        // The memo file keeps its original size because the edit did not change the memo. The memo
        // was not rewritten to a new block.
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("dbase_83.dbt"))).size(),
                 QFileInfo(dbf(QStringLiteral("infused-dbf/dbase_83.dbt"))).size());
    }

    // Memos that grow past a block, in each memo format; the header's next free block moves.
    void memoGrowth_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("memoExt");
        QTest::addColumn<QString>("field");
        QTest::newRow("dBASE III DBT") << "infused-dbf/dbase_83.dbf" << ".dbt" << "DESC";
        QTest::newRow("dBASE IV DBT") << "infused-dbf/dbase_8b.dbf" << ".dbt" << "MEMO";
        QTest::newRow("FPT 64") << "yortus-DBFFile/vfp9_30_memo.dbf" << ".fpt" << "MEMO";
        QTest::newRow("FPT 1") << "yortus-DBFFile/vfp9_memo_bs1.dbf" << ".fpt" << "NOTES";
        QTest::newRow("FoxPro 2 FPT") << "DANS-dbf-lib/foxpro26/types/MEMOTEST.DBF" << ".FPT" << "MEMO";
    }
    // Rewrites record 0's memo with ever longer texts and appends one record. It then checks that
    // the other records are unchanged and that the memo header's next free block matches the
    // file's end.
    void memoGrowth()
    {
        QFETCH(QString, table);
        QFETCH(QString, memoExt);
        QFETCH(QString, field);
        QTemporaryDir dir;
        const QString path = copyTable(dir, table, memoExt);
        const QString memoPath = dir.filePath(QFileInfo(path).completeBaseName() + memoExt);
        const qint64 memoSizeBefore = QFileInfo(memoPath).size();
        QVector<RecordValues> before;
        QStringList texts;
        {
            DbfDriver d;
            d.open(path, false);
            QString why;
            QVERIFY2(d.isWritable(&why), qPrintable(why));
            for (qint64 r = 0; r < d.physicalCount(); ++r) {
                RecordValues v;
                d.readRecord(r, v);
                before.append(v);
            }
            const int f = fieldIndex(d, field);
            // The lengths sit around a 512-byte block: one short, one exactly 512, one just past
            // it, and one spanning many blocks.
            for (int len : {1, 511, 512, 513, 5000}) {
                QString text;
                for (int i = 0; i < len; ++i)
                    text += QLatin1Char(char('a' + i % 26));
                texts << text;
                RecordValues v = before[0];
                v[f] = text;
                d.updateRecord(0, v);
                // Reading back through the writing driver checks each rewrite before the next one
                // replaces it.
                QCOMPARE(d.value(0, f).toString(), text);
            }
            RecordValues v = before[0];
            v[f] = QStringLiteral("appended ñ");
            QCOMPARE(d.appendRecord(v), qint64(before.size()));
        }
        // The 5000-character text cannot fit in the blocks the file had, so the file must grow by
        // at least that much.
        QVERIFY(QFileInfo(memoPath).size() > memoSizeBefore + 5000);
        DbfDriver d;
        d.open(path, true);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(QLatin1Char('\n'))));
        const int f = fieldIndex(d, field);
        QCOMPARE(d.value(0, f).toString(), texts.last());
        QCOMPARE(d.value(before.size(), f).toString(), QStringLiteral("appended ñ"));
        for (int r = 1; r < before.size(); ++r) {
            RecordValues v;
            d.readRecord(r, v);
            QCOMPARE(v, before[r]);
        }
        // Next free block in the header points past the last memo written.
        const QByteArray memo = readAll(memoPath);
        const auto* h = reinterpret_cast<const uchar*>(memo.constData());
        const bool fpt = memoExt.compare(QLatin1String(".fpt"), Qt::CaseInsensitive) == 0;
        // FPT headers store the next free block big-endian in bytes 0 to 3. DBT headers store it
        // little-endian.
        const quint32 next = fpt ? (quint32(h[0]) << 24 | quint32(h[1]) << 16 | quint32(h[2]) << 8 | h[3])
                                 : (quint32(h[3]) << 24 | quint32(h[2]) << 16 | quint32(h[1]) << 8 | h[0]);
        // The FPT block size is big-endian in bytes 6 and 7. A dBASE IV DBT keeps it little-endian
        // in bytes 20 and 21, and the dBASE III file (dbase_83) uses a fixed 512.
        const int blockSize = fpt ? (h[6] << 8 | h[7]) : (memoExt == QLatin1String(".dbt") && table.contains(QLatin1String("83")) ? 512 : (h[20] | h[21] << 8));
        // The next free block times the block size must equal the file length. For example, a
        // 1024-byte file with 512-byte blocks gives next = 2.
        QCOMPARE(qint64(next) * blockSize, qint64(memo.size()));
    }

    // After emptyTable the table has no records but the same fields. A new record and its memo are
    // then written as if into a new table.
    void emptyTableKeepsStructure()
    {
        QTemporaryDir dir;
        const QString path = copyTable(dir, QStringLiteral("infused-dbf/dbase_8b.dbf"), QStringLiteral(".dbt"));
        DbfDriver d;
        d.open(path, false);
        const QVector<FieldDef> defs = d.fieldDefs();
        d.emptyTable();
        QCOMPARE(d.physicalCount(), 0);
        // After emptying, the first append gets index 0 again. The values follow the field order
        // of dbase_8b.
        QCOMPARE(d.appendRecord({QStringLiteral("after"), 2, QDate(2001, 2, 3), false, 0.5, QStringLiteral("memo")}), 0);
        d.close();
        DbfDriver r;
        r.open(path, true);
        QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warnings().join(QLatin1Char('\n'))));
        QCOMPARE(r.physicalCount(), 1);
        QCOMPARE(r.fieldDefs().size(), defs.size());
        QCOMPARE(r.value(0, 5).toString(), QStringLiteral("memo"));
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("dbase_8b.dbt"))).size(), 1024); // header block + one memo
        const QStringList leftovers = QDir(dir.path()).entryList(QDir::Files);
        // Only the table and its memo file remain, so emptying left no extra files in the
        // directory.
        QCOMPARE(leftovers.size(), 2);
    }

    // Each row is a table that must not be written, the way it is opened or protected, and a
    // fragment the reason text must contain. The fragments match the driver's Spanish messages.
    void notWritable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("readOnlyOpen");
        QTest::addColumn<bool>("readOnlyFile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("opened read-only") << "olemb-dbfread/people.dbf" << true << false << "sólo para lectura";
        QTest::newRow("file read-only") << "olemb-dbfread/people.dbf" << false << true << "sólo lectura";
        QTest::newRow("_NullFlags") << "infused-dbf/dbase_31.dbf" << false << false << "_NullFlags";
        QTest::newRow("memo file missing") << "olemb-dbfread/no_memofile.dbf" << false << false << "memo";
        QTest::newRow("dBASE II") << "infused-dbf/dbase_02.dbf" << false << false << "0x02";
    }
    void notWritable()
    {
        QFETCH(QString, table);
        QFETCH(bool, readOnlyOpen);
        QFETCH(bool, readOnlyFile);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The table is copied without a memo extension. For the memo row the memo file is missing
        // anyway.
        const QString path = copyTable(dir, table);
        // The permission is dropped after copyTable has made the copy writable, so only this row
        // gets a read-only file.
        if (readOnlyFile)
            QFile::setPermissions(path, QFile::ReadOwner);
        const QByteArray before = readAll(path);
        DbfDriver d;
        d.open(path, readOnlyOpen);
        QString why;
        QVERIFY(!d.isWritable(&why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.appendRecord({}));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.deleteRecord(0));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.emptyTable());
        // Each refused call must leave the file unchanged.
        QVERIFY(readAll(path) == before);
    }

    // A child appends in a loop and is killed with SIGKILL: the table reopens with a header
    // count equal to the complete records, every one of them (and its memo) readable.
    void killedDuringAppends()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CRASH.DBF"));
        {
            DbfDriver d;
            // The writer's braces close the new, empty table before the first child opens it.
            d.create(path, {def("ID", ftInteger), def("TEXT", ftString, 40), def("NOTE", ftMemo)});
        }
        qint64 lastCount = 0;
        for (int round = 0; round < 6; ++round) {
            // Each round asks for more records than the last: 200 more in round 0, 300 in round 1,
            // up to 700 in round 5, counted from what the previous round kept.
            const qint64 target = lastCount + 200 + round * 100;
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            // In the child, appends start at the current physical count so each ID equals its
            // record index. The loop never ends on its own; it stops only when the parent kills
            // the child or an append throws.
            if (pid == 0) {
                try {
                    DbfDriver d;
                    d.open(path, false);
                    for (qint64 i = d.physicalCount();; ++i)
                        d.appendRecord({int(i), QStringLiteral("record %1").arg(i), QStringLiteral("memo of %1").arg(i)});
                } catch (...) {
                }
                // _exit ends the child without running the test framework's or Qt's exit handling
                // in the forked copy. An exit this way is not a signal, so the WIFSIGNALED check
                // fails.
                _exit(1);
            }
            // Each record is one deletion-flag byte, 11 bytes for ID (ftInteger becomes N11), 40
            // for TEXT and 10 for the memo block number.
            const qint64 recordLength = 1 + 11 + 40 + 10;
            QElapsedTimer timer;
            timer.start();
            // 129 is the header: 32 bytes, plus 32 per field for 3 fields, plus 1 terminator byte.
            // In round 0 the parent waits for 129 + 200 × 62 = 12529 bytes, or 20 seconds, polling
            // every 200 µs.
            while (QFileInfo(path).size() < 129 + target * recordLength && timer.elapsed() < 20000)
                QThread::usleep(200);
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            // The child must have died from the signal. If the loop had ended by exception,
            // _exit(1) would fail this check.
            QVERIFY(WIFSIGNALED(status));

            DbfDriver d;
            d.open(path, true);
            QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(QLatin1Char('\n'))));
            // The count in the header must agree with the records found in the file, so no torn
            // partial record is counted.
            QCOMPARE(d.info().headerRecordCount, d.physicalCount());
            // The file reached `target` records; the last one may have lost its header count.
            QVERIFY2(d.physicalCount() >= target - 1, qPrintable(QString::number(d.physicalCount())));
            for (qint64 r = 0; r < d.physicalCount(); ++r) {
                QCOMPARE(d.value(r, 0).toInt(), int(r));
                QCOMPARE(d.value(r, 1).toString(), QStringLiteral("record %1").arg(r));
                QCOMPARE(d.value(r, 2).toString(), QStringLiteral("memo of %1").arg(r));
            }
            // The next round starts from what survived, and the next child continues the IDs from
            // there.
            lastCount = d.physicalCount();
        }
    }
};

// Runs the slots without a GUI application, since the tests only touch files.
QTEST_GUILESS_MAIN(TestDbfWrite)
#include "tst_dbf_write.moc"
