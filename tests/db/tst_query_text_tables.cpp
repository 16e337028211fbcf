// SQL over text tables (.TXT data with a .SCH schema) made by the engine: reading with
// WHERE / ORDER BY / GROUP BY and joins with dBASE, INSERT / UPDATE / DELETE, CREATE TABLE
// of a new .TXT followed by INSERT, and failing or cancelled changes that must leave the
// text file byte for byte as it was.
#include "db/EDBEngineError.h"
#include "SqlTestSupport.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "db/ValueText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Six columns: ftFloat SALDO is 12 wide with 2 decimals, and the date and Boolean columns take no
// width. The answers below depend on this column order and on these types.
const QVector<FieldDef> kClientes = {
    {QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}},
    {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
    {QStringLiteral("CIUDAD"), ftString, 15, 0, false, {}},
    {QStringLiteral("SALDO"), ftFloat, 12, 2, false, {}},
    {QStringLiteral("FECHA"), ftDate, 0, 0, false, {}},
    {QStringLiteral("ACTIVO"), ftBoolean, 0, 0, false, {}},
};

// CLIENTES.TXT (+ .SCH) and VENTAS.DBF, small enough to check every answer by hand.
void makeFixture(const QString& dir)
{
    // Row 2 has a comma in its name and row 3 has double quotes, so values must keep the separator
    // and quotes intact. Row 4 leaves SALDO and FECHA null, and many expected answers depend on
    // that.
    makeTable(dir, QStringLiteral("CLIENTES.TXT"), kClientes, {
        {1, QStringLiteral("Pérez"), QStringLiteral("Quito"), 100.5, QDate(2009, 12, 31), true},
        {2, QStringLiteral("Núñez, Ana"), QStringLiteral("Cuenca"), 20.0, QDate(2010, 1, 15), false},
        {3, QStringLiteral("García \"el Bueno\""), QStringLiteral("Quito"), 0.25, QDate(2008, 6, 1), true},
        {4, QStringLiteral("Ortiz"), QStringLiteral("Loja"), QVariant(), QVariant(), false},
    });
    // Sales per client are 1 → 5.0 + 7.5 = 12.5, 2 → 2.5 and 3 → 1.0. Client 4 has no sale, which
    // the inner join and the NOT IN delete rely on.
    makeTable(dir, QStringLiteral("VENTAS.DBF"), {
        {QStringLiteral("NUMERO"), ftInteger, 9, 0, false, {}},
        {QStringLiteral("CLIENTE"), ftInteger, 9, 0, false, {}},
        {QStringLiteral("IMPORTE"), ftBCD, 12, 2, false, {}},
    }, {{10, 1, 5.0}, {11, 1, 7.5}, {12, 3, 1.0}, {13, 2, 2.5}});
}

// If the file cannot be opened, the result is the "<missing>" marker rather than an empty array,
// so a vanished file never equals saved content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each slot builds its own QTemporaryDir with new files, so a change made in one data row never
// reaches another.
class TestQueryTextTables : public QObject {
    Q_OBJECT
private slots:
    void selects_data();
    void selects();
    void changes_data();
    void changes();
    void createThenInsert();
    void withoutSchema();
    void failedChangeLeavesFileAsItWas_data();
    void failedChangeLeavesFileAsItWas();
    void cancelledChangeLeavesFileAsItWas();
};

void TestQueryTextTables::selects_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // Answers are compared as text, with columns joined by '|' and rows by ';'.
    QTest::newRow("where on text, order by number desc")
        << "SELECT CODIGO, NOMBRE FROM CLIENTES.TXT WHERE CIUDAD = 'Quito' ORDER BY CODIGO DESC" << "3|García \"el Bueno\";1|Pérez";
    QTest::newRow("separator and quotes inside values") << "SELECT CIUDAD FROM CLIENTES WHERE NOMBRE = 'Núñez, Ana'" << "Cuenca";
    // Quito sums 100.5 + 0.25 = 100.75. Loja's only SALDO is null, so its SUM is empty. Cuenca
    // gives 20 because trailing zeros are not shown.
    QTest::newRow("group by with count and sum")
        << "SELECT CIUDAD, COUNT(*), SUM(SALDO) FROM \"CLIENTES.TXT\" GROUP BY CIUDAD ORDER BY CIUDAD" << "Cuenca|1|20;Loja|1|;Quito|2|100.75";
    // Rows 1 (2009-12-31) and 2 (2010-01-15) meet the date test, and row 3 (2008) does not. Row 4
    // enters only through IS NULL and sorts before the dates, giving 4;1;2.
    QTest::newRow("dates in both literal forms, nulls first")
        << "SELECT CODIGO FROM CLIENTES.TXT WHERE FECHA IS NULL OR FECHA >= '12/31/2009' ORDER BY FECHA" << "4;1;2";
    // ACTIVO = 1 keeps rows 1 and 3. SALDO < 50 then drops row 1 (100.5), leaving 3.
    QTest::newRow("numbers and Booleans") << "SELECT CODIGO FROM CLIENTES.TXT WHERE ACTIVO = 1 AND SALDO < 50" << "3";
    // Row 4's null SALDO makes the comparison not true, so only 3 of the 4 rows count.
    QTest::newRow("null is no match") << "SELECT COUNT(*) FROM CLIENTES.TXT WHERE SALDO < 1000" << "3";
    QTest::newRow("rowid is the line number") << "SELECT NOMBRE FROM CLIENTES.TXT WHERE rowid = 2" << "Núñez, Ana";
    // The inner join drops Ortiz, who has no sale. The remaining sums are 12.5, 2.5 and 1, and
    // ORDER BY 2 DESC sorts them by the sum column.
    QTest::newRow("join with a dBASE table")
        << "SELECT c.NOMBRE, SUM(v.IMPORTE) FROM CLIENTES.TXT c JOIN VENTAS.DBF v ON v.CLIENTE = c.CODIGO GROUP BY c.NOMBRE ORDER BY 2 DESC"
        << "Pérez|12.5;Núñez, Ana|2.5;García \"el Bueno\"|1";
    // Only Quito has two clients. a.CODIGO < b.CODIGO removes the self pairs and the mirrored
    // (3,1), leaving 1|3.
    QTest::newRow("the same text table twice")
        << "SELECT a.CODIGO, b.CODIGO FROM CLIENTES.TXT a, CLIENTES.TXT b WHERE a.CIUDAD = b.CIUDAD AND a.CODIGO < b.CODIGO" << "1|3";
}

void TestQueryTextTables::selects()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    makeFixture(dir.path());
    // Each row gets a fresh fixture, so every query sees the original four clients.
    QCOMPARE(select(dir.path(), sql), expected);
}

void TestQueryTextTables::changes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("affected");
    // After the change, every case is checked with the same four-column read ordered by CODIGO.
    QTest::addColumn<QString>("expected"); // CODIGO|NOMBRE|SALDO|FECHA by CODIGO afterwards
    // The value holds ';' and double quotes. 02/29/2012 is a leap day and must read back as
    // 2012-02-29. CIUDAD and ACTIVO are not listed and stay empty.
    QTest::newRow("insert values")
        << "INSERT INTO CLIENTES.TXT (CODIGO, NOMBRE, SALDO, FECHA) VALUES (5, 'Andrade; \"Toño\"', 3.5, '02/29/2012')" << qint64(1)
        << "1|Pérez|100.5|2009-12-31;2|Núñez, Ana|20|2010-01-15;3|García \"el Bueno\"|0.25|2008-06-01;4|Ortiz||;5|Andrade; \"Toño\"|3.5|2012-02-29";
    // NUMERO > 11 picks sales 12 and 13. NUMERO becomes CODIGO and IMPORTE becomes SALDO (1 and
    // 2.5), and FECHA stays empty.
    QTest::newRow("insert select from dBASE")
        << "INSERT INTO CLIENTES.TXT (CODIGO, NOMBRE, SALDO) SELECT NUMERO, 'venta', IMPORTE FROM VENTAS.DBF WHERE NUMERO > 11" << qint64(2)
        << "1|Pérez|100.5|2009-12-31;2|Núñez, Ana|20|2010-01-15;3|García \"el Bueno\"|0.25|2008-06-01;4|Ortiz||;12|venta|1|;13|venta|2.5|";
    // Only Quito rows change: 100.5 * 2 = 201 and 0.25 * 2 = 0.5. UPPER must also raise the
    // accented letters.
    QTest::newRow("update some rows")
        << "UPDATE CLIENTES.TXT SET SALDO = SALDO * 2, NOMBRE = UPPER(NOMBRE) WHERE CIUDAD = 'Quito'" << qint64(2)
        << "1|PÉREZ|201|2009-12-31;2|Núñez, Ana|20|2010-01-15;3|GARCÍA \"EL BUENO\"|0.5|2008-06-01;4|Ortiz||";
    QTest::newRow("update to null and a date")
        << "UPDATE CLIENTES.TXT SET SALDO = NULL, FECHA = '2011-03-04' WHERE CODIGO = 2" << qint64(1)
        << "1|Pérez|100.5|2009-12-31;2|Núñez, Ana||2011-03-04;3|García \"el Bueno\"|0.25|2008-06-01;4|Ortiz||";
    // MAX(SALDO) is 100.5 from the rows as they were before the update. Rows 2, 3 and 4 get 102.5,
    // 103.5 and 104.5, so the subquery never sees 102.5 already written. Row 4's null SALDO is
    // replaced too.
    QTest::newRow("update from a subquery on the same table")
        << "UPDATE CLIENTES.TXT SET SALDO = (SELECT MAX(SALDO) FROM CLIENTES.TXT) + CODIGO WHERE CODIGO >= 2" << qint64(3)
        << "1|Pérez|100.5|2009-12-31;2|Núñez, Ana|102.5|2010-01-15;3|García \"el Bueno\"|103.5|2008-06-01;4|Ortiz|104.5|";
    QTest::newRow("delete rows, later rows move up")
        << "DELETE FROM CLIENTES.TXT WHERE CODIGO IN (1, 3)" << qint64(2)
        << "2|Núñez, Ana|20|2010-01-15;4|Ortiz||";
    // VENTAS names clients 1, 1, 3 and 2, so only client 4 is deleted.
    QTest::newRow("delete with a subquery on dBASE")
        << "DELETE FROM CLIENTES.TXT WHERE CODIGO NOT IN (SELECT CLIENTE FROM VENTAS.DBF)" << qint64(1)
        << "1|Pérez|100.5|2009-12-31;2|Núñez, Ana|20|2010-01-15;3|García \"el Bueno\"|0.25|2008-06-01";
}

// Each change, then the table read back both through SQL and through a fresh TTable.
void TestQueryTextTables::changes()
{
    QFETCH(QString, sql);
    QFETCH(qint64, affected);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    makeFixture(dir.path());
    QCOMPARE(exec(dir.path(), sql), affected);
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT CODIGO, NOMBRE, SALDO, FECHA FROM CLIENTES.TXT ORDER BY CODIGO")), expected);
    // The file is read a second time through a fresh TTable. Its record count must equal SQL's
    // COUNT(*), and the driver must raise no warning while reading the rewritten lines.
    TTable t;
    t.setDatabaseName(dir.path());
    t.setTableName(QStringLiteral("CLIENTES.TXT"));
    t.Open();
    QCOMPARE(QString::number(t.RecordCount()), select(dir.path(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES.TXT")));
    QVERIFY2(t.Driver()->warnings().isEmpty(), qPrintable(t.Driver()->warnings().join(QLatin1Char('\n'))));
}

void TestQueryTextTables::createThenInsert()
{
    QTemporaryDir dir;
    // CREATE TABLE must produce both the data file and its .SCH schema.
    exec(dir.path(), QStringLiteral("CREATE TABLE \"NUEVA.TXT\" (A CHAR(10), N NUMERIC(10,2), D DATE, B BOOLEAN, I INTEGER)"));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("NUEVA.TXT"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("NUEVA.SCH"))));
    QCOMPARE(exec(dir.path(), QStringLiteral("INSERT INTO NUEVA.TXT VALUES ('uno', 1.25, '01/02/2003', 1, 7)")), qint64(1));
    // The SELECT reads the same table it inserts into. A count of 1 shows it sees only the row
    // present before the insert: 'uno bis' with I = 7 + 1 = 8.
    QCOMPARE(exec(dir.path(), QStringLiteral("INSERT INTO \"NUEVA.TXT\" (A, I) SELECT A || ' bis', I + 1 FROM NUEVA.TXT")), qint64(1));
    // The Boolean reads back as True and the date as ISO. The columns that the second insert left
    // out come back empty.
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT A, N, D, B, I FROM NUEVA ORDER BY I")),
             QStringLiteral("uno|1.25|2003-01-02|True|7;uno bis||||8"));
    // Refused: a text into a number, a line break inside a text (a record is one line).
    QVERIFY(errorOf([&] { exec(dir.path(), QStringLiteral("INSERT INTO NUEVA.TXT (N) VALUES ('doce')")); })
                .startsWith(QStringLiteral("Error SQL: 'doce' no es un valor válido para el campo N")));
    QVERIFY(errorOf([&] { exec(dir.path(), QStringLiteral("INSERT INTO NUEVA.TXT (A) VALUES ('a' || char(10) || 'b')")); })
                .contains(QStringLiteral("saltos de línea")));
    // Both refused inserts left no row behind, so the count is still 2.
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*) FROM NUEVA.TXT")), QStringLiteral("2"));
}

// A text file without .SCH: fields and header found in the file, read and extended by SQL.
void TestQueryTextTables::withoutSchema()
{
    // With no .SCH file, the first line is taken as the field names, and edad must compare as a
    // number for edad > 35 to pick only Luis.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("PERSONAS.TXT")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("nombre,edad\r\nAna,30\r\nLuis,41\r\n");
    f.close();
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT nombre FROM PERSONAS.TXT WHERE edad > 35")), QStringLiteral("Luis"));
    QCOMPARE(exec(dir.path(), QStringLiteral("INSERT INTO PERSONAS VALUES ('Eva', 25)")), qint64(1));
    QCOMPARE(exec(dir.path(), QStringLiteral("DELETE FROM PERSONAS WHERE nombre = 'Ana'")), qint64(1));
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT nombre, edad FROM PERSONAS ORDER BY edad")), QStringLiteral("Eva|25;Luis|41"));
    // The deleted line is removed, the rest move up, and the new record is appended with the
    // file's CRLF line ends.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("PERSONAS.TXT"))), QByteArray("nombre,edad\r\nLuis,41\r\nEva,25\r\n"));
    // Reading and changing the file must not write a schema beside it.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("PERSONAS.SCH"))));
}

void TestQueryTextTables::failedChangeLeavesFileAsItWas_data()
{
    QTest::addColumn<QString>("sql");
    // Row 200 of 300 receives 'x' in the float column N, after 199 rows have already been computed
    // with new values.
    QTest::newRow("update fails at row 200") << "UPDATE T.TXT SET S = 'cambiado', N = CASE WHEN K = 200 THEN 'x' ELSE N + 1 END";
    // The copy appends rows keyed K + 1000 and fails on the 200th source row.
    QTest::newRow("insert select fails at row 200") << "INSERT INTO T.TXT (K, N) SELECT K + 1000, CASE WHEN K = 200 THEN 'x' ELSE N END FROM T.TXT";
    // Only the last row, K = 300, gets a line break, so every earlier row is valid.
    QTest::newRow("update with a line break at the last row") << "UPDATE T.TXT SET S = CASE WHEN K = 300 THEN 'a' || char(10) || 'b' ELSE 'corto' END";
}

// A change failing part-way leaves T.TXT and T.SCH byte for byte as they were, and no copies.
void TestQueryTextTables::failedChangeLeavesFileAsItWas()
{
    QFETCH(QString, sql);
    QTemporaryDir dir;
    QVector<RecordValues> rows;
    // There are 300 rows so the failure happens well inside the change, not on its first record.
    for (int k = 1; k <= 300; ++k) rows << RecordValues{k, k * 1.5, QStringLiteral("fila %1").arg(k)};
    makeTable(dir.path(), QStringLiteral("T.TXT"), {
        {QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftFloat, 10, 2, false, {}},
        {QStringLiteral("S"), ftString, 20, 0, false, {}}}, rows);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    // Only these two files exist before the change, so any leftover copy shows up in the later
    // listing.
    QCOMPARE(files, QStringList({QStringLiteral("T.SCH"), QStringLiteral("T.TXT")}));
    const QByteArray txt = readFile(dir.filePath(QStringLiteral("T.TXT")));
    const QByteArray sch = readFile(dir.filePath(QStringLiteral("T.SCH")));

    const QString error = errorOf([&] { exec(dir.path(), sql); });
    QVERIFY2(error.startsWith(QStringLiteral("Error SQL: ")), qPrintable(error));
    // The same listing afterwards proves no temporary or backup file was left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);
    QVERIFY(readFile(dir.filePath(QStringLiteral("T.TXT"))) == txt);
    QVERIFY(readFile(dir.filePath(QStringLiteral("T.SCH"))) == sch);
    // A plain update still succeeds, so the failed change left the table usable.
    QCOMPARE(exec(dir.path(), QStringLiteral("UPDATE T.TXT SET S = 'otra' WHERE K = 1")), qint64(1));
}

// Cancelled half-way (each row costs thousands of steps, so the handler is asked often),
// an UPDATE leaves the text file as it was.
void TestQueryTextTables::cancelledChangeLeavesFileAsItWas()
{
    // For each record, the recursive CTE counts from K up to K + 4000, which is 4001 rows. S
    // becomes 'n4001', and each record costs thousands of steps.
    const QString sql = QStringLiteral(
        "UPDATE T.TXT SET S = 'n' || (WITH RECURSIVE c(i) AS (SELECT K UNION ALL SELECT i + 1 FROM c WHERE i < K + 4000) "
        "SELECT COUNT(*) FROM c)");
    // Both runs start from identical 40-row files, so the second run's byte comparison has a known
    // starting point.
    auto fixture = [](const QString& dir) {
        QVector<RecordValues> rows;
        for (int k = 1; k <= 40; ++k) rows << RecordValues{k, k * 1.5, QStringLiteral("fila %1").arg(k)};
        makeTable(dir, QStringLiteral("T.TXT"), {
            {QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftFloat, 10, 2, false, {}},
            {QStringLiteral("S"), ftString, 20, 0, false, {}}}, rows);
    };
    // The first run never cancels. It only counts how often the handler is asked, so the second
    // run can cancel about half-way.
    int calls = 0;
    {
        QTemporaryDir dir;
        fixture(dir.path());
        QCOMPARE(exec(dir.path(), sql, [&] { ++calls; return false; }), qint64(40));
        QCOMPARE(select(dir.path(), QStringLiteral("SELECT S FROM T.TXT WHERE K = 40")), QStringLiteral("n4001"));
    }
    // At least 20 calls ensures that calls / 2 falls inside the run and not at its very start.
    QVERIFY2(calls >= 20, qPrintable(QString::number(calls)));
    QTemporaryDir dir;
    fixture(dir.path());
    const QByteArray txt = readFile(dir.filePath(QStringLiteral("T.TXT")));
    int seen = 0;
    // The handler returns true from the (calls / 2)-th call on, which cancels the update with rows
    // already processed.
    QCOMPARE(errorOf([&] { exec(dir.path(), sql, [&] { return ++seen >= calls / 2; }); }),
             QStringLiteral("Error SQL: Consulta cancelada por el usuario"));
    QVERIFY(readFile(dir.filePath(QStringLiteral("T.TXT"))) == txt);
    // Cancelling must also leave no extra file beside T.SCH and T.TXT.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), QStringList({QStringLiteral("T.SCH"), QStringLiteral("T.TXT")}));
}

QTEST_GUILESS_MAIN(TestQueryTextTables)
#include "tst_query_text_tables.moc"
