// The byte-level scan walks the rows a table shows: deleted records left out, a filter and a
// secondary order followed, a chosen subset of fields in the asked order; in every format
// (dBASE, Paradox, text) each value is the one the cursor gives.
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
