// dBASE values on their way to SQL without QVariants: the UTF-8 text and ISO date shortcuts
// of the dBASE driver must give exactly what value() gives, in several code pages, and
// queries filtering on accented text must find the same rows. The byte-level scan must
// give the same values, damaged ones included.
#include "db/CodePage.h"
#include "db/EDBEngineError.h"
#include "db/RecordScan.h"
#include "db/TQuery.h"
#include "db/ValueText.h"
#include "db/dbase/DbfDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace qb;

namespace {

// Five columns laid out in this order: T (12 bytes), C (9), D, K and F. makeTable's byte offsets
// depend on this order and on these widths.
const QVector<FieldDef> kFields = {
    {QStringLiteral("T"), ftString, 12, 0, false, {}},
    {QStringLiteral("C"), ftString, 9, 0, false, {}},
    {QStringLiteral("D"), ftDate, 0, 0, false, {}},
    {QStringLiteral("K"), ftInteger, 4, 0, false, {}},
    {QStringLiteral("F"), ftBCD, 10, 2, false, {}},
};

// Eight texts; the null at index 3 gives a row with null T. The others cover leading blanks, plain
// ASCII, Latin accents, Cyrillic and symbols, which some code pages cannot hold.
const QStringList kTexts = {
    QStringLiteral("Pérez"), QStringLiteral("  adelante"), QStringLiteral("solo ascii"), QString(),
    QStringLiteral("Ñandú çà"), QStringLiteral("Жук ёж"), QStringLiteral("€ 5 ½"), QStringLiteral("ÿ\u00A0x"),
};

// X.DBF in code page `cp`: one row per text of kTexts, then two rows whose dates are
// damaged on disk ("20230230", "2023013X"), as is F (a decimal comma, then no number).
QString makeTable(const QString& dir, int cp)
{
    // Row i (0..9) gets K = i, F = i * -1.25 (null at i = 5) and D = 2024-02-29 minus 400·i days
    // (null at i = 3).
    const QString path = QDir(dir).filePath(QStringLiteral("X.DBF"));
    DbfDriver d;
    d.setCodePageOverride(cp);
    d.create(path, kFields);
    for (int i = 0; i < kTexts.size() + 2; ++i) {
        // Each text as the code page holds it ('?' for what it cannot: the driver refuses those characters).
        const CodePage* page = CodePage::forNumber(cp);
        // Rows 8 and 9 lie past kTexts, so value() gives them the fallback text.
        QString text = kTexts.value(i, QStringLiteral("fecha mala"));
        // Round-tripping through the page turns each text into what the driver will store, so the
        // later comparisons against value() match byte for byte.
        if (page && !text.isNull()) text = page->decode(page->encode(text));
        const QVariant date = i == 3 ? QVariant() : QVariant(QDate(2024, 2, 29).addDays(-i * 400));
        d.appendRecord({text.isNull() ? QVariant() : QVariant(text), text.left(3), date, i,
                        i == 5 ? QVariant() : QVariant(i * -1.25)});
    }
    d.close();
    QFile f(path);
    // If the file cannot be reopened, rows 8 and 9 keep their valid dates and numbers.
    if (!f.open(QIODevice::ReadWrite)) return path;
    const QByteArray head = f.read(12);
    // The header length sits at bytes 8–9 and the record length at bytes 10–11, both
    // little-endian.
    const int headerLength = quint8(head[8]) | quint8(head[9]) << 8;
    const int recordLength = quint8(head[10]) | quint8(head[11]) << 8;
    // D's offset: one deletion-flag byte, then T's 12 bytes and C's 9, so 22.
    const int dateOffset = 1 + 12 + 9;
    const char* damaged[] = {"20230230", "2023013X"};
    // Numbers other writers leave: a decimal comma, and no number at all.
    const char* numbers[] = {"  1234,50 ", "   abc    "};
    for (int j = 0; j < 2; ++j) {
        // j = 0 and j = 1 reach records 8 and 9, the two rows added after kTexts.
        const qint64 rec = headerLength + qint64(kTexts.size() + j) * recordLength;
        f.seek(rec + dateOffset);
        f.write(damaged[j], 8);
        // F follows D's 8 bytes and K's 4 bytes.
        f.seek(rec + dateOffset + 8 + 4);
        f.write(numbers[j], 10);
    }
    return path;
}

// Cells are joined with '|' and rows with ';'. The expected strings of textFilters are written in
// this form.
QString rows(const QString& dir, const QString& sql)
{
    TQuery q;
    q.setDatabaseName(dir);
    q.SQL().append(sql);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i) cells << valueToText(q.Fields(i)->AsVariant(), q.Fields(i)->DataType());
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

} // namespace

// Compares the driver's fast value paths with value() and checks that SQL filters give the same
// rows in two single-byte code pages.
class TestSqlDbfValues : public QObject {
    Q_OBJECT
private slots:
    void shortcutsMatchValues_data();
    void shortcutsMatchValues();
    void textFilters_data();
    void textFilters();
};

// Single-byte pages (1252, 850, 866, 1251) and UTF-8 (65001). The test counts on UTF-8 alone
// declining some texts.
void TestSqlDbfValues::shortcutsMatchValues_data()
{
    QTest::addColumn<int>("codePage");
    QTest::newRow("Windows-1252") << 1252;
    QTest::newRow("DOS 850") << 850;
    QTest::newRow("DOS 866") << 866;
    QTest::newRow("Windows-1251") << 1251;
    QTest::newRow("UTF-8") << 65001;
}

// For every record and field, the byte scan, utf8Text, numberValue and isoDate are each checked
// against value().
void TestSqlDbfValues::shortcutsMatchValues()
{
    QFETCH(int, codePage);
    QTemporaryDir dir;
    const QString path = makeTable(dir.path(), codePage);
    DbfDriver d;
    d.setCodePageOverride(codePage);
    d.open(path, true);
    QCOMPARE(d.physicalCount(), qint64(kTexts.size() + 2));
    std::string buffer;
    int nonAscii = 0, dates = 0, numbers = 0;
    const int allFields[] = {0, 1, 2, 3, 4};
    std::vector<ScanValue> scanned(kFields.size());
    for (qint64 phys = 0; phys < d.physicalCount(); ++phys) {
        // One scan reads all five fields of the record into scanned, in field order.
        d.scanRecord(phys, allFields, int(kFields.size()), scanned.data());
        for (int field = 0; field < kFields.size(); ++field) {
            const QVariant v = d.value(phys, field);
            const QString where = QStringLiteral("record %1, field %2").arg(phys).arg(field);
            const QVariant s = scanned[size_t(field)].toVariant();
            // Both type and value must agree, so a date scanned as text or an int scanned as
            // double fails.
            QVERIFY2(s.typeId() == v.typeId() && s == v, qPrintable(where + QStringLiteral(": scan gives ") + s.toString()));
            QVERIFY2(scanned[size_t(field)].kind != ScanValue::Other, qPrintable(where));
            const char* data = nullptr;
            qsizetype size = 0;
            if (d.utf8Text(phys, field, buffer, &data, &size)) {
                QVERIFY2(field < 2, qPrintable(where));
                QCOMPARE(QByteArray(data, size), v.toString().toUtf8());
                // The text was converted into buffer rather than pointed at in place.
                if (data == buffer.data()) ++nonAscii;
            } else if (field < 2 && !v.toString().isEmpty()) {
                // Declined only where it cannot answer: non-ASCII text in a multi-byte page.
                const QString text = v.toString();
                // A decline is only allowed for a UTF-8 table holding non-ASCII text.
                QVERIFY2(codePage == 65001 && std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; }),
                         qPrintable(where));
            }
            int whole = 0;
            double real = 0;
            // 1 means an int in whole and 2 a double in real. Anything else counts as declined,
            // which is allowed only for T, C and D, or for a null value.
            switch (d.numberValue(phys, field, &whole, &real)) {
            case 1: QCOMPARE(v.typeId(), int(QMetaType::Int)); QCOMPARE(whole, v.toInt()); ++numbers; break;
            case 2: QCOMPARE(v.typeId(), int(QMetaType::Double)); QCOMPARE(real, v.toDouble()); ++numbers; break;
            default: QVERIFY2(field < 3 || !v.isValid(), qPrintable(where));
            }
            char iso[10];
            const bool isDate = d.isoDate(phys, field, iso);
            // Damaged dates come back invalid from value(), so isoDate must decline them too.
            QCOMPARE(isDate, field == 2 && v.isValid());
            if (isDate) {
                QCOMPARE(QByteArray(iso, 10), v.toDate().toString(Qt::ISODate).toLatin1());
                ++dates;
            }
        }
    }
    if (codePage != 65001) QVERIFY(nonAscii >= 4); // the accented texts went through the byte table
    QCOMPARE(dates, kTexts.size() - 1); // the null date and the two damaged ones are declined
    QCOMPARE(numbers, 2 * (kTexts.size() + 2) - 2); // all of K; F but its null and its non-number
}

// Each query runs once per page, over the same ten rows.
void TestSqlDbfValues::textFilters_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    for (int cp : {1252, 850}) {
        const QString name = QString::number(cp);
        QTest::newRow(qPrintable(name + QStringLiteral(": accented equality")))
            << cp << QStringLiteral("SELECT K, T FROM X WHERE T = 'Ñandú çà'") << QStringLiteral("4|Ñandú çà");
        QTest::newRow(qPrintable(name + QStringLiteral(": leading blanks are kept")))
            << cp << QStringLiteral("SELECT K FROM X WHERE T = '  adelante'") << QStringLiteral("1");
        // The trailing blank in the literal makes the match fail, so there are no rows.
        QTest::newRow(qPrintable(name + QStringLiteral(": trailing blanks are not")))
            << cp << QStringLiteral("SELECT K FROM X WHERE T = 'Pérez '") << QString();
        QTest::newRow(qPrintable(name + QStringLiteral(": two checks, one on a prefix field")))
            << cp << QStringLiteral("SELECT K FROM X WHERE C = 'Pér' AND T = 'Pérez'") << QStringLiteral("0");
        // Rows 0, 4 and 2 hold "Pérez", "Ñandú çà" and "solo ascii". In descending order that is
        // s, then P, then Ñ.
        QTest::newRow(qPrintable(name + QStringLiteral(": order by accented text")))
            << cp << QStringLiteral("SELECT C FROM X WHERE K IN (0, 4, 2) ORDER BY T DESC") << QStringLiteral("sol;Pér;Ñan");
        QTest::newRow(qPrintable(name + QStringLiteral(": dates, damaged ones null")))
            << cp << QStringLiteral("SELECT K, D FROM X WHERE K >= 7 ORDER BY K") << QStringLiteral("7|2016-06-30;8|;9|");
        // Row 7 holds -8.75, and row 8's "1234,50" reads as 1234.5. Row 5 is null when written,
        // and row 9's "abc" reads as null. Row 6 (-7.5) is left out.
        QTest::newRow(qPrintable(name + QStringLiteral(": numbers, a decimal comma, nulls")))
            << cp << QStringLiteral("SELECT K, F FROM X WHERE F < -8 OR F > 0 OR F IS NULL ORDER BY K") << QStringLiteral("5|;7|-8.75;8|1234.5;9|");
        // F is -2.5 in row 2, -3.75 in row 3 and -5 in row 4, which fails. Row 8 gives 1234.5, so
        // the result is 2, 3 and 8.
        QTest::newRow(qPrintable(name + QStringLiteral(": numeric checks on both columns")))
            << cp << QStringLiteral("SELECT K FROM X WHERE K >= 2 AND F > -4 ORDER BY K") << QStringLiteral("2;3;8");
        // Rows 0–2 fall in 2024, 2023 and 2021, and row 4, 1600 days back, falls in 2019. Row 3 is
        // null and rows 8–9 are damaged, so the count is 3.
        QTest::newRow(qPrintable(name + QStringLiteral(": date compared with a literal")))
            << cp << QStringLiteral("SELECT COUNT(*) FROM X WHERE D > '01/01/2020'") << QStringLiteral("3");
    }
}

// Each run builds a fresh table in its own temporary directory, so no row depends on an earlier
// run.
void TestSqlDbfValues::textFilters()
{
    QFETCH(int, codePage);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    makeTable(dir.path(), codePage);
    QCOMPARE(rows(dir.path(), sql), expected);
}

QTEST_GUILESS_MAIN(TestSqlDbfValues)
#include "tst_sql_dbf_values.moc"
