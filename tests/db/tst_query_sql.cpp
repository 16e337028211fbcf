// TQuery over folders of table files: the statement shapes the callers send (on dBASE and
// Paradox fixtures), typed result fields, the quote rule, refusals, definitions
// (CREATE/DROP TABLE and INDEX), statements that fail part-way, live results, results read
// out of order, and the cli `sql` command.
#include "db/EDBEngineError.h"
#include "SqlTestSupport.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "db/ValueText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

const QVector<FieldDef> kClientes = {
    {QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}},
    {QStringLiteral("NOMBRE"), ftString, 30, 0, false, {}},
    {QStringLiteral("CIUDAD"), ftString, 20, 0, false, {}},
    {QStringLiteral("SALDO"), ftBCD, 14, 2, false, {}},
    {QStringLiteral("FECHA"), ftDate, 0, 0, false, {}},
    {QStringLiteral("ACTIVO"), ftBoolean, 0, 0, false, {}},
};

const QVector<FieldDef> kVentas = {
    {QStringLiteral("NUMERO"), ftInteger, 9, 0, false, {}},
    {QStringLiteral("CLIENTE"), ftInteger, 9, 0, false, {}},
    {QStringLiteral("IMPORTE"), ftBCD, 12, 2, false, {}},
};

// CLIENTES and VENTAS with extension `ext`, small enough to check every answer by hand.
void makeFixture(const QString& dir, const QString& ext)
{
    makeTable(dir, QStringLiteral("CLIENTES.") + ext, kClientes, {
        {1, QStringLiteral("Pérez"), QStringLiteral("Quito"), 100.5, QDate(2009, 12, 31), true},
        {2, QStringLiteral("Núñez"), QStringLiteral("Cuenca"), 20.0, QDate(2010, 1, 15), false},
        {3, QStringLiteral("García"), QStringLiteral("Quito"), 0.25, QDate(2008, 6, 1), true},
        {4, QStringLiteral("Ortiz"), QStringLiteral("Loja"), QVariant(), QVariant(), false},
    });
    makeTable(dir, QStringLiteral("VENTAS.") + ext, kVentas, {
        {10, 1, 5.0}, {11, 1, 7.5}, {12, 3, 1.0}, {13, 2, 2.5},
    });
}

} // namespace

class TestQuerySql : public QObject {
    Q_OBJECT
private slots:
    void selectShapes_data();
    void selectShapes();
    void writeShapes_data();
    void writeShapes();
    void refusals_data();
    void refusals();
    void typedFields();
    void createTableTypes();
    void indexes();
    void failedStatementChangesNothing_data();
    void failedStatementChangesNothing();
    void cancelledStatement();
    void leftoverCopyIsNeverOverwritten();
    void liveResult();
    void notLive_data();
    void notLive();
    void rowsOutOfOrder();
    void cliSql();
};

void TestQuerySql::selectShapes_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    struct Case { const char* name; const char* sql; const char* expected; };
    const Case cases[] = {
        {"bare name with extension", "SELECT CODIGO FROM CLIENTES.EXT WHERE CODIGO < 3", "1;2"},
        {"double-quoted name and column", "SELECT \"CLIENTES.EXT\".\"NOMBRE\" FROM \"CLIENTES.EXT\" WHERE CODIGO = 2", "Núñez"},
        {"single-quoted name and column", "SELECT 'CLIENTES.EXT'.'NOMBRE' FROM 'CLIENTES.EXT' WHERE CODIGO = 2", "Núñez"},
        {"single quotes stay a literal elsewhere", "SELECT CODIGO FROM 'CLIENTES.EXT' WHERE NOMBRE = 'CLIENTES.EXT' OR CIUDAD = 'Loja'", "4"},
        {"name without extension, any case", "SELECT codigo FROM clientes WHERE Codigo = 3", "3"},
        {"alias qualified", "SELECT c.NOMBRE FROM CLIENTES.EXT c WHERE c.CODIGO = 1", "Pérez"},
        {"join with comma", "SELECT c.NOMBRE, v.IMPORTE FROM CLIENTES.EXT c, VENTAS.EXT v WHERE c.CODIGO = v.CLIENTE AND v.NUMERO = 13", "Núñez|2.5"},
        {"inner join", "SELECT v.NUMERO FROM \"VENTAS.EXT\" v JOIN \"CLIENTES.EXT\" c ON c.CODIGO = v.CLIENTE WHERE c.CIUDAD = 'Quito' ORDER BY v.NUMERO", "10;11;12"},
        {"left join keeps unmatched", "SELECT c.CODIGO, COUNT(v.NUMERO) FROM CLIENTES.EXT c LEFT OUTER JOIN VENTAS.EXT v ON v.CLIENTE = c.CODIGO GROUP BY c.CODIGO ORDER BY c.CODIGO", "1|2;2|1;3|1;4|0"},
        {"group by, having, sum", "SELECT CIUDAD, COUNT(*) AS N, SUM(SALDO) FROM CLIENTES.EXT GROUP BY CIUDAD HAVING COUNT(*) > 1", "Quito|2|100.75"},
        {"distinct and order desc", "SELECT DISTINCT CIUDAD FROM CLIENTES.EXT ORDER BY CIUDAD DESC", "Quito;Loja;Cuenca"},
        {"count distinct, avg, min, max", "SELECT COUNT(DISTINCT CIUDAD), AVG(IMPORTE), MIN(NUMERO), MAX(IMPORTE) FROM CLIENTES.EXT, VENTAS.EXT WHERE CODIGO = 1", "1|4|10|7.5"},
        {"like, in, between", "SELECT CODIGO FROM CLIENTES.EXT WHERE NOMBRE LIKE 'G%' OR CODIGO IN (2, 4) OR SALDO BETWEEN 100 AND 101 ORDER BY 1", "1;2;3;4"},
        {"concatenation and case functions", "SELECT UPPER(NOMBRE) || '-' || LOWER(CIUDAD) FROM CLIENTES.EXT WHERE CODIGO = 2", "NÚÑEZ-cuenca"},
        {"substring from for, trim", "SELECT SUBSTRING(NOMBRE FROM 2 FOR 3), TRIM(LEADING 'G' FROM NOMBRE), TRIM('  a ') FROM CLIENTES.EXT WHERE CODIGO = 3", "arc|arcía|a"},
        {"date as mm/dd/yyyy", "SELECT CODIGO FROM CLIENTES.EXT WHERE FECHA >= '12/31/2009' ORDER BY FECHA", "1;2"},
        {"date as ISO, reversed operands", "SELECT CODIGO FROM CLIENTES.EXT WHERE '2009-12-31' > FECHA", "3"},
        {"date between and in", "SELECT CODIGO FROM CLIENTES.EXT WHERE FECHA BETWEEN '01/01/2009' AND '01/15/2010' OR FECHA IN ('06/01/2008') ORDER BY CODIGO", "1;2;3"},
        {"order by date puts nulls first", "SELECT CODIGO FROM CLIENTES.EXT ORDER BY FECHA", "4;3;1;2"},
        {"boolean literal", "SELECT CODIGO FROM CLIENTES.EXT WHERE ACTIVO = 1 ORDER BY CODIGO", "1;3"},
        {"extract year", "SELECT EXTRACT(YEAR FROM FECHA) FROM CLIENTES.EXT WHERE CODIGO = 3", "2008"},
        {"rowid is the record number", "SELECT NOMBRE FROM CLIENTES.EXT WHERE rowid = 3", "García"},
        {"subquery", "SELECT NOMBRE FROM CLIENTES.EXT WHERE CODIGO IN (SELECT CLIENTE FROM VENTAS.EXT WHERE IMPORTE > 2) ORDER BY 1", "Núñez;Pérez"},
        {"null is no match", "SELECT COUNT(*) FROM CLIENTES.EXT WHERE SALDO < 1000", "3"},
        {"trailing semicolon", "SELECT COUNT(*) FROM CLIENTES.EXT;", "4"},
    };
    for (const char* ext : {"DBF", "DB"})
        for (const Case& c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(ext), QLatin1String(c.name))))
                << QString::fromLatin1(ext) << QString::fromUtf8(c.sql) << QString::fromUtf8(c.expected);
}

void TestQuerySql::selectShapes()
{
    QFETCH(QString, ext);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    makeFixture(dir.path(), ext);
    sql.replace(QLatin1String(".EXT"), QLatin1Char('.') + ext);
    QCOMPARE(select(dir.path(), sql), expected);
}

void TestQuerySql::writeShapes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("affected");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    QTest::newRow("insert values, mm/dd/yyyy date")
        << "INSERT INTO CLIENTES.DBF (CODIGO, NOMBRE, FECHA, ACTIVO) VALUES (5, 'Zambrano', '02/28/2011', 1)" << qint64(1)
        << "SELECT NOMBRE, FECHA, ACTIVO FROM CLIENTES.DBF WHERE CODIGO = 5" << "Zambrano|2011-02-28|True";
    QTest::newRow("insert select")
        << "INSERT INTO 'VENTAS.DBF' SELECT CODIGO + 100, CODIGO, SALDO FROM 'CLIENTES.DBF' WHERE CIUDAD = 'Quito'" << qint64(2)
        << "SELECT NUMERO, IMPORTE FROM VENTAS.DBF WHERE NUMERO > 100 ORDER BY 1" << "101|100.5;103|0.25";
    QTest::newRow("insert select from the same table")
        << "INSERT INTO VENTAS.DBF SELECT NUMERO + 10, CLIENTE, IMPORTE FROM VENTAS.DBF" << qint64(4)
        << "SELECT COUNT(*), SUM(IMPORTE) FROM VENTAS.DBF" << "8|32";
    QTest::newRow("update with quoted value and two columns")
        << "UPDATE CLIENTES.DBF  SET NOMBRE='x', SALDO=1 WHERE CODIGO = 2" << qint64(1)
        << "SELECT NOMBRE, SALDO, CIUDAD FROM CLIENTES.DBF WHERE CODIGO = 2" << "x|1|Cuenca";
    QTest::newRow("update number given as text, date by literal")
        << "UPDATE CLIENTES.DBF SET SALDO = '12.5', FECHA = '2001-02-03' WHERE FECHA < '01/01/2009'" << qint64(1)
        << "SELECT CODIGO, SALDO, FECHA FROM CLIENTES.DBF WHERE SALDO = 12.5" << "3|12.5|2001-02-03";
    QTest::newRow("delete")
        << "DELETE FROM CLIENTES.DBF WHERE CIUDAD = 'Quito'" << qint64(2)
        << "SELECT CODIGO FROM CLIENTES.DBF" << "2;4";
    QTest::newRow("delete everything from paradox table")
        << "DELETE FROM VENTAS.DB WHERE CLIENTE <> 3" << qint64(3)
        << "SELECT NUMERO FROM VENTAS.DB" << "12";
    QTest::newRow("update paradox rows after deletes keep their records")
        << "UPDATE CLIENTES.DB SET NOMBRE = NOMBRE || '!' WHERE CODIGO >= 2" << qint64(3)
        << "SELECT NOMBRE FROM CLIENTES.DB ORDER BY CODIGO" << "Pérez;Núñez!;García!;Ortiz!";
}

void TestQuerySql::writeShapes()
{
    QFETCH(QString, sql);
    QFETCH(qint64, affected);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    makeFixture(dir.path(), QStringLiteral("DBF"));
    makeFixture(dir.path(), QStringLiteral("DB"));
    QCOMPARE(exec(dir.path(), sql), affected);
    QCOMPARE(select(dir.path(), check), expected);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.qbsql-bak")}, QDir::Files), QStringList());
}

void TestQuerySql::refusals_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("message");
    QTest::newRow("two statements") << "SELECT * FROM CLIENTES.DBF; DELETE FROM CLIENTES.DBF" << true << "Solo se admite una sentencia SQL";
    QTest::newRow("two statements in ExecSQL") << "DELETE FROM VENTAS.DBF; DELETE FROM CLIENTES.DBF" << false << "Solo se admite una sentencia SQL";
    QTest::newRow("text into a number") << "UPDATE CLIENTES.DBF SET SALDO = 'abc'" << false << "'abc' no es un valor válido para el campo SALDO";
    QTest::newRow("number too wide") << "UPDATE CLIENTES.DBF SET SALDO = 123456789012345" << false << "Error SQL: No se puede escribir";
    QTest::newRow("text into a date") << "INSERT INTO CLIENTES.DBF (CODIGO, FECHA) VALUES (9, '31/12/2009')" << false << "no es un valor válido para el campo FECHA";
    QTest::newRow("missing table") << "SELECT * FROM NADA.DBF" << true << "la tabla NADA.DBF no existe";
    QTest::newRow("table outside the folder") << "SELECT * FROM \"../CLIENTES.DBF\"" << true << "sin carpetas";
    QTest::newRow("attach") << "ATTACH DATABASE '/tmp/x.db' AS x" << false << "sentencia no admitida";
    QTest::newRow("pragma inside select") << "SELECT * FROM pragma_table_info('CLIENTES.DBF')" << true << "Error SQL:";
    QTest::newRow("open of an update") << "UPDATE CLIENTES.DBF SET SALDO = 1" << true << "Open solo ejecuta sentencias SELECT";
    QTest::newRow("unknown column") << "SELECT NADA FROM CLIENTES.DBF" << true << "Error SQL: no such column: NADA";
    QTest::newRow("rowid change") << "UPDATE CLIENTES.DBF SET rowid = 9" << false << "número de registro";
}

void TestQuerySql::refusals()
{
    QFETCH(QString, sql);
    QFETCH(bool, open);
    QFETCH(QString, message);
    QTemporaryDir dir;
    makeFixture(dir.path(), QStringLiteral("DBF"));
    const QString before = select(dir.path(), QStringLiteral("SELECT * FROM CLIENTES.DBF")) + select(dir.path(), QStringLiteral("SELECT * FROM VENTAS.DBF"));
    TQuery q;
    q.setDatabaseName(dir.path());
    q.SQL().append(sql);
    const QString error = errorOf([&] { open ? q.Open() : q.ExecSQL(); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!q.Active());
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT * FROM CLIENTES.DBF")) + select(dir.path(), QStringLiteral("SELECT * FROM VENTAS.DBF")), before);
}

void TestQuerySql::typedFields()
{
    QTemporaryDir dir;
    makeFixture(dir.path(), QStringLiteral("DBF"));
    TQuery q;
    q.setDatabaseName(dir.path());
    q.SQL().append(QStringLiteral("SELECT c.CODIGO AS COD, NOMBRE, SALDO, FECHA, ACTIVO, COUNT(*) AS N, SUM(SALDO) AS TOTAL, "
                                  "MAX(FECHA) AS ULTIMA, UPPER(NOMBRE) AS U, CODIGO * 2 AS DOBLE, NOMBRE || '!' AS E "
                                  "FROM CLIENTES.DBF c GROUP BY CODIGO ORDER BY CODIGO"));
    q.Open();
    struct Expect { const char* name; TFieldType type; int size; int decimals; };
    const Expect expected[] = {
        {"COD", ftInteger, -1, 0}, {"NOMBRE", ftString, 30, 0}, {"SALDO", ftFloat, 14, 2}, {"FECHA", ftDate, -1, 0},
        {"ACTIVO", ftBoolean, -1, 0}, {"N", ftInteger, -1, 0}, {"TOTAL", ftFloat, -1, 2}, {"ULTIMA", ftDate, -1, 0},
        {"U", ftString, 30, 0}, {"DOBLE", ftInteger, -1, 0}, {"E", ftString, -1, 0},
    };
    QCOMPARE(q.FieldCount(), int(std::size(expected)));
    for (int i = 0; i < q.FieldCount(); ++i) {
        const FieldDef& d = q.Fields(i)->Def();
        QCOMPARE(d.name, QString::fromLatin1(expected[i].name));
        if (expected[i].type == ftFloat) QVERIFY2(isNumericType(d.type) && !isIntegerType(d.type), qPrintable(d.name));
        else QCOMPARE(fieldTypeName(d.type), fieldTypeName(expected[i].type));
        if (expected[i].size >= 0) QCOMPARE(d.size, expected[i].size);
        QVERIFY2(d.decimals == expected[i].decimals, qPrintable(d.name));
    }
    QCOMPARE(q.FieldByName(QStringLiteral("FECHA"))->AsDate(), QDate(2009, 12, 31));
    QCOMPARE(q.FieldByName(QStringLiteral("ACTIVO"))->AsBoolean(), true);
    QCOMPARE(q.FieldByName(QStringLiteral("DOBLE"))->AsInteger(), 2);
    QCOMPARE(q.RecordCount(), qint64(4));
}

void TestQuerySql::createTableTypes()
{
    QTemporaryDir dir;
    for (const char* ext : {"DBF", "DB"}) {
        const QString name = QStringLiteral("NUEVA.%1").arg(QLatin1String(ext));
        QCOMPARE(exec(dir.path(), QStringLiteral("CREATE TABLE \"%1\" (A CHAR(10), B VARCHAR(20), C SMALLINT, D INTEGER, "
                                                 "E NUMERIC(14,2), F FLOAT, G MONEY, H DATE, I TIME, J TIMESTAMP, K BOOLEAN, "
                                                 "L BLOB(10,1), M BLOB(10,2))").arg(name)), qint64(0));
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(name);
        t.Open();
        QCOMPARE(t.FieldCount(), 13);
        QVERIFY(isStringType(t.FieldByName(QStringLiteral("A"))->DataType()));
        QCOMPARE(t.FieldByName(QStringLiteral("A"))->Size(), 10);
        QCOMPARE(t.FieldByName(QStringLiteral("B"))->Size(), 20);
        QVERIFY(isNumericType(t.FieldByName(QStringLiteral("D"))->DataType()));
        QCOMPARE(t.FieldByName(QStringLiteral("E"))->Decimals(), 2);
        QVERIFY(isNumericType(t.FieldByName(QStringLiteral("F"))->DataType()));
        QCOMPARE(t.FieldByName(QStringLiteral("H"))->DataType(), ftDate);
        QCOMPARE(t.FieldByName(QStringLiteral("K"))->DataType(), ftBoolean);
        QVERIFY(isMemoType(t.FieldByName(QStringLiteral("L"))->DataType()));
        QVERIFY(isBinaryType(t.FieldByName(QStringLiteral("M"))->DataType()));
        t.Close();
        QCOMPARE(exec(dir.path(), QStringLiteral("INSERT INTO %1 (A, E, H, K, L) VALUES ('hola', 12.25, '12/31/2009', 0, 'memo')").arg(name)), qint64(1));
        QCOMPARE(select(dir.path(), QStringLiteral("SELECT A, E, H, K, L FROM %1").arg(name)), QStringLiteral("hola|12.25|2009-12-31|False|memo"));
        QVERIFY(errorOf([&] { exec(dir.path(), QStringLiteral("CREATE TABLE %1 (A CHAR(1))").arg(name)); }).contains(QStringLiteral("ya existe")));
        exec(dir.path(), QStringLiteral("DROP TABLE %1").arg(name));
        QVERIFY(!t.Exists());
    }
    QVERIFY(errorOf([&] { exec(dir.path(), QStringLiteral("CREATE TABLE X.DBF (A WHATEVER)")); }).contains(QStringLiteral("tipo de campo desconocido")));
}

void TestQuerySql::indexes()
{
    QTemporaryDir dir;
    makeFixture(dir.path(), QStringLiteral("DBF"));
    exec(dir.path(), QStringLiteral("CREATE INDEX USER_SORT ON \"CLIENTES.DBF\" (\"CLIENTES.DBF\".\"CIUDAD\", \"CLIENTES.DBF\".\"NOMBRE\")"));
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName(QStringLiteral("CLIENTES.DBF"));
    t.Open();
    t.setIndexName(QStringLiteral("USER_SORT"));
    QStringList order;
    for (t.First(); !t.Eof(); t.Next()) order << t.FieldByName(QStringLiteral("CODIGO"))->AsString();
    QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("2,4,3,1"));
    t.Close();
    const QString dup = errorOf([&] { exec(dir.path(), QStringLiteral("CREATE INDEX USER_SORT ON 'CLIENTES.DBF' ('CLIENTES.DBF'.'CODIGO')")); });
    QVERIFY2(dup.contains(QStringLiteral("el índice USER_SORT ya existe")), qPrintable(dup));
    exec(dir.path(), QStringLiteral("DROP INDEX \"CLIENTES.DBF\".USER_SORT"));
    QCOMPARE(t.GetIndexNames(), QStringList());
    exec(dir.path(), QStringLiteral("CREATE INDEX USER_SORT ON 'CLIENTES.DBF' ('CLIENTES.DBF'.'CODIGO')"));
    QCOMPARE(t.GetIndexNames(), QStringList{QStringLiteral("USER_SORT")});
    exec(dir.path(), QStringLiteral("DROP INDEX USER_SORT"));
    QCOMPARE(t.GetIndexNames(), QStringList());
    QVERIFY(errorOf([&] { exec(dir.path(), QStringLiteral("DROP INDEX USER_SORT")); }).contains(QStringLiteral("no existe")));
    QVERIFY(errorOf([&] { exec(dir.path(), QStringLiteral("CREATE INDEX I ON CLIENTES.DBF (NADA)")); }).contains(QStringLiteral("el campo NADA no existe")));
}

void TestQuerySql::failedStatementChangesNothing_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("sql");
    QTest::newRow("dBASE update fails at row 500") << "DBF" << "UPDATE T.DBF SET N = CASE WHEN K = 500 THEN 'x' ELSE N + 1 END, S = 'cambiado'";
    QTest::newRow("dBASE insert select fails at row 500") << "DBF" << "INSERT INTO T.DBF (K, N) SELECT K + 1000, CASE WHEN K = 500 THEN 1e30 ELSE N END FROM T.DBF";
    QTest::newRow("Paradox update fails at row 500") << "DB" << "UPDATE T.DB SET N = CASE WHEN K = 500 THEN 'x' ELSE N + 1 END";
}

void TestQuerySql::failedStatementChangesNothing()
{
    QFETCH(QString, ext);
    QFETCH(QString, sql);
    QTemporaryDir dir;
    QVector<RecordValues> rows;
    for (int k = 1; k <= 1000; ++k) rows << RecordValues{k, k * 1.5, QStringLiteral("fila %1").arg(k)};
    makeTable(dir.path(), QStringLiteral("T.") + ext, {
        {QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftBCD, 10, 2, false, {}},
        {QStringLiteral("S"), ftString, 20, 0, false, {}}}, rows);
    const QString table = QStringLiteral("SELECT * FROM T.") + ext;
    const QString before = select(dir.path(), table);
    const QString error = errorOf([&] { exec(dir.path(), sql); });
    QVERIFY2(error.startsWith(QStringLiteral("Error SQL: ")), qPrintable(error));
    QCOMPARE(select(dir.path(), table), before);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.qbsql-bak")}, QDir::Files), QStringList());
}

// A progress handler that says "stop" interrupts a slow SELECT and an UPDATE part-way; the
// UPDATE leaves the table as it was and the query can run again afterwards.
void TestQuerySql::cancelledStatement()
{
    QTemporaryDir dir;
    QVector<RecordValues> rows;
    for (int k = 1; k <= 3000; ++k) rows << RecordValues{k, k * 1.5, QStringLiteral("fila %1").arg(k)};
    makeTable(dir.path(), QStringLiteral("T.DBF"), {
        {QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftBCD, 10, 2, false, {}},
        {QStringLiteral("S"), ftString, 20, 0, false, {}}}, rows);
    const QString before = select(dir.path(), QStringLiteral("SELECT * FROM T.DBF"));

    TQuery q;
    q.setDatabaseName(dir.path());
    int calls = 0;
    int stopAt = 3;
    q.setProgressHandler([&] { return ++calls >= stopAt; });
    q.SQL().append(QStringLiteral("SELECT COUNT(*) FROM T.DBF a, T.DBF b WHERE a.N + b.N > 10"));
    QCOMPARE(errorOf([&] { q.Open(); }), QStringLiteral("Error SQL: Consulta cancelada por el usuario"));
    QVERIFY(!q.Active());
    QCOMPARE(calls, 3);

    calls = 0;
    stopAt = 1;
    q.SQL().clear();
    q.SQL().append(QStringLiteral("UPDATE T.DBF SET S = 'cambiado', N = N + 1"));
    QCOMPARE(errorOf([&] { q.ExecSQL(); }), QStringLiteral("Error SQL: Consulta cancelada por el usuario"));
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT * FROM T.DBF")), before);

    q.setProgressHandler({});
    q.Cancel(); // asked before the statement starts: the next run starts clean
    q.SQL().clear();
    q.SQL().append(QStringLiteral("SELECT COUNT(*) FROM T.DBF"));
    q.Open();
    QCOMPARE(q.Fields(0)->AsInteger(), 3000);
}

// A copy left beside a table by a statement that never ended may be the only copy of the
// table as it was: a new change refuses to run rather than overwrite it.
void TestQuerySql::leftoverCopyIsNeverOverwritten()
{
    QTemporaryDir dir;
    makeTable(dir.path(), QStringLiteral("T.DB"), {{QStringLiteral("K"), ftInteger, 9, 0, false, {}}}, {{1}, {2}});
    QFile leftover(dir.filePath(QStringLiteral("T.DB.qbsql-bak")));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("tabla de antes");
    leftover.close();
    const QString error = errorOf([&] { exec(dir.path(), QStringLiteral("UPDATE T.DB SET K = K + 10")); });
    QVERIFY2(error.contains(QStringLiteral("T.DB.qbsql-bak")), qPrintable(error));
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT K FROM T.DB")), QStringLiteral("1;2"));
    QVERIFY(leftover.open(QIODevice::ReadOnly));
    QCOMPARE(leftover.readAll(), QByteArray("tabla de antes"));
}

void TestQuerySql::liveResult()
{
    for (const char* ext : {"DBF", "DB"}) {
        QTemporaryDir dir;
        makeFixture(dir.path(), QString::fromLatin1(ext));
        TQuery q;
        q.setDatabaseName(dir.path());
        q.setRequestLive(true);
        q.SQL().append(QStringLiteral("SELECT NOMBRE, SALDO, CODIGO FROM CLIENTES.%1 WHERE CIUDAD = 'Quito' ORDER BY NOMBRE").arg(QLatin1String(ext)));
        q.Open();
        QVERIFY(q.CanModify());
        QCOMPARE(rowsText(q), QStringLiteral("García|0.25|3;Pérez|100.5|1"));
        q.First();
        q.Edit();
        q.FieldByName(QStringLiteral("SALDO"))->setAsFloat(9.75);
        q.Post();
        QCOMPARE(q.FieldByName(QStringLiteral("SALDO"))->AsFloat(), 9.75);
        const QString table = QStringLiteral("SELECT CODIGO, SALDO FROM CLIENTES.%1 ORDER BY CODIGO").arg(QLatin1String(ext));
        QCOMPARE(select(dir.path(), table), QStringLiteral("1|100.5;2|20;3|9.75;4|"));
        q.Append();
        q.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("Andrade"));
        q.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(7);
        q.Post();
        QCOMPARE(select(dir.path(), table), QStringLiteral("1|100.5;2|20;3|9.75;4|;7|"));
        q.First();
        QCOMPARE(q.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("García"));
        q.Delete();
        QCOMPARE(select(dir.path(), table), QStringLiteral("1|100.5;2|20;4|;7|"));
        q.Last();
        q.Edit();
        QVERIFY(!errorOf([&] { q.FieldByName(QStringLiteral("SALDO"))->setAsString(QStringLiteral("abc")); }).isEmpty());
        q.Cancel();
    }
}

void TestQuerySql::notLive_data()
{
    QTest::addColumn<bool>("requestLive");
    QTest::addColumn<QString>("sql");
    QTest::newRow("not requested") << false << "SELECT * FROM CLIENTES.DBF";
    QTest::newRow("group by") << true << "SELECT CIUDAD, COUNT(*) FROM CLIENTES.DBF GROUP BY CIUDAD";
    QTest::newRow("distinct") << true << "SELECT DISTINCT CIUDAD FROM CLIENTES.DBF";
    QTest::newRow("join") << true << "SELECT * FROM CLIENTES.DBF c, VENTAS.DBF v WHERE c.CODIGO = v.CLIENTE";
    QTest::newRow("aggregate") << true << "SELECT MAX(SALDO) FROM CLIENTES.DBF";
}

void TestQuerySql::notLive()
{
    QFETCH(bool, requestLive);
    QFETCH(QString, sql);
    QTemporaryDir dir;
    makeFixture(dir.path(), QStringLiteral("DBF"));
    TQuery q;
    q.setDatabaseName(dir.path());
    q.setRequestLive(requestLive);
    q.SQL().append(sql);
    q.Open();
    QVERIFY(!q.CanModify());
    QVERIFY(!errorOf([&] { q.Edit(); }).isEmpty());
}

void TestQuerySql::rowsOutOfOrder()
{
    // More rows than the in-memory part and the chunk cache hold, read backwards and at random.
    QTemporaryDir dir;
    const int n = 30000;
    QVector<RecordValues> rows;
    for (int k = 1; k <= n; ++k) rows << RecordValues{k, double(k) / 4, QStringLiteral("n%1").arg(k)};
    makeTable(dir.path(), QStringLiteral("BIG.DBF"), {
        {QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftBCD, 12, 2, false, {}},
        {QStringLiteral("S"), ftString, 10, 0, false, {}}}, rows);
    TQuery q;
    q.setDatabaseName(dir.path());
    q.SQL().append(QStringLiteral("SELECT K, S FROM BIG.DBF ORDER BY K DESC"));
    q.Open();
    QCOMPARE(q.FieldByName(QStringLiteral("K"))->AsInteger(), n);
    QCOMPARE(q.RecordCount(), qint64(n));
    for (qint64 r : {qint64(n - 1), qint64(5000), qint64(12), qint64(29000), qint64(4095), qint64(4096), qint64(n - 1), qint64(0)}) {
        QCOMPARE(q.rowValue(r, 0).toInt(), int(n - r));
        QCOMPARE(q.rowValue(r, 1).toString(), QStringLiteral("n%1").arg(n - r));
    }
    q.Last();
    QCOMPARE(q.RecNo(), qint64(n));
    QCOMPARE(q.FieldByName(QStringLiteral("K"))->AsInteger(), 1);
}

void TestQuerySql::cliSql()
{
    QTemporaryDir dir;
    makeFixture(dir.path(), QStringLiteral("DBF"));
    auto run = [&](const QStringList& args, int* code) {
        QProcess p;
        p.start(QStringLiteral(QB_CLI_PATH), args);
        p.waitForFinished(30000);
        *code = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    };
    int code = -1;
    QCOMPARE(run({QStringLiteral("sql"), dir.path(), QStringLiteral("SELECT CODIGO, NOMBRE, SALDO FROM CLIENTES WHERE CODIGO <= 2"), QStringLiteral("--csv")}, &code),
             QStringLiteral("CODIGO,NOMBRE,SALDO\r\n1,Pérez,100.50\r\n2,Núñez,20.00\r\n"));
    QCOMPARE(code, 0);
    QCOMPARE(run({QStringLiteral("sql"), dir.path(), QStringLiteral("UPDATE CLIENTES SET ACTIVO = 0 WHERE ACTIVO = 1")}, &code),
             QStringLiteral("2 registros afectados\n"));
    const QString err = run({QStringLiteral("sql"), dir.path(), QStringLiteral("SELECT * FROM NADA")}, &code);
    QCOMPARE(code, 1);
    QVERIFY2(err.contains(QStringLiteral("Error SQL")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestQuerySql)
#include "tst_query_sql.moc"
