// Batch copies into Paradox and text tables encode records straight from the source's scan
// values, and bulk mode holds whole blocks (Paradox) or lines (text) in memory: the files
// written are byte for byte those of appending the same values one record at a time through
// QVariants, odd values included; what the byte path does not take goes the general way,
// with the same errors.
#include "db/EDBEngineError.h"
#include "db/RecordScan.h"
#include "db/TBatchMove.h"
#include "db/TTable.h"
#include "db/ValueText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

FieldDef def(const char* name, TFieldType type, int size = 0, int decimals = 0)
{
    return {QString::fromUtf8(name), type, size, decimals, false, {}};
}

void makeTable(const QString& dir, const QString& file, const QVector<FieldDef>& fields, const QList<QVariantList>& rows)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(file);
    t.CreateTable(fields);
    t.Open();
    for (const QVariantList& row : rows) {
        t.Append();
        for (int i = 0; i < row.size(); ++i)
            if (row[i].isValid()) t.setFieldValue(i, row[i]);
        t.Post();
    }
    t.Close();
}

// dBASE source: the benchmark's kinds of field with edge values.
void makeDbfSource(const QString& dir)
{
    makeTable(dir, QStringLiteral("SRC.DBF"),
              {def("NOMBRE", ftString, 24), def("CODIGO", ftInteger, 9), def("SALDO", ftFloat, 14, 2),
               def("FECHA", ftDate), def("ACTIVO", ftBoolean)},
              {{QStringLiteral("Peña \"Ñ\" €—…"), 1, 10.5, QDate(2001, 1, 2), true},
               {QStringLiteral("  dos, con comas"), -99999999, -0.01, QDate(1, 1, 1), false},
               {QVariant(), 999999999, 0.0, QDate(9999, 12, 31), QVariant()},
               {QStringLiteral("\u00A0"), QVariant(), QVariant(), QVariant(), true},
               {QStringLiteral("x"), 0, 123456789.99, QDate(1899, 12, 31), false}});
}

// Paradox source: the types a text table writes in more than one way (money with two
// decimals from values with three, times with and without milliseconds, short integers).
void makeParadoxSource(const QString& dir)
{
    makeTable(dir, QStringLiteral("SRC.DB"),
              {def("NOMBRE", ftString, 20), def("CORTO", ftSmallint), def("LARGO", ftInteger),
               def("NUMERO", ftFloat), def("DINERO", ftCurrency), def("FECHA", ftDate),
               def("HORA", ftTime), def("SI", ftBoolean)},
              {{QStringLiteral("Ávila"), 32767, -2147483647, 1e-7, 0.125, QDate(1, 1, 1), QTime(23, 59, 59, 999), true},
               {QStringLiteral("q\"q"), -32767, 2147483647, -0.0, -0.5, QDate(9999, 12, 31), QTime(0, 0), false},
               {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
               {QStringLiteral("a;b,c"), 0, 0, 123456789.5, 1234.56, QDate(2024, 2, 29), QTime(12, 0, 0, 1), false},
               {QStringLiteral("   "), 1, 1, 2.0, 0.0, QDate(1970, 1, 1), QTime(1, 2, 3), true}});
}

// The destination table as appending the source's records one at a time through
// QVariants (bulk mode off) writes it, in `dir`.
void appendOneByOne(TTable& src, const QString& dir, const QString& file)
{
    QVector<FieldDef> defs;
    for (int i = 0; i < src.FieldCount(); ++i) defs << src.Fields(i)->Def();
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(file);
    t.CreateTable(defs);
    t.Open();
    TableDriver* d = t.Driver();
    const QVector<FieldDef> out = d->fieldDefs();
    for (qint64 r = 0; r < src.rowCount(); ++r) {
        RecordValues values(out.size());
        for (int i = 0; i < out.size(); ++i) {
            bool ok = true;
            values[i] = coerceValue(src.rowValue(r, i), out[i].type, &ok);
            QVERIFY(ok);
        }
        d->appendRecord(values);
    }
    t.Close();
}

QStringList filesOf(const QString& dest)
{
    const QString base = dest.left(dest.lastIndexOf(QLatin1Char('.')));
    return dest.endsWith(QLatin1String(".TXT")) ? QStringList{dest, base + QStringLiteral(".SCH")} : QStringList{dest};
}

} // namespace

class TestBulkWriters : public QObject {
    Q_OBJECT
private slots:
    void copyWritesTheBytesOfOneByOneAppends_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("dest");
        for (const char* s : {"SRC.DBF", "SRC.DB"})
            for (const char* d : {"OUT.DB", "OUT.TXT"})
                QTest::newRow(qPrintable(QStringLiteral("%1 to %2").arg(QLatin1String(s), QLatin1String(d))))
                    << QString::fromLatin1(s) << QString::fromLatin1(d);
    }

    void copyWritesTheBytesOfOneByOneAppends()
    {
        QFETCH(QString, source);
        QFETCH(QString, dest);
        QTemporaryDir dir, ref;
        if (source.endsWith(QLatin1String(".DBF"))) makeDbfSource(dir.path());
        else makeParadoxSource(dir.path());
        TTable src;
        src.setDatabaseName(dir.path());
        src.setTableName(source);
        src.Open();

        TTable out;
        out.setDatabaseName(dir.path());
        out.setTableName(dest);
        TBatchMove m;
        m.Source = &src;
        m.Destination = &out;
        m.Mode = batCopy;
        QCOMPARE(m.Execute(), 5);
        appendOneByOne(src, ref.path(), dest);
        for (const QString& f : filesOf(dest)) {
            const QByteArray copied = fileBytes(dir.filePath(f)), expected = fileBytes(ref.filePath(f));
            QVERIFY2(!expected.isEmpty(), qPrintable(f));
            if (copied != expected && f.endsWith(QLatin1String(".TXT")))
                QCOMPARE(QString::fromLatin1(copied), QString::fromLatin1(expected)); // shows the lines
            QVERIFY2(copied == expected, qPrintable(f + QStringLiteral(" differs")));
        }
    }

    // The byte path takes the common records and leaves the others to appendRecord().
    void byteAppendTakesWhatItEncodesExactly_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QVariantList>("row");
        QTest::addColumn<bool>("taken");
        const QVariantList plain{QStringLiteral("Núñez €"), 7, 10.25, QDate(2020, 5, 6)};
        for (const char* d : {"OUT.DB", "OUT.TXT"}) {
            const QString dest = QString::fromLatin1(d);
            QTest::newRow(qPrintable(dest + QStringLiteral(": plain"))) << dest << plain << true;
            QTest::newRow(qPrintable(dest + QStringLiteral(": nulls")))
                << dest << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()} << true;
            QTest::newRow(qPrintable(dest + QStringLiteral(": not on the page")))
                << dest << QVariantList{QStringLiteral("日本"), 1, 1.0, QDate(2020, 1, 1)} << false;
            QTest::newRow(qPrintable(dest + QStringLiteral(": a text for a number")))
                << dest << QVariantList{QStringLiteral("a"), QStringLiteral("7"), 1.0, QDate(2020, 1, 1)} << false;
        }
        QTest::newRow("OUT.DB: text longer than the field")
            << QStringLiteral("OUT.DB") << QVariantList{QStringLiteral("12345678901"), 1, 1.0, QDate(2020, 1, 1)} << false;
        QTest::newRow("OUT.TXT: a tie rounded by the text form")
            << QStringLiteral("OUT.TXT") << QVariantList{QStringLiteral("a"), 1, 0.125, QDate(2020, 1, 1)} << false;
        QTest::newRow("OUT.TXT: a line break")
            << QStringLiteral("OUT.TXT") << QVariantList{QStringLiteral("a\nb"), 1, 1.0, QDate(2020, 1, 1)} << false;
    }

    void byteAppendTakesWhatItEncodesExactly()
    {
        QFETCH(QString, dest);
        QFETCH(QVariantList, row);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(dest);
        t.CreateTable({def("NOMBRE", ftString, 10), def("N", ftInteger, 9), def("S", ftFloat, 10, 2), def("F", ftDate)});
        t.Open();
        std::vector<ScanValue> values(size_t(row.size()));
        for (int i = 0; i < row.size(); ++i) values[size_t(i)].setVariant(row[i]);
        TableDriver* d = t.Driver();
        QVERIFY(!d->appendScanned(values.data(), int(values.size()))); // one at a time outside bulk mode
        d->setBulkMode(true);
        QCOMPARE(d->appendScanned(values.data(), int(values.size())), taken);
        d->setBulkMode(false);
        QCOMPARE(d->physicalCount(), taken ? 1 : 0);
    }

    // Many blocks, held a few MB at a time: the held blocks are written in pieces and linked
    // to the block before them; the result is the one-by-one file.
    void paradoxBulkBlocksAcrossPieces()
    {
        QTemporaryDir dir, ref;
        const QString wide(250, QLatin1Char('w'));
        {
            TTable s;
            s.setDatabaseName(dir.path());
            s.setTableName(QStringLiteral("SRC.DBF"));
            s.CreateTable({def("A", ftString, 250), def("B", ftString, 250), def("C", ftString, 250),
                           def("D", ftString, 250), def("N", ftInteger, 9)});
            s.Open();
            TableDriver* d = s.Driver();
            d->setBulkMode(true);
            for (int i = 0; i < 10000; ++i)
                d->appendRecord({wide, QString::number(i), i % 7 ? wide : QString(), QStringLiteral("ñ"), i});
            d->setBulkMode(false);
            s.Close();
        }
        TTable src;
        src.setDatabaseName(dir.path());
        src.setTableName(QStringLiteral("SRC.DBF"));
        src.Open();
        TTable out;
        out.setDatabaseName(dir.path());
        out.setTableName(QStringLiteral("OUT.DB"));
        TBatchMove m;
        m.Source = &src;
        m.Destination = &out;
        m.Mode = batCopy;
        QCOMPARE(m.Execute(), 10000);
        appendOneByOne(src, ref.path(), QStringLiteral("OUT.DB"));
        const QByteArray copied = fileBytes(dir.filePath(QStringLiteral("OUT.DB")));
        QVERIFY(copied.size() > (8 << 20)); // more than one piece
        QVERIFY(copied == fileBytes(ref.filePath(QStringLiteral("OUT.DB"))));
    }

    // In bulk mode the records held in memory read back, new blocks are linked to the file's
    // last one, and an edit or a deletion writes them first; the table opens afterwards with
    // every record.
    void paradoxHeldRecordsReadAndChange()
    {
        QTemporaryDir dir;
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("T.DB"));
        t.CreateTable({def("NOMBRE", ftString, 10), def("N", ftInteger)});
        t.Open();
        TableDriver* d = t.Driver();
        QList<QVariantList> model;
        const int perBlock = (4096 - 6) / 14; // records of 14 bytes in a 4 KB block
        for (int i = 0; i < perBlock; ++i) {
            d->appendRecord({QStringLiteral("f%1").arg(i), i});
            model.append({QStringLiteral("f%1").arg(i), i});
        }
        d->setBulkMode(true);
        for (int i = perBlock; i < 1000; ++i) { // new blocks after the file's full last block
            d->appendRecord({QStringLiteral("b%1").arg(i), i});
            model.append({QStringLiteral("b%1").arg(i), i});
        }
        QCOMPARE(d->value(999, 0), QVariant(QStringLiteral("b999")));
        QCOMPARE(d->value(2, 1), QVariant(2));
        d->updateRecord(5, {QStringLiteral("cambiado"), -5});
        model[5] = {QStringLiteral("cambiado"), -5};
        d->appendRecord({QStringLiteral("tras"), 1000}); // the file's last block continued
        model.append({QStringLiteral("tras"), 1000});
        d->deleteRecord(1);
        model.removeAt(1);
        d->appendRecord({QStringLiteral("fin"), 1001});
        model.append({QStringLiteral("fin"), 1001});
        d->setBulkMode(false);
        t.Close();

        t.Open();
        d = t.Driver();
        QCOMPARE(d->physicalCount(), model.size());
        for (int r = 0; r < model.size(); ++r)
            for (int f = 0; f < 2; ++f) QCOMPARE(d->value(r, f), model[r][f]);
    }

    // A value the destination's code page cannot hold fails the copy with the engine's
    // message, and no destination is left behind.
    void refusedValueFailsTheCopy()
    {
        QTemporaryDir dir;
        QFile sch(dir.filePath(QStringLiteral("SRC.SCH")));
        QVERIFY(sch.open(QIODevice::WriteOnly));
        sch.write("[SRC]\r\nFILETYPE = VARYING\r\nCHARSET = UTF-8\r\nDELIMITER = \"\r\nSEPARATOR = ,\r\n"
                  "Field1 = A,CHAR,10,00,00\r\n");
        sch.close();
        QFile txt(dir.filePath(QStringLiteral("SRC.TXT")));
        QVERIFY(txt.open(QIODevice::WriteOnly));
        txt.write("\"bien\"\r\n\"\xE6\x97\xA5\xE6\x9C\xAC\"\r\n");
        txt.close();
        for (const char* dest : {"OUT.DB", "OUT.TXT"}) {
            TTable src;
            src.setDatabaseName(dir.path());
            src.setTableName(QStringLiteral("SRC.TXT"));
            src.Open();
            QCOMPARE(src.RecordCount(), 2);
            TTable out;
            out.setDatabaseName(dir.path());
            out.setTableName(QString::fromLatin1(dest));
            TBatchMove m;
            m.Source = &src;
            m.Destination = &out;
            m.Mode = batCopy;
            try {
                m.Execute();
                QFAIL("the copy went through");
            } catch (const EDBEngineError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("página de códigos")), qPrintable(e.message()));
            }
            QVERIFY(!QFile::exists(dir.filePath(QString::fromLatin1(dest))));
        }
    }
};

QTEST_GUILESS_MAIN(TestBulkWriters)
#include "tst_bulk_writers.moc"
