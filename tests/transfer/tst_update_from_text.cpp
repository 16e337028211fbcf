// Updating records from a text file by key: the records found through the key map on a
// folder and by the key on an SQLite alias, key-only lines and unmatched keys, and the key
// "1 OR 1=1" that must be that line's error with every record left as it was; on dBASE, a
// deleted record is no key's record, and a value refused after earlier lines were written in
// place puts every byte back.
#include "../db/support/SqlTestSupport.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "transfer/UpdateFromText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using namespace qb::transfer;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestUpdateFromText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void updatesByKey_data();
    void updatesByKey();
    void injectedKeyTouchesNothing_data();
    void injectedKeyTouchesNothing();
    void deletedRecordsAndRefusedValues();

private:
    QString prepare(const QString& kind, QTemporaryDir& dir, QString* table, QString* watched);
    QTemporaryDir m_aliasDir;
    int m_next = 0;
};

void TestUpdateFromText::initTestCase()
{
    QVERIFY(m_aliasDir.isValid());
    writeFile(m_aliasDir.filePath(QStringLiteral("aliases.ini")),
              QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1\r\n").arg(m_aliasDir.filePath(QStringLiteral("lite.sqlite"))).toUtf8());
    writeFile(m_aliasDir.filePath(QStringLiteral("lite.sqlite")), QByteArray());
    Session().setAliasFile(m_aliasDir.filePath(QStringLiteral("aliases.ini")));
}

// A table CODIGO/NOMBRE/SALDO with keys 1..5 (key 3 twice on the folder); answers the
// database, and the file whose bytes stand for the table.
QString TestUpdateFromText::prepare(const QString& kind, QTemporaryDir& dir, QString* table, QString* watched)
{
    if (kind == QLatin1String("LITE")) {
        *table = QStringLiteral("T%1").arg(++m_next);
        exec(kind, QStringLiteral("CREATE TABLE %1 (CODIGO INTEGER PRIMARY KEY, NOMBRE VARCHAR(20), SALDO NUMERIC(10,2))").arg(*table));
        for (int i = 1; i <= 5; ++i) exec(kind, QStringLiteral("INSERT INTO %1 VALUES (%2, 'n%2', %2)").arg(*table).arg(i));
        *watched = m_aliasDir.filePath(QStringLiteral("lite.sqlite"));
        return kind;
    }
    *table = QStringLiteral("T.") + kind;
    QVector<RecordValues> rows;
    for (int i = 1; i <= 5; ++i) rows << RecordValues{i, QStringLiteral("n%1").arg(i), double(i)};
    rows << RecordValues{3, QStringLiteral("otro 3"), 30.0};
    makeTable(dir.path(), *table,
              {{QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}}, {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
               {QStringLiteral("SALDO"), ftBCD, 10, 2, false, {}}},
              rows);
    *watched = dir.filePath(*table);
    return dir.path();
}

void TestUpdateFromText::updatesByKey_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("dBASE") << "DBF";
    QTest::newRow("Paradox") << "DB";
    QTest::newRow("SQLite alias") << "LITE";
}

void TestUpdateFromText::updatesByKey()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString table, watched;
    const QString db = prepare(kind, dir, &table, &watched);
    writeFile(dir.filePath(QStringLiteral("c.txt")), "3|O'Brien|7,5\r\n4\r\n9|nadie|1\r\n1|'; DROP TABLE x; --|\r\n");
    TextImportOptions o;
    o.databaseName = db;
    o.tableName = table;
    o.fileName = dir.filePath(QStringLiteral("c.txt"));
    o.columns = QStringLiteral("CODIGO,NOMBRE,SALDO");
    const TextRunResult r = UpdateFromText::run(o);
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    // The key-only line 2 runs nothing.
    QCOMPARE(r.notices, QStringList({QString::fromUtf8("Aviso línea 0003: la clave [9] no coincide con ningún registro")}));
    const QString rows = select(db, QStringLiteral("SELECT CODIGO, NOMBRE FROM %1 ORDER BY CODIGO, NOMBRE").arg(statementTableName(db, table)));
    QCOMPARE(rows, kind == QLatin1String("LITE") ? QStringLiteral("1|'; DROP TABLE x; --;2|n2;3|O'Brien;4|n4;5|n5")
                                                 : QStringLiteral("1|'; DROP TABLE x; --;2|n2;3|O'Brien;3|O'Brien;4|n4;5|n5"));
}

void TestUpdateFromText::injectedKeyTouchesNothing_data() { updatesByKey_data(); }

void TestUpdateFromText::injectedKeyTouchesNothing()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString table, watched;
    const QString db = prepare(kind, dir, &table, &watched);
    const QString before = select(db, QStringLiteral("SELECT * FROM %1 ORDER BY CODIGO").arg(statementTableName(db, table)));
    const QByteArray bytes = bytesOf(watched);
    writeFile(dir.filePath(QStringLiteral("c.txt")), "2|cambiado\r\n1 OR 1=1|todos\r\n");
    TextImportOptions o;
    o.databaseName = db;
    o.tableName = table;
    o.fileName = dir.filePath(QStringLiteral("c.txt"));
    o.columns = QStringLiteral("CODIGO,NOMBRE");
    const TextRunResult r = UpdateFromText::run(o);
    // The key is bound as a value of the key's type: a number column refuses the text; where the
    // alias reports the column as text, the value matches no record. Either way nothing changes.
    if (tableFields(db, table).first().type == ftInteger) {
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors[0].startsWith(QStringLiteral("Line 0002: 1 OR 1=1|todos\r\n'1 OR 1=1' no es un número")), qPrintable(r.errors[0]));
    } else {
        QCOMPARE(r.notices, QStringList({QString::fromUtf8("Aviso línea 0002: la clave [1 OR 1=1] no coincide con ningún registro")}));
        QVERIFY(!select(db, QStringLiteral("SELECT * FROM %1 ORDER BY CODIGO").arg(statementTableName(db, table))).contains(QStringLiteral("todos")));
        return;
    }
    QCOMPARE(select(db, QStringLiteral("SELECT * FROM %1 ORDER BY CODIGO").arg(statementTableName(db, table))), before);
    if (kind != QLatin1String("LITE")) QCOMPARE(bytesOf(watched), bytes);
}


void TestUpdateFromText::deletedRecordsAndRefusedValues()
{
    QTemporaryDir dir;
    QString table, watched;
    const QString db = prepare(QStringLiteral("DBF"), dir, &table, &watched);
    {
        TTable t;
        t.setDatabaseName(db);
        t.setTableName(table);
        t.Open();
        QVERIFY(t.Locate(QStringLiteral("CODIGO"), 2));
        t.Delete();
    }
    const QString file = dir.filePath(QStringLiteral("c.txt"));
    TextImportOptions o;
    o.databaseName = db;
    o.tableName = table;
    o.fileName = file;
    o.columns = QStringLiteral("CODIGO,NOMBRE,SALDO");
    writeFile(file, "2|borrado|2\r\n5|cinco|5\r\n");
    TextRunResult r = UpdateFromText::run(o);
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QCOMPARE(r.notices, QStringList({QString::fromUtf8("Aviso línea 0001: la clave [2] no coincide con ningún registro")}));
    QCOMPARE(select(db, QStringLiteral("SELECT NOMBRE FROM \"T.DBF\" WHERE CODIGO IN (2, 5)")), QStringLiteral("cinco"));
    QVERIFY(!bytesOf(watched).contains("borrado"));

    // SALDO is N(10,2): the third line's value does not fit, after lines 1 and 2 were written.
    const QByteArray before = bytesOf(watched);
    writeFile(file, "1|uno nuevo|1\r\n3|tres nuevo|3\r\n4|cuatro|12345678901234\r\n");
    r = UpdateFromText::run(o);
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors[0].startsWith(QStringLiteral("Line 0003: 4|cuatro|12345678901234\r\n")), qPrintable(r.errors[0]));
    QCOMPARE(bytesOf(watched), before);
}

QTEST_GUILESS_MAIN(TestUpdateFromText)
#include "tst_update_from_text.moc"
