// A table file cut short by another program while it is open and being read: reading on stops
// with an engine error naming the file instead of the process dying of SIGBUS.
#include "db/EDBEngineError.h"
#include "SqlTestSupport.h"
#include "db/TTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace qb;
using namespace qb::test;

class TestTruncatedTable : public QObject {
    Q_OBJECT
private slots:
    void readingStopsWithError_data();
    void readingStopsWithError();
};

void TestTruncatedTable::readingStopsWithError_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("sql");
    QTest::newRow("dBASE table, natural order") << QStringLiteral("T.DBF") << QStringLiteral("T.DBF") << QString();
    QTest::newRow("dBASE memo file") << QStringLiteral("T.DBF") << QStringLiteral("T.DBT") << QString();
    QTest::newRow("Paradox table") << QStringLiteral("T.DB") << QStringLiteral("T.DB") << QString();
    QTest::newRow("Paradox memo file") << QStringLiteral("T.DB") << QStringLiteral("T.MB") << QString();
    QTest::newRow("dBASE table under a SELECT") << QStringLiteral("T.DBF") << QStringLiteral("T.DBF")
                                                << QStringLiteral("SELECT K, M FROM T.DBF");
}

// 6,000 records with memos long enough to be stored in the memo file; after the first row is
// read the file loses all but its first 64 KiB.
void TestTruncatedTable::readingStopsWithError()
{
    QFETCH(QString, table);
    QFETCH(QString, cut);
    QFETCH(QString, sql);
    QTemporaryDir dir;
    QVector<RecordValues> rows;
    for (int k = 1; k <= 6000; ++k) rows << RecordValues{k, QStringLiteral("memo %1 ").arg(k).repeated(8)};
    makeTable(dir.path(), table, {{QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("M"), ftMemo, 0, 0, false, {}}},
              rows);
    const QString cutPath = dir.filePath(cut);
    QVERIFY(QFile::exists(cutPath));

    std::unique_ptr<TDataSet> data;
    if (sql.isEmpty()) {
        auto t = std::make_unique<TTable>();
        t->setDatabaseName(dir.path());
        t->setTableName(table);
        t->setReadOnly(true);
        data = std::move(t);
    } else {
        auto q = std::make_unique<TQuery>();
        q->setDatabaseName(dir.path());
        q->SQL().append(sql);
        data = std::move(q);
    }
    data->Open();
    QCOMPARE(data->FieldByName(QStringLiteral("K"))->AsInteger(), 1);
    QVERIFY(::truncate(QFile::encodeName(cutPath).constData(), 65536) == 0);
    qint64 read = 0;
    const QString error = errorOf([&] {
        for (data->First(); !data->Eof(); data->Next()) {
            data->FieldByName(QStringLiteral("K"))->AsInteger();
            data->FieldByName(QStringLiteral("M"))->AsString();
            ++read;
        }
    });
    QVERIFY2(error.contains(cutPath) && error.contains(QStringLiteral("acortó")), qPrintable(error));
    QVERIFY(read < 6000);
}

QTEST_GUILESS_MAIN(TestTruncatedTable)
#include "tst_truncated_table.moc"
