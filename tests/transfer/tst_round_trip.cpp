// A table exported to text and imported into an empty copy of itself comes back with equal
// values, in dBASE, Paradox and an SQLite alias, under a Spanish locale (decimal comma):
// separators, quotes, CR LF, lone LF and lone CR inside values, both injection strings,
// accents and the euro sign, a character outside Windows-1252 (the export turns to UTF-8),
// a 1 MB memo and nulls, and two tables of the test data (dates of 1901, memos). An empty
// text comes back null.
#include "../db/support/SqlTestSupport.h"
#include "db/TSession.h"
#include "transfer/TextExport.h"
#include "transfer/TextImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using namespace qb::transfer;

namespace {

// One record of the synthetic table: ID, TXT C(60), MEMO, SALDO N(12,2), ALTA D.
QVector<RecordValues> syntheticRows(bool outsideWindows1252)
{
    const QVariant none;
    const QVariant alta(QDate(1901, 3, 4));
    QVector<RecordValues> rows = {
        {1, QStringLiteral("a|b"), QStringLiteral("x|y|z"), 1234.5, alta},
        {2, QStringLiteral("\"Pepe\" el grande"), QStringLiteral("dice \"hola\""), -0.25, QDate(2024, 12, 31)},
        {3, QStringLiteral("l1\r\nl2"), QStringLiteral("m1\r\nm2\r\n"), 0, none},
        {4, QStringLiteral("l1\nl2"), QStringLiteral("\nm"), none, none},
        {5, QStringLiteral("l1\rl2"), QStringLiteral("m\r"), 7, none},
        {6, QStringLiteral("O'Brien"), QStringLiteral("O'Brien"), none, none},
        {7, QStringLiteral("'; DROP TABLE x; --"), QStringLiteral("'; DROP TABLE x; --"), none, none},
        {8, QStringLiteral("á ñ € Ñandú"), QStringLiteral("€ ¿qué? ¡sí!"), none, none},
        {9, QStringLiteral(""), none, none, none},
        {10, none, QString(1 << 20, QLatin1Char('m')).replace(0, 6, QStringLiteral("inicio")), none, none},
    };
    if (outsideWindows1252) rows.append({11, QStringLiteral("Ωmega ☃"), QStringLiteral("日本"), none, none});
    return rows;
}

QVector<FieldDef> syntheticFields()
{
    return {{QStringLiteral("ID"), ftInteger, 9, 0, false, {}},
            {QStringLiteral("TXT"), ftString, 60, 0, false, {}},
            {QStringLiteral("MEMO"), ftMemo, 0, 0, false, {}},
            {QStringLiteral("SALDO"), ftBCD, 12, 2, false, {}},
            {QStringLiteral("ALTA"), ftDate, 0, 0, false, {}}};
}

// A table's records as texts, one list per record; null and empty text alike.
QList<QStringList> records(const QString& database, const QString& table)
{
    TTable t;
    t.setDatabaseName(database);
    t.setTableName(table);
    t.Open();
    QList<QStringList> out;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList cells;
        for (int i = 0; i < t.FieldCount(); ++i) {
            const QVariant v = t.Fields(i)->AsVariant();
            const QString text = valueToText(v, t.Fields(i)->DataType(), t.Fields(i)->Def().decimals);
            cells << (v.isNull() || text.isEmpty() ? QStringLiteral("<null>") : text);
        }
        out << cells;
    }
    return out;
}

QString shortened(const QString& text)
{
    return text.size() > 60 ? text.left(60) + QStringLiteral("...(%1)").arg(text.size()) : text;
}

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

class TestRoundTrip : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_lite;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("alias")));
        m_lite = m_dir.filePath(QStringLiteral("alias/lite.sqlite"));
        QFile lite(m_lite);
        QVERIFY(lite.open(QIODevice::WriteOnly));
        lite.close();
        QFile ini(m_dir.filePath(QStringLiteral("alias/aliases.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1\r\n").arg(m_lite).toUtf8());
        ini.close();
        Session().setAliasFile(ini.fileName());
    }

    void exportThenImport_data()
    {
        QTest::addColumn<QString>("kind");      // "DBF", "DB": synthetic table in a folder; "LITE": in the alias
        QTest::addColumn<QString>("sample");    // a test data table (dBASE) instead of the synthetic one
        QTest::newRow("dBASE") << "DBF" << "";
        QTest::newRow("Paradox") << "DB" << "";
        QTest::newRow("SQLite alias") << "LITE" << "";
        QTest::newRow("dBASE III dates of 1901") << "DBF" << "dbf/DANS-dbf-lib/dbase3plus/types/DATE.DBF";
        QTest::newRow("dBASE III memos") << "DBF" << "dbf/infused-dbf/dbase_83.dbf";
    }
    void exportThenImport()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sample);
        QTemporaryDir folder;
        QString database = folder.path(), source, copy;
        if (!sample.isEmpty()) {
            const QString path = QStringLiteral(QB_TESTDATA "/") + sample;
            QVERIFY2(QFile::exists(path), qPrintable(path));
            source = QFileInfo(path).fileName();
            QVERIFY(copyFile(path, folder.filePath(source)));
            for (const char* memoExt : {".dbt", ".DBT"}) {
                const QString memo = path.left(path.size() - 4) + QLatin1String(memoExt);
                if (QFile::exists(memo)) QVERIFY(copyFile(memo, folder.filePath(QFileInfo(memo).fileName())));
            }
            copy = QStringLiteral("COPIA.DBF");
            makeTable(database, copy, tableFields(database, source), {});
        } else if (kind == u"LITE") {
            database = QStringLiteral("LITE");
            source = QStringLiteral("ORIGEN");
            copy = QStringLiteral("COPIA");
            const QString columns = QStringLiteral("(ID INTEGER PRIMARY KEY, TXT VARCHAR(60), MEMO TEXT, SALDO NUMERIC(12,2), ALTA DATE)");
            for (const QString& t : {source, copy}) {
                exec(database, QStringLiteral("DROP TABLE IF EXISTS ") + t);
                exec(database, QStringLiteral("CREATE TABLE ") + t + QLatin1Char(' ') + columns);
            }
            TQuery insert;
            insert.setDatabaseName(database);
            insert.SQL() << QStringLiteral("INSERT INTO ORIGEN VALUES (?, ?, ?, ?, ?)");
            for (const RecordValues& r : syntheticRows(true)) {
                insert.setParams(QVariantList(r.begin(), r.end()));
                insert.ExecSQL();
            }
        } else {
            source = QStringLiteral("ORIGEN.") + kind;
            copy = QStringLiteral("COPIA.") + kind;
            makeTable(database, source, syntheticFields(), syntheticRows(false));
            makeTable(database, copy, syntheticFields(), {});
        }

        TTable from;
        from.setDatabaseName(database);
        from.setTableName(source);
        from.Open();
        TextExportOptions out;
        out.fileName = folder.filePath(QStringLiteral("datos.txt"));
        const TextExportResult written = exportToText(from, out);
        from.Close();
        QCOMPARE(written.utf8, kind == u"LITE");   // only the alias holds a character outside Windows-1252

        TextImportOptions in;
        in.databaseName = database;
        in.tableName = copy;
        in.fileName = out.fileName;
        const TextRunResult read = TextImport::run(in);
        QVERIFY2(read.errors.isEmpty(), qPrintable(read.errors.join(QLatin1Char('\n'))));
        QCOMPARE(read.lines, written.records);

        const QList<QStringList> expected = records(database, source), got = records(database, copy);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(got.size(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < expected[r].size(); ++c)
                QVERIFY2(got[r].value(c) == expected[r][c],
                         qPrintable(QStringLiteral("record %1 field %2: [%3] came back as [%4]")
                                        .arg(r + 1).arg(c + 1).arg(shortened(expected[r][c]), shortened(got[r].value(c)))));
    }
};

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "tst_round_trip.moc"
