// Reading dBASE tables written by other programs: the values their sources document,
// field definitions, deleted records, code pages (language driver, .cpg, caller override),
// memo formats, and damaged files, which must open with a warning or fail cleanly.
#include "db/CodePage.h"
#include "db/EDBEngineError.h"
#include "db/dbase/DbfDriver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace qb;

namespace {

// Test tables live under QB_TESTDATA/dbf. The prefix is a compile-time literal, and rel is
// appended at run time.
QString dbf(const QString& rel) { return QStringLiteral(QB_TESTDATA "/dbf/") + rel; }

// Returns the index of the first field whose name equals name ignoring case, or -1. Callers turn
// -1 into a failed check that names the field.
int fieldIndex(const DbfDriver& d, const QString& name)
{
    const auto& defs = d.fieldDefs();
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Same value and same kind: doubles within 1e-9 relative, date-times by their wall clock.
bool sameValue(const QVariant& actual, const QVariant& expected, QString* why)
{
    // A null expectation passes only for an invalid QVariant. The message is set in both branches,
    // so a failure always has text to show.
    if (!expected.isValid()) {
        *why = QStringLiteral("expected null, got %1 (%2)").arg(actual.toString(), QString::fromLatin1(actual.typeName()));
        return !actual.isValid();
    }
    *why = QStringLiteral("expected %1 (%2), got %3 (%4)").arg(expected.toString(), QString::fromLatin1(expected.typeName()),
                                                             actual.toString(), QString::fromLatin1(actual.typeName()));
    // Kinds must match exactly: an int 2 does not equal a double 2.0. That is why the rows write
    // 87.0 for a field read as double and 2 for one read as int.
    if (!actual.isValid() || actual.typeId() != expected.typeId())
        return false;
    if (expected.typeId() == QMetaType::Double) {
        const double a = actual.toDouble(), e = expected.toDouble();
        // The tolerance is relative, with a floor of 1. For 5.51 the allowed gap is 5.51e-9, for
        // 0.1 it is 1e-9, and for 17000000000.0 it is 17.
        return std::fabs(a - e) <= 1e-9 * std::max(1.0, std::fabs(e));
    }
    // Only the date and the time of day are compared, so a value read in another time spec with
    // the same clock reading still matches.
    if (expected.typeId() == QMetaType::QDateTime)
        return actual.toDateTime().date() == expected.toDateTime().date() &&
               actual.toDateTime().time() == expected.toDateTime().time();
    return actual == expected;
}

// Builds a UTC date-time from its parts; only its date and time of day take part in sameValue.
QDateTime dt(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

} // namespace

// Each slot opens DbfDriver either on tables in the test data folder or on copies and patched
// files made in a temporary folder.
class TestDbfRead : public QObject {
    Q_OBJECT
private slots:
    // Dates are checked against the calendar: impossible days read as null.
    void calendarDates_data()
    {
        // Each row holds the eight stored digits (year, month, day) and the value they must read
        // as; an invalid QVariant means null.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("leap day") << QByteArray("20200229") << QVariant(QDate(2020, 2, 29));
        // 2000 is a leap year as a multiple of 400, while 1900, a multiple of 100 only, is not.
        QTest::newRow("leap day of 2000") << QByteArray("20000229") << QVariant(QDate(2000, 2, 29));
        QTest::newRow("no leap day in 1900") << QByteArray("19000229") << QVariant();
        QTest::newRow("no leap day in 2021") << QByteArray("20210229") << QVariant();
        QTest::newRow("31 April") << QByteArray("20210431") << QVariant();
        QTest::newRow("month 13") << QByteArray("20211301") << QVariant();
        QTest::newRow("day 0") << QByteArray("20210100") << QVariant();
        // The last and first days of the four-digit year range must both read back.
        QTest::newRow("31 December") << QByteArray("99991231") << QVariant(QDate(9999, 12, 31));
        QTest::newRow("year 1") << QByteArray("00010101") << QVariant(QDate(1, 1, 1));
    }
    void calendarDates()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("D.DBF"));
        {
            DbfDriver w;
            w.create(path, {{QStringLiteral("F"), ftDate, 0, 0, false, {}}});
            w.appendRecord({QDate(2001, 1, 1)});
            w.close();
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray all = f.readAll();
        // The written date appears in the file as the text 20010101. Its first position is taken
        // as the record's date field, and a result of 0 or -1 means it was not found.
        const qsizetype at = all.indexOf("20010101");
        QVERIFY(at > 0);
        f.seek(at);
        // Overwrites the eight bytes in place, leaving the header and record length unchanged, so
        // only the reading of the date differs.
        f.write(stored);
        f.close();
        DbfDriver r;
        r.open(path, true);
        // Record 0, field 0 is the table's single date field.
        QCOMPARE(r.value(0, 0), expected);
    }

    void documentedValues_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // Each row names a file, a code page override (0 leaves the choice to the driver, as the
        // codePageInfo rows with 0 show), a record index, a field name and the value expected
        // there.
        auto row = [](const char* tag, const char* file, int cp, int rec, const char* field, const QVariant& v) {
            QTest::newRow(tag) << QString::fromUtf8(file) << cp << rec << QString::fromUtf8(field) << v;
        };
        // The memo text keeps its CR LF line breaks and double spaces exactly as stored.
        const QString petits = QStringLiteral(
            "Our Original assortment...a little taste of heaven for everyone.  Let us\r\nselect a special assortment of "
            "our chocolate and pastel favorites for you.\r\nEach petit four is its own special hand decorated creation. "
            "Multi-layers of\r\nmoist cake with combinations of specialty fillings create memorable cake\r\nconfections. "
            "Varietes include; Luscious Lemon, Strawberry Hearts, White\r\nChocolate, Mocha Bean, Roasted Almond, Triple "
            "Chocolate, Chocolate Hazelnut,\r\nGrand Orange, Plum Squares, Milk chocolate squares, and Raspberry Blanc.");
        // dBASE III+ with a 512-byte-block DBT.
        row("83 id", "infused-dbf/dbase_83.dbf", 0, 0, "ID", 87.0);
        row("83 name", "infused-dbf/dbase_83.dbf", 0, 0, "NAME", QStringLiteral("Assorted Petits Fours"));
        row("83 memo", "infused-dbf/dbase_83.dbf", 0, 0, "DESC", petits);
        row("83 price", "infused-dbf/dbase_83.dbf", 0, 0, "WEIGHT", 5.51);
        row("83 logical", "infused-dbf/dbase_83.dbf", 0, 0, "TAXABLE", true);
        row("83 rec9 code", "infused-dbf/dbase_83.dbf", 0, 9, "CODE", QStringLiteral("AB01"));
        row("83 rec9 price", "infused-dbf/dbase_83.dbf", 0, 9, "COST", 37.95);
        row("83 last", "infused-dbf/dbase_83.dbf", 0, 66, "NAME", QStringLiteral("Trio of Biscotti"));
        // The memo file is absent, so the memo reads as null while the other fields of the same
        // record still read.
        row("83 missing memo", "infused-dbf/dbase_83_missing_memo.dbf", 0, 0, "DESC", QVariant());
        row("83 missing memo name", "infused-dbf/dbase_83_missing_memo.dbf", 0, 0, "NAME", QStringLiteral("Assorted Petits Fours"));
        // dBASE IV with FF FF 08 00 memo blocks, null D/L.
        row("8b char", "infused-dbf/dbase_8b.dbf", 0, 0, "CHARACTER", QStringLiteral("One"));
        row("8b num", "infused-dbf/dbase_8b.dbf", 0, 0, "NUMERICAL", 1.0);
        row("8b logical", "infused-dbf/dbase_8b.dbf", 0, 0, "LOGICAL", true);
        // The expected value has fewer digits than a stored float may carry; the tolerance in
        // sameValue covers the difference.
        row("8b float", "infused-dbf/dbase_8b.dbf", 0, 0, "FLOAT", 1.23456789012346);
        row("8b memo", "infused-dbf/dbase_8b.dbf", 0, 0, "MEMO", QStringLiteral("First memo\r\n"));
        row("8b last char", "infused-dbf/dbase_8b.dbf", 0, 9, "CHARACTER", QStringLiteral("Ten records stored in this database"));
        // Blank date, logical and memo fields in the last record read as null, not as a default
        // value.
        row("8b last date", "infused-dbf/dbase_8b.dbf", 0, 9, "DATE", QVariant());
        row("8b last logical", "infused-dbf/dbase_8b.dbf", 0, 9, "LOGICAL", QVariant());
        row("8b last float", "infused-dbf/dbase_8b.dbf", 0, 9, "FLOAT", 0.1);
        row("8b last memo", "infused-dbf/dbase_8b.dbf", 0, 9, "MEMO", QVariant());
        // FoxBASE 0x02 layout.
        row("02 number", "infused-dbf/dbase_02.dbf", 0, 0, "EMP:NMBR", 2);
        // The EMP:NMBR row above expects the int 2, while the N fields of the first table read as
        // doubles. Field names keep a colon.
        row("02 text", "infused-dbf/dbase_02.dbf", 0, 0, "LAST", QStringLiteral("Stegman"));
        // Visual FoxPro: T, I, Y, _NullFlags, V; FoxPro 2 FPT.
        // Stored as 61984999 ms (17:13:04.999): Visual FoxPro keeps whole seconds, so the
        // noise rounds up, as 08:29:59.999 rounds to the documented 08:30:00 in vfp9_30.
        row("30 datetime", "infused-dbf/dbase_30.dbf", 0, 0, "UPDATED", QVariant(dt(2006, 4, 20, 17, 13, 5)));
        row("30 null datetime", "infused-dbf/dbase_30.dbf", 0, 0, "FLAGDATE", QVariant());
        row("31 int", "infused-dbf/dbase_31.dbf", 0, 0, "PRODUCTID", 1);
        row("31 text", "infused-dbf/dbase_31.dbf", 0, 0, "PRODUCTNAM", QStringLiteral("Chai"));
        row("31 reorder", "infused-dbf/dbase_31.dbf", 0, 0, "REORDERLEV", 10);
        row("31 logical", "infused-dbf/dbase_31.dbf", 0, 0, "DISCONTINU", false);
        // Currency fields read as doubles, hence 18.0 and not 18.
        row("31 currency 0", "infused-dbf/dbase_31.dbf", 0, 0, "UNITPRICE", 18.0);
        row("31 currency 4", "infused-dbf/dbase_31.dbf", 0, 4, "UNITPRICE", 21.35);
        row("31 last", "infused-dbf/dbase_31.dbf", 0, 76, "PRODUCTNAM", QStringLiteral("Original Frankfurter grüne Soáe"));
        row("31 last reorder", "infused-dbf/dbase_31.dbf", 0, 76, "REORDERLEV", 15);
        row("32 varchar", "infused-dbf/dbase_32.dbf", 0, 0, "NAME", QStringLiteral("Bad Meets Evil"));
        row("f5 date", "infused-dbf/dbase_f5.dbf", 0, 3, "DATN", QDate(1870, 6, 30));
        row("contacts fpt", "infused-dbf/foxprodb/contacts.dbf", 0, 1, "SPOUSES_IN", QStringLiteral("Tennis, golf"));
        row("vfp9 text", "yortus-DBFFile/vfp9_30.dbf", 0, 0, "FIELD1", QStringLiteral("carlos manuel"));
        row("vfp9 date", "yortus-DBFFile/vfp9_30.dbf", 0, 0, "FIELD2", QDate(2013, 12, 12));
        row("vfp9 datetime", "yortus-DBFFile/vfp9_30.dbf", 0, 0, "FIELD3", QVariant(dt(2013, 12, 12, 8, 30, 0)));
        // A wide N field without decimals reads as a double; 17000000000 would not fit a 32-bit
        // int.
        row("vfp9 wide N", "yortus-DBFFile/vfp9_30.dbf", 0, 0, "FIELD4", 17000000000.0);
        row("vfp9 double B", "yortus-DBFFile/vfp9_30.dbf", 0, 0, "FIELD5", 2500.55);
        row("vfp9 logical", "yortus-DBFFile/vfp9_30.dbf", 0, 0, "FIELD6", true);
        row("vfp9 last", "yortus-DBFFile/vfp9_30.dbf", 0, 1, "FIELD3", QVariant(dt(2017, 8, 7, 20, 30, 0)));
        // The memo spans two memo blocks and must come back whole.
        row("fpt64 two blocks", "yortus-DBFFile/vfp9_30_memo.dbf", 0, 0, "MEMO",
            QStringLiteral("Memo of record 1. Which needs to be very long to be bigger than 64 bytes and take 2 memo blocks"));
        row("fpt64 num", "yortus-DBFFile/vfp9_30_memo.dbf", 0, 0, "NUM", 999.5);
        row("fpt64 time", "yortus-DBFFile/vfp9_30_memo.dbf", 0, 0, "TIME", QVariant(dt(2021, 10, 11, 22, 34, 50)));
        row("fpt64 last", "yortus-DBFFile/vfp9_30_memo.dbf", 0, 2, "MEMO", QStringLiteral("Memo of record 3"));
        row("fpt bs1 first", "yortus-DBFFile/vfp9_memo_bs1.dbf", 0, 0, "NOTES", QStringLiteral("Some notes here\r\n"));
        // A memo holding a single space reads as that space, not as null.
        row("fpt bs1 last", "yortus-DBFFile/vfp9_memo_bs1.dbf", 0, 4, "NOTES", QStringLiteral(" "));
        row("fpt bs1 code", "yortus-DBFFile/vfp9_memo_bs1.dbf", 0, 4, "CODE", QStringLiteral("b3"));
        // The memo of a deleted record still reads, because value addresses records by their
        // physical index.
        row("fpt512 deleted", "olemb-dbfread/memotest.dbf", 0, 2, "MEMO", QStringLiteral("Deleted Guy memo"));
        // With no memo file beside the table, memo fields read as null.
        row("no fpt", "olemb-dbfread/no_memofile.dbf", 0, 0, "MEMO", QVariant());
        row("thai N(20,4)", "yortus-DBFFile/dbase_currency.dbf", 0, 0, "UP", 350.0);
        row("T 9999", "yortus-DBFFile/dbase_currency.dbf", 0, 0, "DATEEND", QVariant(dt(9999, 12, 31, 0, 0, 0)));
        row("vfp I", "eXavera-NDbfReader/SupportedTypes.dbf", 0, 1, "LONG", -6544321);
        row("vfp N(18,8)", "eXavera-NDbfReader/SupportedTypes.dbf", 0, 0, "NUMERIC", 123.123);
        // dBASE 7: big-endian flipped integers, LD name, binary DBT memo.
        row("level7 autoinc", "albfernandez-javadbf/inventory.dbf", 0, 2, "Item ID", 3);
        // dBASE 7 autoincrement and long fields both read as ints.
        row("level7 long", "albfernandez-javadbf/inventory.dbf", 0, 2, "Qty", 150);
        row("level7 date", "albfernandez-javadbf/fixtures/dbase_7.dbf", 0, 0, "DATE", QDate(2015, 2, 23));
        row("level7 text", "albfernandez-javadbf/fixtures/dbase_7.dbf", 0, 2, "USER", QStringLiteral("HSJ"));
        // Products of the dBASE family (DANS): DBT variants, F fields, nulls.
        row("3+ memo 1 char", "DANS-dbf-lib/dbase3plus/types/MEMOTEST.DBF", 0, 0, "MEMO", QStringLiteral("m"));
        // An empty memo reads as null, while the one-character memo in the row above reads as
        // text.
        row("3+ memo empty", "DANS-dbf-lib/dbase3plus/types/MEMOTEST.DBF", 0, 1, "MEMO", QVariant());
        row("iv memo 1 char", "DANS-dbf-lib/dbase4/types/MEMOTEST.DBF", 0, 0, "MEMO", QStringLiteral("m"));
        row("5 memo 1 char", "DANS-dbf-lib/dbase5/types/MEMOTEST.DBF", 0, 0, "MEMO", QStringLiteral("m"));
        row("clipper memo", "DANS-dbf-lib/clipper5/types/MEMOTEST.DBF", 0, 0, "MEMO", QStringLiteral("m"));
        row("fox26 memo", "DANS-dbf-lib/foxpro26/types/MEMOTEST.DBF", 0, 0, "MEMO", QStringLiteral("m"));
        row("date 1", "DANS-dbf-lib/dbase4/types/DATE.DBF", 0, 1, "DATE", QDate(1901, 1, 1));
        row("date blank", "DANS-dbf-lib/dbase4/types/DATE.DBF", 0, 3, "DATE", QVariant());
        // Years far from the present, such as 1099 and 2970, read as stored.
        row("date year 1099", "DANS-dbf-lib/dbase3plus/types/DATE9999.DBF", 0, 0, "DATE", QDate(1099, 7, 10));
        row("date year 2970", "DANS-dbf-lib/dbase3plus/types/DATE9999.DBF", 0, 2, "DATE", QDate(2970, 1, 1));
        row("F(20,18)", "DANS-dbf-lib/dbase4/types/FLOAT.DBF", 0, 0, "FLOAT3", 1.11111111111111);
        row("cars zero", "DANS-dbf-lib/dbase3plus/cars/cars.dbf", 0, 0, "YEAR", 0);
        row("cars float", "DANS-dbf-lib/dbase3plus/cars/cars.dbf", 0, 2, "CC", 999.999);
        row("cars blank N", "DANS-dbf-lib/dbase3plus/cars/cars.dbf", 0, 3, "YEAR", QVariant());
        row("cars blank L", "DANS-dbf-lib/dbase3plus/cars/cars.dbf", 0, 3, "SEDAN", QVariant());
        row("cars blank D", "DANS-dbf-lib/dbase3plus/cars/cars.dbf", 0, 3, "PROD_DATE", QVariant());
        row("fox N(20,17)", "DANS-dbf-lib/foxpro26/foxprospecial/FPROALL.DBF", 0, 0, "NUMERIC", 12.3456789012345);
        row("fox memo", "DANS-dbf-lib/foxpro26/foxprospecial/FPROALL.DBF", 0, 0, "MEMO",
            QStringLiteral("This is a string of characters in memo file"));
        // General fields read as null.
        row("fox general", "DANS-dbf-lib/foxpro26/foxprospecial/FPROALL.DBF", 0, 0, "GENERAL", QVariant());
        row("roundtrip neg", "DANS-dbf-lib/dbase3plus/rndtrip/TABLE1.DBF", 0, 1, "FLOATFIELD", -23.45);
        row("roundtrip full C", "DANS-dbf-lib/dbase3plus/rndtrip/TABLE1.DBF", 0, 3, "STRFIELD",
            QStringLiteral("Full5678901234567890123456789012345678901234567890"));
        // Numbers: blank and NUL padding; invalid dates; 10-byte dates; zero-length field.
        row("blank F", "tmontaigu-dbase-rs/contain_none_float.dbf", 0, 0, "value_f_non", QVariant());
        // Blank N and F fields read as null, while the filled F field beside them reads as a
        // double.
        row("F value", "tmontaigu-dbase-rs/contain_none_float.dbf", 0, 0, "value_f", 12.345);
        row("blank N", "tmontaigu-dbase-rs/contain_none_float.dbf", 0, 0, "value_n_non", QVariant());
        // Numbers padded with NUL bytes instead of spaces still read.
        row("NUL padded", "tmontaigu-dbase-rs/contain_null_padded_numeric.dbf", 0, 0, "number", 1234.0);
        // A date field holding non-digits reads as null and does not stop the next record's date
        // from reading.
        row("NotAYear", "olemb-dbfread/invalid_value.dbf", 0, 0, "BIRTHDATE", QVariant());
        row("after NotAYear", "olemb-dbfread/invalid_value.dbf", 0, 1, "BIRTHDATE", QDate(1980, 11, 12));
        row("10-byte date", "eXavera-NDbfReader/10BytesDates.dbf", 0, 0, "BIRTHDATE", QDate(1960, 1, 1));
        // A field of zero length reads as null.
        row("zero-size column", "eXavera-NDbfReader/ZeroSizeColumn.dbf", 0, 0, "KRAJID", QVariant());
        // Record 1's text fields must still read complete from this file, whose record length is
        // wrong.
        row("wrong record length", "tmontaigu-dbase-rs/stations_with_deleted.dbf", 0, 1, "name", QStringLiteral("Franconia-Springfield"));
        row("wrong record length last", "tmontaigu-dbase-rs/stations_with_deleted.dbf", 0, 1, "line", QStringLiteral("blue"));
        row("first live of many deleted", "yortus-DBFFile/PYACFL.DBF", 0, 0, "AFCLPD", QStringLiteral("W"));
        // Of the two fields named Point_ID, the first keeps the name and fieldIndex finds it. The
        // second is renamed, as fieldDefinitions checks.
        row("dup name first", "infused-dbf/dbase_03.dbf", 0, 0, "Point_ID", QStringLiteral("0507121"));
        row("fixed dup", "yortus-DBFFile/dbase_03_fixed.dbf", 0, 0, "Northing", 557904.898);
        // Code pages: language driver bytes, unknown byte holding UTF-8, caller overrides.
        row("cp1251", "infused-dbf/cp1251.dbf", 0, 0, "NAME", QStringLiteral("амбулаторно-поликлиническое"));
        // The page named by the header must decode multi-byte Chinese text, not only single-byte
        // text.
        row("cp936", "tmontaigu-dbase-rs/cp936.dbf", 0, 0, "TEST", QStringLiteral("测试中文"));
        row("mazovia", "infused-dbf/mazovia.dbf", 0, 1, "A2", QStringLiteral("Ś╫êëτ⌡ś"));
        // The field name is itself in Cyrillic, so names are decoded with the same page as the
        // values.
        row("utf8 0xF0", "infused-dbf/dbase_03_cyrillic.dbf", 0, 0, "ШАР", QStringLiteral("Номер"));
        row("ansi 0x59", "albfernandez-javadbf/provincias_es.dbf", 0, 0, "Texto", QStringLiteral("Álava"));
        // A non-zero override replaces whatever page the file would otherwise give, for memo
        // values too.
        row("override 850", "tmontaigu-dbase-rs/cp850.dbf", 850, 0, "TEXT", QStringLiteral("Äöü!§$%&/"));
        row("override latin1", "GeospatialPython-pyshp/latin1.dbf", 28591, 0, "Name", QStringLiteral("Ñandú"));
        row("override 866 memo", "DANS-dbf-lib/russian_foxpro/rus.dbf", 866, 0, "BOOK",
            QStringLiteral("Рефакторинг. Улучшение существующего кода"));
        row("override 1250", "eXavera-NDbfReader/CzechEncoding.dbf", 1250, 0, "DS", QStringLiteral("Mateřská škola Deštná"));
        // The override also decodes field names, so the field is looked up here by its name in
        // Chinese characters.
        row("override big5 names", "yortus-DBFFile/dbase_not_latin1.dbf", 950, 0, "畜主姓名", QStringLiteral("徐"));
    }
    void documentedValues()
    {
        QFETCH(QString, file);
        QFETCH(int, codePage);
        QFETCH(int, record);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        DbfDriver d;
        // The override is set before open, so the table opens with it already in force.
        d.setCodePageOverride(codePage);
        d.open(dbf(file), true);
        const int f = fieldIndex(d, field);
        QVERIFY2(f >= 0, qPrintable(QStringLiteral("no field %1").arg(field)));
        QString why;
        // On failure the message built by sameValue names both values and their kinds.
        QVERIFY2(sameValue(d.value(record, f), expected, &why), qPrintable(why));
    }

    void dbase30MemoClasses()
    {
        DbfDriver d;
        d.open(dbf(QStringLiteral("infused-dbf/dbase_30.dbf")), true);
        // The table holds 34 records, and record 3's CLASSES memo is checked below.
        QCOMPARE(d.physicalCount(), 34);
        const QString classes = d.value(3, fieldIndex(d, QStringLiteral("CLASSES"))).toString();
        // \A and \z anchor the whole memo, and DotMatchesEverythingOption lets .* cross line
        // breaks. The memo must start with Agriculture and end with Farming followed by CR LF.
        QVERIFY2(QRegularExpression(QStringLiteral("\\AAgriculture.*Farming\\r\\n\\z"),
                                    QRegularExpression::DotMatchesEverythingOption).match(classes).hasMatch(),
                 qPrintable(classes));
    }

    void binaryMemoInLevel7Dbt()
    {
        DbfDriver d;
        d.open(dbf(QStringLiteral("albfernandez-javadbf/inventory.dbf")), true);
        const QVariant pic = d.value(0, fieldIndex(d, QStringLiteral("Picture")));
        // A binary memo reads as raw bytes, not as text, and all 14037 bytes must come back.
        QCOMPARE(pic.typeId(), int(QMetaType::QByteArray));
        QCOMPARE(pic.toByteArray().size(), 14037);
    }

    void fieldDefinitions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("decimals");
        // The type is carried as an int column and compared through fieldTypeName, so a failure
        // shows type names instead of numbers.
        auto row = [](const char* tag, const char* file, int count, const char* field, TFieldType t, int size, int dec) {
            QTest::newRow(tag) << QString::fromUtf8(file) << count << QString::fromUtf8(field) << int(t) << size << dec;
        };
        row("C", "infused-dbf/dbase_83.dbf", 15, "NAME", ftString, 100, 0);
        row("N(19,0) wide", "infused-dbf/dbase_83.dbf", 15, "ID", ftFloat, 19, 0);
        row("N(13,2)", "infused-dbf/dbase_83.dbf", 15, "COST", ftFloat, 13, 2);
        row("M", "infused-dbf/dbase_83.dbf", 15, "DESC", ftMemo, 0, 0);
        // By these rows, N fields without decimals map by width: N(4,0) to ftSmallint, N(5,0) to
        // ftInteger and N(19,0) to ftFloat. N(13,2), which has decimals, maps to ftFloat.
        row("N(4,0) small", "DANS-dbf-lib/dbase3plus/cars/cars.dbf", 6, "YEAR", ftSmallint, 4, 0);
        row("N(5,0) int", "DANS-dbf-lib/dbase3plus/usage/MYTABLE.DBF", 5, "NUMFLD", ftInteger, 5, 0);
        // The I, Y, T, + and G fields report size 0 here, not their byte length.
        row("I", "infused-dbf/dbase_31.dbf", 10, "PRODUCTID", ftInteger, 0, 0);
        row("Y", "infused-dbf/dbase_31.dbf", 10, "UNITPRICE", ftCurrency, 0, 0);
        row("V", "infused-dbf/dbase_32.dbf", 1, "NAME", ftString, 250, 0);
        row("T", "yortus-DBFFile/vfp9_30.dbf", 6, "FIELD3", ftDateTime, 0, 0);
        row("B vfp", "yortus-DBFFile/vfp9_30.dbf", 6, "FIELD5", ftFloat, 0, 2);
        row("+ level7", "infused-dbf/dbase_8c.dbf", 6, "ID", ftAutoInc, 0, 0);
        row("G", "infused-dbf/dbase_8c.dbf", 6, "OLE Graphic", ftDBaseOle, 0, 0);
        row("B dBASE", "albfernandez-javadbf/inventory.dbf", 6, "Picture", ftBlob, 0, 0);
        row("dBASE II", "infused-dbf/dbase_02.dbf", 14, "START:PAY", ftFloat, 8, 3);
        row("a3 17 fields", "albfernandez-javadbf/bug-46-zero_field_count/a3.dbf", 17, "NOTE", ftString, 255, 0);
        // A size of -1 leaves the size of K_AC unchecked.
        row("schema only", "tmontaigu-dbase-rs/KUNDEN-schema-only.DBF", 49, "K_AC", ftString, -1, 0);
        // The second field named Point_ID is renamed by adding _2.
        row("duplicate renamed", "infused-dbf/dbase_03.dbf", 31, "Point_ID_2", ftInteger, 9, 0);
    }
    void fieldDefinitions()
    {
        QFETCH(QString, file);
        QFETCH(int, count);
        QFETCH(QString, field);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, decimals);
        DbfDriver d;
        d.open(dbf(file), true);
        QCOMPARE(d.fieldDefs().size(), count);
        const int f = fieldIndex(d, field);
        QVERIFY2(f >= 0, qPrintable(field));
        const FieldDef& def = d.fieldDefs()[f];
        QCOMPARE(fieldTypeName(def.type), fieldTypeName(TFieldType(type)));
        if (size >= 0)
            QCOMPARE(def.size, size);
        QCOMPARE(def.decimals, decimals);
    }

    void duplicateNameWarns()
    {
        DbfDriver d;
        d.open(dbf(QStringLiteral("infused-dbf/dbase_03.dbf")), true);
        QCOMPARE(d.fieldDefs()[0].name, QStringLiteral("Point_ID"));
        QCOMPARE(d.fieldDefs().last().name, QStringLiteral("Point_ID_2"));
        // The rename is reported among the warnings, using the new name.
        QVERIFY(d.warnings().join(QLatin1Char('\n')).contains(QStringLiteral("Point_ID_2")));
    }

    void deletedRecords_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("deleted");
        // Each row gives the physical record count and indices that must be marked deleted. For
        // every file but PYACFL the list holds all deleted records.
        QTest::newRow("PYACFL first deleted") << "yortus-DBFFile/PYACFL.DBF" << 45 << QList<int>{0};
        QTest::newRow("cars_del") << "DANS-dbf-lib/dbase3plus/cars_del/cars.dbf" << 4 << QList<int>{1};
        QTest::newRow("DeletedRows") << "eXavera-NDbfReader/DeletedRows.dbf" << 3 << QList<int>{0, 1};
        QTest::newRow("level7") << "albfernandez-javadbf/test_delete.dbf" << 3 << QList<int>{1};
        QTest::newRow("vfp") << "yortus-DBFFile/vfp9_30.dbf" << 3 << QList<int>{2};
        QTest::newRow("people") << "olemb-dbfread/people.dbf" << 3 << QList<int>{2};
        QTest::newRow("last deleted") << "yortus-DBFFile/dbase_not_latin1.dbf" << 2 << QList<int>{1};
    }
    void deletedRecords()
    {
        QFETCH(QString, file);
        QFETCH(int, count);
        QFETCH(QList<int>, deleted);
        DbfDriver d;
        d.open(dbf(file), true);
        // physicalCount includes deleted records, so every index below it can be asked about.
        QCOMPARE(d.physicalCount(), count);
        int total = 0;
        for (qint64 r = 0; r < d.physicalCount(); ++r)
            total += d.isDeleted(r) ? 1 : 0;
        for (int r : deleted)
            QVERIFY2(d.isDeleted(r), qPrintable(QString::number(r)));
        // PYACFL has 30 deleted records but lists only its first. For every other file the total
        // must equal the size of its list.
        if (file.contains(QLatin1String("PYACFL")))
            QCOMPARE(total, 30);
        else
            QCOMPARE(total, int(deleted.size()));
        // Indices before the first record or past the last one answer false instead of throwing.
        QVERIFY(!d.isDeleted(-1));
        QVERIFY(!d.isDeleted(count));
    }

    void codePageInfo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("override");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("version");
        // Each row gives an override, the page expected, the start of the text saying where the
        // page came from, and the version text the driver reports.
        QTest::newRow("ldid") << "infused-dbf/cp1251.dbf" << 0 << 1251 << "language driver 0xC9" << "Visual FoxPro (0x30)";
        QTest::newRow("ld name") << "infused-dbf/dbase_8c.dbf" << 0 << 437 << "language driver DB437US0" << "dBASE 7 with memo (0x8C)";
        // A language driver byte of 0 leaves the default page 1252.
        QTest::newRow("byte 0") << "olemb-dbfread/people.dbf" << 0 << 1252 << "default" << "dBASE III+ without memo (0x03)";
        // Here the page comes from the text being found to be UTF-8, as the source column says.
        QTest::newRow("utf-8 sniffed") << "infused-dbf/dbase_03_cyrillic.dbf" << 0 << 65001 << "UTF-8" << "dBASE III+ without memo (0x03)";
        // The caller's 850 beats the page the header gives, and the source reports that.
        QTest::newRow("caller") << "infused-dbf/cp1251.dbf" << 850 << 850 << "set by caller" << "Visual FoxPro (0x30)";
        QTest::newRow("dBASE II") << "infused-dbf/dbase_02.dbf" << 0 << 1252 << "default" << "FoxBASE / dBASE II (0x02)";
    }
    void codePageInfo()
    {
        QFETCH(QString, file);
        QFETCH(int, override);
        QFETCH(int, codePage);
        QFETCH(QString, source);
        QFETCH(QString, version);
        DbfDriver d;
        d.setCodePageOverride(override);
        d.open(dbf(file), true);
        const TableInfo info = d.info();
        QCOMPARE(info.format, QStringLiteral("dBASE"));
        QCOMPARE(info.codePage, codePage);
        // Only the start of the source is fixed, so more detail may follow it.
        QVERIFY2(info.codePageSource.startsWith(source), qPrintable(info.codePageSource));
        QCOMPARE(info.version, version);
    }

    // A .cpg beside the table (any case) beats the header; the caller beats the .cpg.
    void cpgSideFile()
    {
        QTemporaryDir dir;
        const QString table = dir.filePath(QStringLiteral("pets.dbf"));
        QVERIFY(QFile::copy(dbf(QStringLiteral("yortus-DBFFile/dbase_not_latin1.dbf")), table));
        // The side file's name is upper-case while the table's is lower-case, so the .cpg must be
        // found without regard to case.
        QFile cpg(dir.filePath(QStringLiteral("PETS.CPG")));
        QVERIFY(cpg.open(QIODevice::WriteOnly));
        cpg.write("BIG5\r\n");
        cpg.close();
        {
            DbfDriver d;
            d.open(table, true);
            QCOMPARE(d.info().codePage, 950);
            QCOMPARE(d.info().codePageSource, QStringLiteral(".cpg file"));
            // The .cpg page decodes field names as well as values.
            QCOMPARE(d.fieldDefs()[0].name, QStringLiteral("畜主姓名"));
            QCOMPARE(d.value(0, 0).toString(), QStringLiteral("徐"));
        }
        DbfDriver d;
        d.setCodePageOverride(1252);
        d.open(table, true);
        QCOMPARE(d.info().codePageSource, QStringLiteral("set by caller"));
        // With the caller's 1252, the same bytes decode to other text, which shows that the
        // override won.
        QVERIFY(d.value(0, 0).toString() != QStringLiteral("徐"));
    }

    // Table and memo file are found whatever the case of their names.
    void caseInsensitiveNames()
    {
        QTemporaryDir dir;
        // The table and the memo file are copied under names in different cases and then opened
        // under a third.
        QVERIFY(QFile::copy(dbf(QStringLiteral("infused-dbf/dbase_83.dbf")), dir.filePath(QStringLiteral("STOCK.DBF"))));
        QVERIFY(QFile::copy(dbf(QStringLiteral("infused-dbf/dbase_83.dbt")), dir.filePath(QStringLiteral("Stock.Dbt"))));
        DbfDriver d;
        d.open(dir.filePath(QStringLiteral("stock.dbf")), true);
        // No warnings means the memo file was found despite the case of its name.
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(QLatin1Char('\n'))));
        QCOMPARE(d.value(0, fieldIndex(d, QStringLiteral("DESC"))).toString().left(23), QStringLiteral("Our Original assortment"));
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("records");   // -1: must throw
        QTest::addColumn<int>("fields");
        QTest::addColumn<QString>("warning"); // part of a warning that must be given
        // A record count of -1 marks a file that must be refused: opening must throw.
        QTest::newRow("1-byte file") << "DANS-dbf-lib/dbase3plus/tableExceptions/EMPTY.DBF" << -1 << 0 << "";
        QTest::newRow("bug-33 corrupted") << "albfernandez-javadbf/bug-33-corrupted-file-sync-mode/myfileafter-corrupted.dbf" << -1 << 0 << "";
        QTest::newRow("header length 0") << "tmontaigu-dbase-rs/fuzz/reader-new-overflow.bin" << -1 << 0 << "";
        // The tag's huge count, 1246382666, must appear in a warning while no records are read.
        QTest::newRow("huge count, logical") << "tmontaigu-dbase-rs/fuzz/empty-logical-field.bin" << 0 << 1 << "1246382666";
        QTest::newRow("huge count, time") << "tmontaigu-dbase-rs/fuzz/invalid-time-word.bin" << 0 << 1 << "1246382666";
        QTest::newRow("julian overflow") << "tmontaigu-dbase-rs/fuzz/julian-day-overflow.bin" << 0 << 0 << "";
        QTest::newRow("oob memo") << "tmontaigu-dbase-rs/fuzz/oob-memo-field-bytes.bin" << 0 << 1 << "";
        // A header without its 0x0D terminator, or with 0x00 in its place, still opens with all 7
        // records and a warning naming 0x0D.
        QTest::newRow("no 0x0D") << "albfernandez-javadbf/bug-77-no-header-record-terminator/continents_no_header_record_terminator.dbf" << 7 << 1 << "0x0D";
        QTest::newRow("0x00 terminator") << "albfernandez-javadbf/bug-77-no-header-record-terminator/continents-null-header-record-terminator.dbf" << 7 << 1 << "0x0D";
        // The warning must mention 15, while only 10 records are read.
        QTest::newRow("count too high") << "infused-dbf/dbase_8b_incorrect_record_count.dbf" << 10 << 6 << "15";
        QTest::newRow("junk after data") << "GeospatialPython-pyshp/corrupt_too_long.dbf" << 10 << 1 << "";
        QTest::newRow("spaces after EOF") << "DANS-dbf-lib/dbase3plus/usage/MYTABLE.DBF" << 3 << 5 << "";
        // A table with no fields opens empty. The warning is matched on the word campos.
        QTest::newRow("no fields") << "infused-dbf/polygon.dbf" << 0 << 0 << "campos";
        // A missing or one-byte memo file still lets all 4 records open, and the warnings must say
        // so.
        QTest::newRow("missing DBT") << "DANS-dbf-lib/dbase3plus/tableExceptions/MISSMEMO.DBF" << 4 << 2 << "memo";
        QTest::newRow("1-byte DBT") << "DANS-dbf-lib/dbase3plus/tableExceptions/MEMEMPTY.DBF" << 4 << 2 << "truncado";
        QTest::newRow("pointer past DBT") << "DANS-dbf-lib/dbase3plus/tableExceptions/PNTRERR.DBF" << 4 << 2 << "";
        QTest::newRow("header-only DBT") << "DANS-dbf-lib/dbase5/types/KOE2.DBF" << 0 << 2 << "";
    }
    void damagedFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, records);
        QFETCH(int, fields);
        QFETCH(QString, warning);
        DbfDriver d;
        if (records < 0) {
            try {
                d.open(dbf(file), true);
                QFAIL("opened a file that must be refused");
            } catch (const EDBEngineError& e) {
                // The message must contain the file's name, as the CLI failure rows also require.
                QVERIFY2(e.message().contains(QFileInfo(file).fileName()), qPrintable(e.message()));
            }
            // After a failed open the driver reports no records.
            QCOMPARE(d.physicalCount(), 0);
            return;
        }
        d.open(dbf(file), true);
        QCOMPARE(d.physicalCount(), records);
        QCOMPARE(d.fieldDefs().size(), fields);
        if (!warning.isEmpty())
            QVERIFY2(d.warnings().join(QLatin1Char('\n')).contains(warning), qPrintable(d.warnings().join(QLatin1Char('\n'))));
        // Every value of every record is read, so any throw or stray read on a damaged file shows
        // up here.
        for (qint64 r = 0; r < d.physicalCount(); ++r)
            for (int f = 0; f < d.fieldDefs().size(); ++f)
                d.value(r, f);
        // A record index one past the end reads as null instead of throwing, even when the table
        // has no fields.
        QVERIFY(!d.value(records, 0).isValid());
    }

    void badMemoPointerReadsNull()
    {
        DbfDriver d;
        d.open(dbf(QStringLiteral("DANS-dbf-lib/dbase3plus/tableExceptions/PNTRERR.DBF")), true);
        QCOMPARE(d.value(0, 0).toString(), QStringLiteral("One character memo"));
        QVERIFY(!d.value(0, 1).isValid()); // block 99 of an 8-block file
        // Record 2's memo pointer is valid, so one bad pointer does not spoil the others.
        QVERIFY(d.value(2, 1).isValid());
    }

    // Every prefix of a real table opens or is refused cleanly, and reads stay in bounds
    // (run under the sanitizers to catch a stray read).
    void truncatedCopies()
    {
        QFile src(dbf(QStringLiteral("infused-dbf/dbase_83.dbf")));
        QVERIFY(src.open(QIODevice::ReadOnly));
        const QByteArray bytes = src.readAll();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.dbf"));
        // The memo file is copied once under the name that matches cut.dbf, and it stays in place
        // for every length.
        QVERIFY(QFile::copy(dbf(QStringLiteral("infused-dbf/dbase_83.dbt")), dir.filePath(QStringLiteral("cut.dbt"))));
        // The lengths sit around the points where the expected outcome changes. Those below 513
        // may be refused, 513 is the shortest length that must open, and 1317 and 1318 fall on
        // either side of the first whole record.
        for (int len : {0, 1, 31, 32, 33, 200, 512, 513, 514, 1317, 1318, 4000, int(bytes.size()) - 1}) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes.left(len));
            out.close();
            DbfDriver d;
            try {
                d.open(path, true);
            } catch (const EDBEngineError&) {
                // Refusal is allowed only below 513 bytes; any longer prefix must open.
                QVERIFY2(len < 513, qPrintable(QString::number(len)));
                continue;
            }
            // The expected count is the number of whole 805-byte records after the first 513
            // bytes. 1317 gives (1317-513)/805 = 0, 1318 gives 1, and shorter prefixes give 0
            // through qMax.
            QCOMPARE(d.physicalCount(), qMax<qint64>(0, (len - 513) / 805));
            // Every value of each counted record is read. With a cut file, this is where a read
            // past the data would show.
            for (qint64 r = 0; r < d.physicalCount(); ++r)
                for (int f = 0; f < d.fieldDefs().size(); ++f)
                    d.value(r, f);
        }
    }
};

QTEST_GUILESS_MAIN(TestDbfRead)
#include "tst_dbf_read.moc"
