// Copies into server aliases (an SQLite file, an embedded Firebird database and a PostgreSQL
// server this test starts itself): the new table takes each field kind in the server's
// column types and every value back exactly; a failure or a cancel leaves the alias as it was
// (no half table, an existing table untouched); append and replace on server tables are all
// or nothing too.
#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/ValueText.h"
#include "db/server/ServerConnection.h"
#include "transfer/TableMove.h"
#include "transfer/TransferError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::transfer;

namespace {

// Drives exportToTable, appendFromTable and replaceFromTable against three server aliases that
// initTestCase sets up once: an empty SQLite file, a Firebird database created through isql-fb,
// and a PostgreSQL instance started by a shell script on a random port, all listed in a temporary
// alias file handed to Session. Source tables are read into comparable row texts with norm and
// rowsOf, copied, and then compared after sorting. Each failure case takes a snapshot with
// aliasState before the move and requires the same snapshot afterwards. Test rows reuse the same
// table names, so each test drops or rebuilds whatever earlier rows left behind, and
// cleanupTestCase stops the server.
const QString kPgScript = QStringLiteral(QB_TEST_SOURCE_DIR "/support/pg-test-server.sh");
// Section names of the alias file written in initTestCase; each data-driven test adds one row per
// alias, in this order.
const QStringList kAliases = {QStringLiteral("LITE"), QStringLiteral("FB"), QStringLiteral("PG")};

// Keeps the last progress count and counts the questions it is asked, answering each with answer;
// that defaults to yes, so a copy onto an existing table goes ahead and replaces it.
struct Observer : TransferObserver {
    qint64 cancelAt = 0, last = 0;
    bool answer = true;
    int asked = 0;
    void progress(qint64 n) override { last = n; }
    // cancelled turns true only once a progress call has reported a count at or past cancelAt;
    // with cancelAt left at 0 it is never true.
    bool cancelled() override { return cancelAt > 0 && last >= cancelAt; }
    bool ask(const TransferQuestion&) override { ++asked; return answer; }
};

// Runs one statement on an alias. A failing statement throws out of ExecSQL, and the DROP VIEW
// calls below catch EDBEngineError to ignore an absent view.
void exec(const QString& database, const QString& sql)
{
    TQuery q;
    q.setDatabaseName(database);
    q.SQL().append(sql);
    q.ExecSQL();
}

// Creates a file table in dir and appends each row through the driver, one value per definition in
// order. A QVariant() in a row leaves that field null. Closing at the end means later opens read
// the finished file.
void makeTable(const QString& dir, const QString& name, const QVector<FieldDef>& defs, const QVector<RecordValues>& rows)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(name);
    t.CreateTable(defs);
    t.Open();
    for (const RecordValues& r : rows) t.Driver()->appendRecord(r);
    t.Close();
}

// A value as one comparable text: exact digits of doubles, bytes as hex, date-times
// without their time zone spec.
QString norm(const QVariant& v)
{
    // Invalid and null values share one text, so a null in the source matches a null in the copy
    // whatever column type the server reports.
    if (!v.isValid() || v.isNull()) return QStringLiteral("<null>");
    switch (v.typeId()) {
    // Seventeen significant digits write out any double exactly, so a value such as 0.29 that
    // comes back as a neighbouring double shows as a different text.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray().toHex());
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // The time is kept to milliseconds, so a value such as 08:30:15.250 must come back with
        // its .250.
        return d.date().toString(Qt::ISODate) + QLatin1Char('T') + d.time().toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // All integer widths go through toLongLong, so -12 read from a small source field and -12 read
    // from a server INTEGER or BIGINT both give "-12".
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: return QString::number(v.toLongLong());
    // Strings, dates, times and any other type use QVariant's own conversion to text.
    default: return v.toString();
    }
}

// Each row becomes its cells joined by '|', for example "101|F1". Rows are read by index, so the
// table's cursor is not moved.
QStringList rowsOf(TDataSet& t)
{
    QStringList rows;
    for (qint64 r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (int i = 0; i < t.FieldCount(); ++i) cells << norm(t.rowValue(r, i));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The alias's tables and the rows of one of them, for "nothing changed" checks.
QString aliasState(const QString& alias, const QString& table)
{
    // The table list is uppercased so that the server's case folding (lowercase on PostgreSQL)
    // does not affect the comparison.
    QStringList tables = Session().connect(alias)->tables();
    QString out = tables.join(QLatin1Char(',')).toUpper();
    // An empty tableName means the table is absent. The state is then just the table list, so a
    // half-made table left behind by a failed copy still shows up as a change.
    if (Session().connect(alias)->tableName(table).isEmpty()) return out;
    TTable t;
    t.setDatabaseName(alias);
    t.setTableName(table);
    t.Open();
    return out + QLatin1Char('\n') + rowsOf(t).join(QLatin1Char('\n'));
}

} // namespace

// Each test reaches the servers through Session with alias names. m_root holds the SQLite and
// Firebird database files, the alias file and every source table built in initTestCase.
class TestServerCopy : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    // Data directory passed to the PostgreSQL script; it is set before the start is attempted, and
    // cleanup only stops the server when it is non-empty.
    QString m_pgDir;

    QString path(const QString& name) const { return m_root.filePath(name); }

    // CLIENTES (ID primary key, NOMBRE) with 1:Ana and 2:Luis on the alias, made by statements.
    void makeClientes(const QString& alias)
    {
        // tableName is empty when the table does not exist. Dropping an existing one first means
        // each test starts from exactly the two rows below.
        if (!Session().connect(alias)->tableName(QStringLiteral("CLIENTES")).isEmpty())
            exec(alias, QStringLiteral("DROP TABLE CLIENTES"));
        // Built with statements rather than TTable, so the key and the column types are the
        // server's own.
        exec(alias, QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))"));
        exec(alias, QStringLiteral("INSERT INTO CLIENTES VALUES (1, 'Ana')"));
        exec(alias, QStringLiteral("INSERT INTO CLIENTES VALUES (2, 'Luis')"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QString root = m_root.path();
        // Creating an empty file is enough for the SQLite alias to open it as an empty database.
        QFile lite(path(QStringLiteral("lite.sqlite")));
        QVERIFY(lite.open(QIODevice::WriteOnly));
        lite.close();
        QFile create(path(QStringLiteral("create.sql")));
        QVERIFY(create.open(QIODevice::WriteOnly));
        // Firebird needs the database created explicitly; the script for isql-fb gives it UTF8 as
        // the default character set so that non-Latin text survives.
        create.write(QStringLiteral("CREATE DATABASE '%1/fb.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n").arg(root).toUtf8());
        create.close();
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-i"), create.fileName()});
        // Waits up to 60 seconds; isql's standard error becomes the failure message.
        QVERIFY2(isql.waitForFinished(60000) && isql.exitCode() == 0, qPrintable(isql.readAllStandardError()));
        // The process id in the directory name keeps two concurrent runs from sharing a server
        // directory.
        m_pgDir = QDir::tempPath() + QStringLiteral("/qb-pgcopy-%1").arg(QCoreApplication::applicationPid());
        // bounded(20000) yields 0 to 19999, so the port falls in 20000 to 39999.
        const int port = 20000 + int(QRandomGenerator::global()->bounded(20000));
        QProcess pg;
        pg.start(kPgScript, {QStringLiteral("start"), m_pgDir, QString::number(port)});
        QVERIFY2(pg.waitForFinished(120000) && pg.exitCode() == 0, qPrintable(pg.readAllStandardError()));
        QFile f(path(QStringLiteral("aliases.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // With .arg(root, m_pgDir), %1 becomes the temporary root and %2 the PostgreSQL directory;
        // the following .arg(port) then fills %3.
        f.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1/lite.sqlite\r\n\r\n"
                               "[FB]\r\nType=FIREBIRD\r\nPath=%1/fb.fdb\r\nUser=SYSDBA\r\n\r\n"
                               "[PG]\r\nType=POSTGRESQL\r\nHost=%2\r\nPort=%3\r\nDatabase=qbtest\r\nUser=postgres\r\n")
                    .arg(root, m_pgDir).arg(port).toUtf8());
        f.close();
        Session().setAliasFile(f.fileName());
        Session().setPasswordPrompt({});

        // Every kind a dBASE table holds, with values that show a lost digit, character or byte.
        const QVector<FieldDef> dbf = {{QStringLiteral("CORTO"), ftSmallint, 4, 0, false, {}},
                                       {QStringLiteral("ENTERO"), ftInteger, 9, 0, false, {}},
                                       {QStringLiteral("NOMBRE"), ftString, 12, 0, false, {}},
                                       {QStringLiteral("PRECIO"), ftFloat, 12, 2, false, {}},
                                       {QStringLiteral("GRANDE"), ftFloat, 15, 0, false, {}},
                                       {QStringLiteral("ALTA"), ftDate, 0, 0, false, {}},
                                       {QStringLiteral("ACTIVO"), ftBoolean, 0, 0, false, {}},
                                       {QStringLiteral("NOTA"), ftMemo, 10, 0, false, {}},
                                       {QStringLiteral("DATOS"), ftBlob, 10, 0, false, {}}};
        // Row 2 carries a memo of 1 << 20 = 1,048,576 characters and a 70,000-byte blob. Row 3
        // sets only CORTO, so every other kind must carry a null through. Text with quotes checks
        // that values reach the server unaltered.
        makeTable(root, QStringLiteral("TIPOS.DBF"), dbf,
                  {{-12, 123456789, QStringLiteral("O'Brien"), 0.29, 123456789012345.0, QDate(1901, 3, 4), true,
                    QStringLiteral("línea 1\r\nlínea 2 € ñ"), QByteArray("\x00\x01\xff", 3)},
                   {7, -5, QStringLiteral("'; DROP --"), -1234567.89, -1.0, QDate(2038, 12, 31), false,
                    QString(1 << 20, QLatin1Char('x')), QByteArray(70000, '\x5a')},
                   {1, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}});
        // The kinds only Paradox holds: time, time stamp, money, BCD, auto-increment.
        const QVector<FieldDef> px = {{QStringLiteral("NUM"), ftAutoInc, 0, 0, false, {}},
                                      {QStringLiteral("HORA"), ftTime, 0, 0, false, {}},
                                      {QStringLiteral("MOMENTO"), ftDateTime, 0, 0, false, {}},
                                      {QStringLiteral("IMPORTE"), ftCurrency, 0, 0, false, {}},
                                      {QStringLiteral("EXACTO"), ftBCD, 0, 3, false, {}},
                                      {QStringLiteral("Nombre Cliente"), ftString, 20, 0, false, {}}};
        // The time stamp has 250 milliseconds and EXACTO has 3 decimals. The field name "Nombre
        // Cliente" contains a space, so the copy has to keep a name that is not a plain
        // identifier.
        makeTable(root, QStringLiteral("TIEMPOS.DB"), px,
                  {{1, QTime(23, 59, 58), QDateTime(QDate(1999, 12, 31), QTime(8, 30, 15, 250)), 1234.56, 0.125, QStringLiteral("Peña")},
                   {2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}});
        // 2500 records, so a cancel at 2000 lands partway through the copy.
        QVector<RecordValues> many;
        for (int i = 1; i <= 2500; ++i) many << RecordValues{1000 + i, QStringLiteral("F%1").arg(i)};
        makeTable(root, QStringLiteral("LARGA.DBF"), {{QStringLiteral("ID"), ftInteger, 9, 0, false, {}},
                                                      {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}}}, many);
        // Three records with IDs 101 to 103 and names F1 to F3; the successful moves below expect
        // exactly these.
        QVector<RecordValues> three;
        for (int i = 1; i <= 3; ++i) three << RecordValues{100 + i, QStringLiteral("F%1").arg(i)};
        makeTable(root, QStringLiteral("BUENA.DBF"), {{QStringLiteral("ID"), ftInteger, 9, 0, false, {}},
                                                      {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}}}, three);
        // Record 3's ID is no number.
        makeTable(root, QStringLiteral("MALA.DBF"), {{QStringLiteral("ID"), ftString, 10, 0, false, {}},
                                                     {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}}},
                  {{QStringLiteral("201"), QStringLiteral("a")}, {QStringLiteral("202"), QStringLiteral("b")},
                   {QStringLiteral("x"), QStringLiteral("c")}, {QStringLiteral("204"), QStringLiteral("d")}});
    }

    void cleanupTestCase()
    {
        // Stops the server only when initTestCase got as far as choosing its directory.
        if (!m_pgDir.isEmpty()) QProcess::execute(kPgScript, {QStringLiteral("stop"), m_pgDir});
    }

    // Each source copied into each alias reads back value for value, with the kinds the
    // server's columns give; a second copy replaces the first after asking.
    void copies_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("source");   // a file in the test folder or in the shared test data
        QTest::addColumn<QString>("kinds");    // field: engine kind of the copy's column, for the fields named
        const QString testdata = QStringLiteral(QB_TESTDATA "/dbf/");
        for (const QString& a : kAliases) {
            // PostgreSQL's driver tells no precision of a NUMERIC column: its declared type is checked below.
            const QString decimal = a == u"PG" ? QStringLiteral("ftFloat") : QStringLiteral("ftBCD");
            QTest::newRow(qPrintable(a + QStringLiteral(" dBASE kinds"))) << a << path(QStringLiteral("TIPOS.DBF"))
                << QStringLiteral("ENTERO:ftInteger NOMBRE:ftString PRECIO:%1 ALTA:ftDate ACTIVO:ftBoolean NOTA:ftMemo "
                                  "DATOS:ftBlob").arg(decimal);
            QTest::newRow(qPrintable(a + QStringLiteral(" Paradox kinds"))) << a << path(QStringLiteral("TIEMPOS.DB"))
                << QStringLiteral("HORA:ftTime MOMENTO:ftDateTime IMPORTE:%1").arg(decimal);
            // Rows from the shared data have no kind list, so only the field count and the values
            // are checked.
            QTest::newRow(qPrintable(a + QStringLiteral(" vfp9_30"))) << a << testdata + QStringLiteral("yortus-DBFFile/vfp9_30.dbf") << QString();
            QTest::newRow(qPrintable(a + QStringLiteral(" dbase_31"))) << a << testdata + QStringLiteral("infused-dbf/dbase_31.dbf") << QString();
            QTest::newRow(qPrintable(a + QStringLiteral(" dbase_83"))) << a << testdata + QStringLiteral("infused-dbf/dbase_83.dbf") << QString();
            QTest::newRow(qPrintable(a + QStringLiteral(" DATE.DBF"))) << a
                << testdata + QStringLiteral("DANS-dbf-lib/dbase3plus/types/DATE.DBF") << QString();
        }
    }
    void copies()
    {
        QFETCH(QString, alias);
        QFETCH(QString, source);
        QFETCH(QString, kinds);
        TTable src;
        // The source is opened by folder and file name, read-only, and its rows are captured
        // before any copy.
        src.setDatabaseName(QFileInfo(source).absolutePath());
        src.setTableName(QFileInfo(source).fileName());
        src.setReadOnly(true);
        src.Open();
        QStringList expected = rowsOf(src);
        // For example, TIPOS.DBF gives COPIA_TIPOS; completeBaseName drops the extension.
        const QString name = QStringLiteral("COPIA_") + QFileInfo(source).completeBaseName().toUpper();
        // Dropping a leftover from an earlier run makes the first export a creation, which asks
        // nothing.
        if (!Session().connect(alias)->tableName(name).isEmpty()) exec(alias, QStringLiteral("DROP TABLE ") + name);
        Observer o;
        try {
            // The first export creates the table, so no question is asked. The second finds the
            // table and asks once, and the observer's yes makes it replace the table. Both runs
            // must report every source record.
            QCOMPARE(exportToTable(src, name, alias, o).records, qint64(expected.size()));
            QCOMPARE(o.asked, 0);
            QCOMPARE(exportToTable(src, name, alias, o).records, qint64(expected.size()));
            QCOMPARE(o.asked, 1);
        } catch (const TransferError& e) {
            // A TransferError becomes a test failure that carries its message.
            QFAIL(qPrintable(e.message()));
        }
        TTable copy;
        copy.setDatabaseName(alias);
        copy.setTableName(name);
        copy.Open();
        QCOMPARE(copy.FieldCount(), src.FieldCount());
        // Each entry has the form FIELD:kind, for example "PRECIO:ftBCD", split at the first
        // colon.
        for (const QString& k : kinds.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString field = k.section(QLatin1Char(':'), 0, 0), kind = k.section(QLatin1Char(':'), 1);
            QVERIFY2(copy.FindField(field), qPrintable(field));
            QCOMPARE(fieldTypeName(copy.FindField(field)->DataType()), kind);
        }
        if (alias == u"PG") {
            // Plain names are folded as the server folds unquoted ones; decimals keep their scale.
            QCOMPARE(Session().connect(alias)->tableName(name), name.toLower());
            const auto conn = Session().connect(alias);
            // format_type shows the declared type with its modifier. PRECIO, declared with width
            // 12 and 2 decimals, must be numeric(12,2), and the currency field IMPORTE must be
            // numeric(18,4).
            QSqlQuery q = conn->run(
                QStringLiteral("SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                               "CAST(? AS regclass) AND attname IN ('precio', 'importe')"), {name.toLower()});
            QStringList declared;
            while (q.next()) declared << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
            if (name == u"COPIA_TIPOS") QCOMPARE(declared, QStringList{QStringLiteral("precio numeric(12,2)")});
            if (name == u"COPIA_TIEMPOS") QCOMPARE(declared, QStringList{QStringLiteral("importe numeric(18,4)")});
        }
        // A table without a key comes back in the server's order.
        QStringList got = rowsOf(copy);
        // Sorting both lists makes the comparison independent of row order, and comparing row by
        // row reports the first row that differs.
        got.sort();
        expected.sort();
        QCOMPARE(got.size(), expected.size());
        for (int r = 0; r < got.size(); ++r) QCOMPARE(got[r], expected[r]);
    }

    // A cancel, a server refusal or an old table that cannot be dropped: the alias keeps
    // exactly what it held, and no work table stays behind.
    void failuresChangeNothing_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("setup");    // statement run before the copy
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("reason");   // text the message holds; empty for a cancel
        for (const QString& a : kAliases) {
            // For each alias, a cancel is tried both into a table that does not exist yet and onto
            // the existing CLIENTES.
            QTest::newRow(qPrintable(a + QStringLiteral(" cancel, new table"))) << a << QStringLiteral("NUEVA") << QString()
                                                                                << QStringLiteral("LARGA.DBF") << QString();
            QTest::newRow(qPrintable(a + QStringLiteral(" cancel, replacing"))) << a << QStringLiteral("CLIENTES") << QString()
                                                                                << QStringLiteral("LARGA.DBF") << QString();
        }
        // NUL.DBF, built in the test itself, has a NUL character inside record 3's text, which
        // PostgreSQL does not accept in a text value.
        QTest::newRow("PG refuses record 3") << QStringLiteral("PG") << QStringLiteral("CLIENTES") << QString()
                                             << QStringLiteral("NUL.DBF") << QStringLiteral("Registro 3");
        // The view depends on CLIENTES, so dropping the old table has to fail; the match is
        // case-insensitive against the view's lowercase name.
        QTest::newRow("PG old table has a view") << QStringLiteral("PG") << QStringLiteral("CLIENTES")
                                                 << QStringLiteral("CREATE VIEW V_CLIENTES AS SELECT * FROM CLIENTES")
                                                 << QStringLiteral("BUENA.DBF") << QStringLiteral("v_clientes");
        QTest::newRow("FB old table has a view") << QStringLiteral("FB") << QStringLiteral("CLIENTES")
                                                 << QStringLiteral("CREATE VIEW V_CLIENTES AS SELECT * FROM CLIENTES")
                                                 << QStringLiteral("BUENA.DBF") << QStringLiteral("depende de ella V_CLIENTES");
        // PEDIDOS references CLIENTES, and the test adds a row pointing at customer 1, so the old
        // table cannot be dropped.
        QTest::newRow("LITE old table is referenced") << QStringLiteral("LITE") << QStringLiteral("CLIENTES")
            << QStringLiteral("CREATE TABLE PEDIDOS (ID INTEGER, CLIENTE INTEGER REFERENCES CLIENTES(ID))")
            << QStringLiteral("BUENA.DBF") << QStringLiteral("FOREIGN KEY");
    }
    void failuresChangeNothing()
    {
        QFETCH(QString, alias);
        QFETCH(QString, table);
        QFETCH(QString, setup);
        QFETCH(QString, source);
        QFETCH(QString, reason);
        // Clears what earlier rows may have left. tableName returns the name exactly as stored,
        // for example lowercase on PostgreSQL. PEDIDOS and the view go before makeClientes drops
        // CLIENTES, because they depend on it.
        for (const QString& t : {QStringLiteral("PEDIDOS"), QStringLiteral("V_CLIENTES"), QStringLiteral("NUEVA")}) {
            const QString exact = Session().connect(alias)->tableName(t);
            if (!exact.isEmpty()) exec(alias, QStringLiteral("DROP TABLE ") + exact);
        }
        // DROP VIEW throws when there is no view, and that error is ignored.
        try { exec(alias, QStringLiteral("DROP VIEW V_CLIENTES")); } catch (const EDBEngineError&) {}
        makeClientes(alias);
        if (!setup.isEmpty()) exec(alias, setup);
        // On SQLite the referencing row is what makes the drop of CLIENTES fail.
        if (alias == u"LITE" && !setup.isEmpty()) exec(alias, QStringLiteral("INSERT INTO PEDIDOS VALUES (1, 1)"));
        // Built on first use only, and kept for every later row.
        if (!QFileInfo::exists(path(QStringLiteral("NUL.DBF"))))
            makeTable(m_root.path(), QStringLiteral("NUL.DBF"), {{QStringLiteral("NOMBRE"), ftString, 10, 0, false, {}}},
                      {{QStringLiteral("a")}, {QStringLiteral("b")}, {QStringLiteral("c") + QChar(0) + QStringLiteral("d")}});
        const QString before = aliasState(alias, table);
        TTable src;
        src.setDatabaseName(m_root.path());
        src.setTableName(source);
        src.Open();
        Observer o;
        // Cancel rows stop at 2000 of LARGA's 2500 records; failure rows use 0, which never
        // cancels.
        o.cancelAt = reason.isEmpty() ? 2000 : 0;
        try {
            const TableMoveResult r = exportToTable(src, table, alias, o);
            // Returning normally is acceptable only for a cancel row, and the result must then say
            // it was cancelled.
            QVERIFY2(reason.isEmpty(), "a failing copy was kept");
            QVERIFY(r.cancelled);
        } catch (const TransferError& e) {
            // Throwing is acceptable only for a failure row, and the message must contain that
            // row's reason, ignoring case.
            QVERIFY2(!reason.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason, Qt::CaseInsensitive), qPrintable(e.message()));
        }
        QCOMPARE(aliasState(alias, table), before);
    }

    // Append and replace into PostgreSQL and Firebird tables: a record that fails at 3 and
    // a cancel at 2000 change nothing; the good move lands.
    void movesIntoServers_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("replace");
        for (const char* a : {"PG", "FB"}) {
            QTest::newRow(qPrintable(QStringLiteral("append %1").arg(QLatin1String(a)))) << QString::fromLatin1(a) << false;
            QTest::newRow(qPrintable(QStringLiteral("replace %1").arg(QLatin1String(a)))) << QString::fromLatin1(a) << true;
        }
    }
    void movesIntoServers()
    {
        QFETCH(QString, alias);
        QFETCH(bool, replace);
        // A view left by an earlier failure row would block the DROP TABLE in makeClientes.
        try { exec(alias, QStringLiteral("DROP VIEW V_CLIENTES")); } catch (const EDBEngineError&) {}
        makeClientes(alias);
        const QString before = aliasState(alias, QStringLiteral("CLIENTES"));
        // One open table serves every move, so the test also checks what an already open table
        // sees afterwards.
        TTable t;
        t.setDatabaseName(alias);
        t.setTableName(QStringLiteral("CLIENTES"));
        t.Open();
        auto run = [&](const QString& file, TransferObserver& o) {
            return replace ? replaceFromTable(t, path(file), o) : appendFromTable(t, path(file), o);
        };
        try {
            // MALA's record 3 has "x" as its ID, which cannot go into the integer ID column.
            run(QStringLiteral("MALA.DBF"), silentObserver());
            QFAIL("a failing move was kept");
        } catch (const TransferError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Registro 3")), qPrintable(e.message()));
        }
        QCOMPARE(aliasState(alias, QStringLiteral("CLIENTES")), before);
        // The open table still reports only the original two rows after the failed move.
        QCOMPARE(t.RecordCount(), 2);
        Observer stop;
        stop.cancelAt = 2000;
        QVERIFY(run(QStringLiteral("LARGA.DBF"), stop).cancelled);
        QCOMPARE(aliasState(alias, QStringLiteral("CLIENTES")), before);
        QCOMPARE(run(QStringLiteral("BUENA.DBF"), silentObserver()).records, 3);
        // A replace leaves only BUENA's three rows; an append keeps 1 and 2 ahead of them.
        QCOMPARE(rowsOf(t).join(QLatin1Char(',')), replace ? QStringLiteral("101|F1,102|F2,103|F3")
                                                           : QStringLiteral("1|Ana,2|Luis,101|F1,102|F2,103|F3"));
    }
};

// Runs the tests under a QCoreApplication, which supplies the applicationPid used for the
// PostgreSQL directory.
QTEST_GUILESS_MAIN(TestServerCopy)
#include "tst_server_copy.moc"
