// What the engine refuses instead of storing something else: index names that would write
// into the definitions file (and a damaged file kept to its own table), texts a table's
// code page cannot hold and bytes into text fields in every format, CREATE TABLE names and
// types a format cannot hold, and a copy's error naming the destination, not its work folder.
#include "db/EDBEngineError.h"
#include "db/IndexDefs.h"
#include "SqlTestSupport.h"
#include "db/TBatchMove.h"
#include "db/TQuery.h"
#include "db/TTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

const QVector<FieldDef> kClientes = {
    {QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}},
    {QStringLiteral("NOMBRE"), ftString, 30, 0, false, {}},
    {QStringLiteral("CIUDAD"), ftString, 20, 0, false, {}},
};

qint64 execIn(const QString& dir, const QString& sql, int codePage = 0)
{
    TQuery q;
    q.setDatabaseName(dir);
    q.setCodePage(codePage);
    q.SQL().append(sql);
    q.ExecSQL();
    return q.RowsAffected();
}

QString selectIn(const QString& dir, const QString& sql, int codePage)
{
    TQuery q;
    q.setDatabaseName(dir);
    q.setCodePage(codePage);
    q.SQL().append(sql);
    q.Open();
    return rowsText(q);
}

} // namespace

class TestSqlRefusals : public QObject {
    Q_OBJECT
private slots:
    void hostileIndexNames_data();
    void hostileIndexNames();
    void damagedDefinitionsStayWithTheirTable();
    void codePageRefusals_data();
    void codePageRefusals();
    void createTableRefusals_data();
    void createTableRefusals();
    void copyErrorNamesTheDestination();
};

void TestSqlRefusals::hostileIndexNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("an order injected") << "A]\r\nFields=CIUDAD\r\n[B";
    QTest::newRow("line break") << "C\nD";
    QTest::newRow("tab") << "C\tD";
    QTest::newRow("equals") << "A=B";
    QTest::newRow("semicolon") << "A;B";
    QTest::newRow("bracket") << "[A";
    QTest::newRow("blank at the end") << "A ";
}

void TestSqlRefusals::hostileIndexNames()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    makeTable(dir.path(), QStringLiteral("CLIENTES.DBF"), kClientes, {{1, QStringLiteral("Pérez"), QStringLiteral("Quito")}});
    const QString quoted = QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    const QString message = errorOf([&] { execIn(dir.path(), QStringLiteral("CREATE INDEX %1 ON CLIENTES.DBF (NOMBRE)").arg(quoted)); });
    QVERIFY2(message.contains(QStringLiteral("no es válido")), qPrintable(message));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("CLIENTES.DBF.qix"))));
    // The same through the table, and the table's indexes still work afterwards.
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName(QStringLiteral("CLIENTES.DBF"));
    QVERIFY(!errorOf([&] { t.AddIndex(name, {QStringLiteral("NOMBRE")}, false); }).isEmpty());
    execIn(dir.path(), QStringLiteral("CREATE INDEX USER_SORT ON CLIENTES.DBF (CIUDAD)"));
    const QVector<IndexDef> defs = IndexDefs::load(dir.filePath(QStringLiteral("CLIENTES.DBF")));
    QCOMPARE(defs.size(), 1);
    QCOMPARE(defs[0].fields, QStringList{QStringLiteral("CIUDAD")});
}

void TestSqlRefusals::damagedDefinitionsStayWithTheirTable()
{
    QTemporaryDir dir;
    makeTable(dir.path(), QStringLiteral("CLIENTES.DBF"), kClientes, {});
    makeTable(dir.path(), QStringLiteral("VENTAS.DBF"), kClientes, {});
    QFile damaged(dir.filePath(QStringLiteral("VENTAS.DBF.qix")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("[A\r\nFields=NOMBRE\r\n]\r\n");
    damaged.close();
    execIn(dir.path(), QStringLiteral("CREATE INDEX POR_CIUDAD ON CLIENTES.DBF (CIUDAD)"));
    execIn(dir.path(), QStringLiteral("DROP INDEX POR_CIUDAD"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("CLIENTES.DBF.qix"))));
    const QString message = errorOf([&] { execIn(dir.path(), QStringLiteral("CREATE INDEX OTRO ON VENTAS.DBF (CIUDAD)")); });
    QVERIFY2(message.contains(QStringLiteral("VENTAS.DBF.qix")), qPrintable(message));
    // An unqualified name found nowhere says which file could not be read.
    const QString missing = errorOf([&] { execIn(dir.path(), QStringLiteral("DROP INDEX NINGUNO")); });
    QVERIFY2(missing.contains(QStringLiteral("VENTAS.DBF.qix")), qPrintable(missing));
}

void TestSqlRefusals::codePageRefusals_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const QString notHeld = QStringLiteral("no puede");
    const QString binary = QStringLiteral("valor binario");
    for (const char* ext : {"DBF", "DB", "TXT"}) {
        const QString t = QStringLiteral("T.") + QLatin1String(ext);
        QTest::addRow("%s euro and cyrillic", ext) << t << "A CHAR(10)" << "'€Жñ'" << notHeld;
        QTest::addRow("%s bytes", ext) << t << "A CHAR(10)" << "x'00ff00'" << binary;
        QTest::addRow("%s null character", ext) << t << "A CHAR(10)" << "'a' || char(0) || 'b'" << QStringLiteral("carácter nulo");
    }
    QTest::newRow("DBF memo") << "T.DBF" << "A BLOB(10,1)" << "'€Ж'" << notHeld;
    QTest::newRow("DB memo") << "T.DB" << "A BLOB(10,1)" << "'€Ж'" << notHeld;
}

void TestSqlRefusals::codePageRefusals()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QTemporaryDir dir;
    execIn(dir.path(), QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table, column), 437);
    const QString error = errorOf([&] { execIn(dir.path(), QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(table, value), 437); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(selectIn(dir.path(), QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table), 437), QStringLiteral("0"));
    // What the code page holds is stored as written.
    execIn(dir.path(), QStringLiteral("INSERT INTO \"%1\" VALUES ('ñÑü')").arg(table), 437);
    QCOMPARE(selectIn(dir.path(), QStringLiteral("SELECT A FROM \"%1\"").arg(table), 437), QStringLiteral("ñÑü"));
}

void TestSqlRefusals::createTableRefusals_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::newRow("line break in the name") << "CREATE TABLE \"A\nB.DBF\" (X CHAR(1))" << "no es un nombre de tabla válido";
    QTest::newRow("tab in the name") << "CREATE TABLE \"A\tB.DB\" (X CHAR(1))" << "no es un nombre de tabla válido";
    QTest::newRow("leading dash") << "CREATE TABLE \"-rf.TXT\" (X CHAR(1))" << "no es un nombre de tabla válido";
    QTest::newRow("dBASE numeric too wide") << "CREATE TABLE \"N.DBF\" (X NUMERIC(255,254))" << "no cabe en una tabla dBASE";
    QTest::newRow("dBASE decimals without room") << "CREATE TABLE \"N.DBF\" (X NUMERIC(10,9))" << "no cabe en una tabla dBASE";
    QTest::newRow("Paradox numeric too wide") << "CREATE TABLE \"N.DB\" (X NUMERIC(40,2))" << "no cabe en una tabla Paradox";
    QTest::newRow("negative size reads cleanly") << "CREATE TABLE \"C.DBF\" (X CHAR(-1))" << "se esperaba un número en lugar de -";
    QTest::newRow("no fields") << "CREATE TABLE \"V.TXT\" ()" << "no define campos";
    QStringList many;
    for (int i = 0; i < 2001; ++i) many << QStringLiteral("C%1 CHAR(2)").arg(i);
    QTest::newRow("more fields than SQL reads") << "CREATE TABLE \"M.TXT\" (" + many.join(QLatin1Char(',')) + ")"
                                                << "SQL admite hasta 2000";
}

void TestSqlRefusals::createTableRefusals()
{
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString error = errorOf([&] { execIn(dir.path(), sql); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Widest dBASE numeric that fits is created as asked.
    execIn(dir.path(), QStringLiteral("CREATE TABLE \"OK.DBF\" (X NUMERIC(20,18))"));
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName(QStringLiteral("OK.DBF"));
    t.Open();
    QCOMPARE(t.Fields(0)->Size(), 20);
    QCOMPARE(t.Fields(0)->Decimals(), 18);
}

void TestSqlRefusals::copyErrorNamesTheDestination()
{
    // 1100 fields fit a text table and not a dBASE one: the copy fails while it builds the
    // new table in its private folder.
    QTemporaryDir dir;
    QVector<FieldDef> wide;
    for (int i = 0; i < 1100; ++i) wide << FieldDef{QStringLiteral("C%1").arg(i), ftString, 2, 0, false, {}};
    makeTable(dir.path(), QStringLiteral("ANCHA.TXT"), wide, {});
    TTable src;
    src.setDatabaseName(dir.path());
    src.setTableName(QStringLiteral("ANCHA.TXT"));
    TTable dest;
    dest.setDatabaseName(dir.path());
    dest.setTableName(QStringLiteral("ANCHA.DBF"));
    TBatchMove move;
    move.Source = &src;
    move.Destination = &dest;
    move.Mode = batCopy;
    const QString message = errorOf([&] { move.Execute(); });
    QVERIFY2(message.contains(dir.filePath(QStringLiteral("ANCHA.DBF"))), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String(".qb-copy")), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestSqlRefusals)
#include "tst_sql_refusals.moc"
