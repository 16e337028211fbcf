// The byte-level scan walks the rows a table shows: deleted records left out, a filter and a
// secondary order followed, a chosen subset of fields in the asked order; in every format
// (dBASE, Paradox, text) each value is the one the cursor gives, odd text tables included.
#include "db/RecordScan.h"
#include "db/TTable.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

const QVector<FieldDef> kFields = {
    {QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
    {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
    {QStringLiteral("SALDO"), ftFloat, 10, 2, false, {}},
    {QStringLiteral("ALTA"), ftDate, 0, 0, false, {}},
    {QStringLiteral("ACTIVO"), ftBoolean, 0, 0, false, {}},
};

// Six records in `file`, the third one deleted afterwards.
void makeTable(TTable& t, const QString& folder, const QString& file)
{
    t.setDatabaseName(folder);
    t.setTableName(file);
    t.CreateTable(kFields);
    t.Open();
    const QStringList names = {QStringLiteral("Zamora"), QStringLiteral("Ávila"), QStringLiteral("Borrado"),
                               QStringLiteral("Núñez"), QString(), QStringLiteral("Cáceres")};
    for (int i = 0; i < names.size(); ++i) {
        t.Append();
        t.setFieldValue(0, i + 1);
        if (!names[i].isNull()) t.setFieldValue(1, names[i]);
        if (i != 3) t.setFieldValue(2, i * 10.25 - 20);
        if (i != 4) t.setFieldValue(3, QDate(1901, 1, 1).addDays(i * 4000));
        t.setFieldValue(4, i % 2 == 0);
        t.Post();
    }
    t.First();
    t.MoveBy(2);
    t.Delete();
}

// "CODIGO:NOMBRE" of each row the scan gives, fields compared with the cursor's on the way.
QString walk(TTable& t, const std::vector<int>& fields)
{
    QStringList rows;
    RecordScan scan(t, fields);
    t.First();
    while (scan.next()) {
        if (t.Eof()) return QStringLiteral("scan past the end");
        QStringList cells;
        for (int k = 0; k < scan.fieldCount(); ++k) {
            const QVariant expected = t.fieldValue(fields[size_t(k)]);
            const QVariant got = scan.value(k).toVariant();
            if (got.typeId() != expected.typeId() || got != expected)
                return QStringLiteral("row %1 field %2: %3 / %4").arg(scan.row()).arg(fields[size_t(k)])
                    .arg(got.toString(), expected.toString());
            cells << got.toString();
        }
        rows << cells.join(QLatin1Char(':'));
        t.Next();
    }
    if (!t.Eof()) return QStringLiteral("scan ended early");
    return rows.join(QLatin1Char(' '));
}

// Empty when the scan of every field of every row gives the cursor's value; else the first
// difference.
QString scanMismatch(TTable& t)
{
    std::vector<int> fields;
    for (int f = 0; f < t.FieldCount(); ++f) fields.push_back(f);
    RecordScan scan(t, fields);
    t.First();
    while (scan.next()) {
        if (t.Eof()) return QStringLiteral("scan past the end");
        for (int f = 0; f < t.FieldCount(); ++f) {
            const QVariant expected = t.fieldValue(f);
            const QVariant got = scan.value(f).toVariant();
            if (got.typeId() != expected.typeId() || got != expected)
                return QStringLiteral("row %1 field %2: scan '%3' (%4) / value '%5' (%6)").arg(scan.row()).arg(f)
                    .arg(got.toString(), QString::fromLatin1(got.typeName()), expected.toString(),
                         QString::fromLatin1(expected.typeName()));
        }
        t.Next();
    }
    return t.Eof() ? QString() : QStringLiteral("scan ended early");
}

} // namespace

class TestRecordScan : public QObject {
    Q_OBJECT
private slots:
    void rowsAsShown_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("dBASE") << QStringLiteral("T.DBF");
        QTest::newRow("Paradox") << QStringLiteral("T.DB");
        QTest::newRow("text") << QStringLiteral("T.TXT");
    }

    void rowsAsShown()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        TTable t;
        makeTable(t, dir.path(), file);

        QCOMPARE(walk(t, {0, 1}), QStringLiteral("1:Zamora 2:Ávila 4:Núñez 5: 6:Cáceres"));
        QCOMPARE(walk(t, {4, 3, 2, 1, 0}).count(QLatin1Char(' ')), 4); // every type, values checked on the way

        t.setFilter(QStringLiteral("CODIGO >= 4"));
        t.setFiltered(true);
        QCOMPARE(walk(t, {1, 0}), QStringLiteral("Núñez:4 :5 Cáceres:6"));
        t.setFiltered(false);

        t.AddIndex(QStringLiteral("PORNOMBRE"), {QStringLiteral("NOMBRE")});
        t.setIndexName(QStringLiteral("PORNOMBRE"));
        QCOMPARE(walk(t, {0}), QStringLiteral("5 2 6 4 1"));
    }

    // Text tables as other programs write them: odd spacing, doubled and missing delimiters,
    // text after a closing delimiter, values that are not of their field's type (null), too
    // few or too many fields, code page bytes, a FIXED layout, files without a schema.
    void textTableOddValues_data()
    {
        QTest::addColumn<QByteArray>("sch");
        QTest::addColumn<QByteArray>("txt");
        QTest::addColumn<int>("rows");
        const QByteArray varying = "[T]\r\nFILETYPE = VARYING\r\nCHARSET = ANSIINTL\r\nDELIMITER = \"\r\nSEPARATOR = ,\r\n"
                                   "Field1 = A,CHAR,12,00,00\r\nField2 = N,FLOAT,10,02,12\r\nField3 = I,LONGINT,11,00,22\r\n"
                                   "Field4 = S,SHORT,06,00,33\r\nField5 = B,BOOL,01,00,39\r\nField6 = D,DATE,10,00,40\r\n"
                                   "Field7 = H,TIME,12,00,50\r\nField8 = TS,TIMESTAMP,23,00,62\r\n";
        QTest::newRow("VARYING, Windows-1252")
            << varying
            << QByteArray("\"Pe\xF1""a \"\"x\"\"\" , 1.5 , 7 ,-3,T,2/3/2001,1:02 PM,01/02/2003 04:05:06\r\n"
                          "\"a\" tail,12x,3.0,40000,si,2/30/2001,25:00,2003-01-02T04:05\r\n"
                          "   ,  ,1e3, -0 ,x, 2001-02-03 ,00:00:00.5,garbage\r\n"
                          "\"\x80\x89\",1,2,3,F,01/01/0001,12:00 AM,,extra,fields\r\n"
                          "\"\",,,,,,,\n"
                          "\"with\ttab\",+5,-2147483648,-32768,.T.,12/31/9999,23:59:59.999,12/31/9999 23:59:59\r\n"
                          "\"unterminated, 5\r\n")
            << 7;
        QTest::newRow("FIXED")
            << QByteArray("[T]\nFILETYPE=FIXED\nCHARSET=ANSIINTL\nField1=A,CHAR,6,00,00\nField2=N,FLOAT,8,2,6\n"
                          "Field3=D,DATE,10,00,14\n")
            << QByteArray("Ma\xF1""ana 12.50   03/04/2005\r\n      abc     99/99/2005\r\nshort 7\r\n  x   -1      \r\n")
            << 4;
        QTest::newRow("no schema, UTF-8 with a byte order mark and a stray byte")
            << QByteArray()
            << QByteArray("\xEF\xBB\xBFnombre;ciudad\r\n\"N\xC3\xBA\xC3\xB1""ez\";Loja\r\nmal\xFF;\"\"\r\n;\r\n")
            << 4; // the first line is taken as a record too
        QTest::newRow("no schema, tab separated Windows-1252")
            << QByteArray()
            << QByteArray("C\xF3""digo\tNombre\n1\tJos\xE9\n2\t\"dos \"\"b\"\"\"\n3\n")
            << 3;
    }

    void textTableOddValues()
    {
        QFETCH(QByteArray, sch);
        QFETCH(QByteArray, txt);
        QFETCH(int, rows);
        QTemporaryDir dir;
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (!sch.isEmpty()) write(QStringLiteral("T.SCH"), sch);
        write(QStringLiteral("T.TXT"), txt);
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("T.TXT"));
        t.Open();
        QCOMPARE(t.RecordCount(), rows);
        const QString mismatch = scanMismatch(t);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The same after a line was changed in memory (bulk mode keeps it out of the file).
        t.Driver()->setBulkMode(true);
        RecordValues first;
        t.Driver()->readRecord(0, first);
        t.Driver()->updateRecord(0, first);
        QVERIFY2(scanMismatch(t).isEmpty(), qPrintable(scanMismatch(t)));
        t.Driver()->setBulkMode(false);
    }

    void recordInEditReadsTheBuffer()
    {
        // While a record is edited the scan gives the data set's own values (the edit buffer).
        QTemporaryDir dir;
        TTable t;
        makeTable(t, dir.path(), QStringLiteral("T.DBF"));
        t.First();
        t.Edit();
        t.setFieldValue(1, QStringLiteral("Editado"));
        RecordScan scan(t, {1});
        QVERIFY(scan.next());
        QCOMPARE(scan.value(0).toVariant(), QVariant(QStringLiteral("Editado")));
        t.Cancel();
    }
};

QTEST_GUILESS_MAIN(TestRecordScan)
#include "tst_record_scan.moc"
