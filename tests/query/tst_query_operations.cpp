// The query window's operations on its result: the statements built from the SELECT (one
// table of cases, multi-line text, sub-selects, LIMIT, DISTINCT and GROUP BY results), run
// on a Paradox table with a BCD field and a field name with a blank and on a PostgreSQL
// table with NUMERIC(12,2) money (a private server this test starts); then the operations
// run from the window on both: totals, counts, sorting twice, sum and average with nulls and
// on no records, quick and duplicate search, rounding (decimal comma, text key, another
// table, cancel, a failing column), the popup's captions, and editing a result's record.
#include "PgTestServer.h"
#include "dataops/SqlRunners.h"
#include "db/DataSetModel.h"
#include "db/EDBEngineError.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "db/ValueText.h"
#include "query/DataProcsMenus.h"
#include "query/QueryOperations.h"
#include "query/TDBGridEasy.h"
#include "query/TableAdm.h"
#include "recordwindows/TfrmTableEdit.h"
#include "ui/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qb;

namespace {

// Returns an empty hash when the file cannot be opened. The rounding test compares hashes to prove
// the table file was not written.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// Every row, cells as valueToText gives them joined by '|', rows by ';' (sorted when the
// statement leaves the order open).
QString rowsText(TDataSet& q, bool sorted)
{
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        // Each cell goes through valueToText with its field's type, so numbers compare as the same
        // text on both databases, e.g. 20 and not 20.0.
        for (int i = 0; i < q.FieldCount(); ++i) cells << valueToText(q.Fields(i)->AsVariant(), q.Fields(i)->DataType());
        rows << cells.join(QLatin1Char('|'));
    }
    // Sorting is asked for only where the built statement has no ORDER BY, as with GROUP BY
    // without one.
    if (sorted) rows.sort();
    return rows.join(QLatin1Char(';'));
}

// The same clients on a folder (Paradox, a name with a blank) and on the PostgreSQL alias:
// %T the table, %N the name column as SQL, %n its field name.
struct ClientsDb {
    const char* key;
    QString table, nameSql, nameField;
};
// The Paradox name has a blank, so its SQL form needs brackets; the server column has no blank, so
// SQL and field name are the same.
const ClientsDb kFolder{"folder", QStringLiteral("CLIENTES.DB"), QStringLiteral("[NOMBRE CLIENTE]"), QStringLiteral("NOMBRE CLIENTE")};
const ClientsDb kServer{"pg", QStringLiteral("CLIENTES"), QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE")};

// %T, %N and %n are replaced in that order; the replacement is case-sensitive, so %N never touches
// %n.
QString onDatabase(QString text, const ClientsDb& d)
{
    return text.replace(QLatin1String("%T"), d.table).replace(QLatin1String("%N"), d.nameSql).replace(QLatin1String("%n"), d.nameField);
}

} // namespace

class TestQueryOperations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void statements_data();
    void statements();
    void masks_data();
    void masks();
    void tableAlone_data();
    void tableAlone();

    void databases_data();
    void totalsAndCounts_data() { databases_data(); }
    void totalsAndCounts();
    void sortTwiceKeepsLimit();
    void sumAndAverage_data() { databases_data(); }
    void sumAndAverage();
    void searches();
    void rounding();
    void popupCaptions();
    void editFromResult();
    void roundingOnServer();

private:
    // Without a database argument the window runs on the Paradox folder.
    std::unique_ptr<TfrmTableAdm> window(const QString& sql, const ClientsDb& d = kFolder);
    void selectColumn(TfrmTableAdm& w, const QString& field);
    // Compares addresses, so only the kServer object itself selects the "PG" alias; any other
    // entry uses the temporary folder.
    QString databaseName(const ClientsDb& d) const { return &d == &kServer ? QStringLiteral("PG") : m_db; }
    QTemporaryDir m_dir;
    QString m_db;
    test::PgTestServer m_pg;
};

void TestQueryOperations::initTestCase()
{
    // The Spanish locale makes messages show numbers with a decimal comma, e.g. "123,97".
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    m_db = m_dir.path();
    TTable t;
    t.setDatabaseName(m_db);
    t.setTableName(QStringLiteral("CLIENTES.DB"));
    // SALDO is BCD with 2 decimals, and "NOMBRE CLIENTE" has a blank, so SQL must bracket it.
    t.CreateTable({{QStringLiteral("CODIGO"), ftString, 6, 0, false, {}},
                   {QStringLiteral("NOMBRE CLIENTE"), ftString, 30, 0, false, {}},
                   {QStringLiteral("CIUDAD"), ftString, 20, 0, false, {}},
                   {QStringLiteral("SALDO"), ftBCD, 0, 2, false, {}},
                   {QStringLiteral("ALTA"), ftDate, 0, 0, false, {}}});
    t.Open();
    // The same five clients are inserted on the server below. A3 has no SALDO; the others add up
    // to 100.51 + 20 + 0.13 + 3.33 = 123.97.
    const QList<RecordValues> rows{{"A1", "Pérez", "Quito", 100.51, QDate(2009, 12, 31)},
                                   {"A2", "Núñez", "Cuenca", 20.0, QVariant()},
                                   {"A3", "García", "Quito", QVariant(), QDate(2010, 1, 2)},
                                   {"A4", "Ortiz", "Loja", 0.13, QVariant()},
                                   {"A5", "Ortiz", "Quito", 3.33, QVariant()}};
    for (const RecordValues& r : rows) t.Driver()->appendRecord(r);
    t.Close();
    // A second table with one record, used to show that rounding refuses a statement that reads
    // another table.
    TTable o;
    o.setDatabaseName(m_db);
    o.setTableName(QStringLiteral("OTRA.DB"));
    o.CreateTable({{QStringLiteral("CODIGO"), ftString, 6, 0, false, {}}, {QStringLiteral("SALDO"), ftBCD, 0, 2, false, {}}});
    o.Open();
    o.Driver()->appendRecord(RecordValues{QStringLiteral("A1"), 5.55});
    o.Close();

    QDir(m_dir.path()).mkdir(QStringLiteral("alias"));
    // start() writes the alias file into the "alias" folder and returns an error text, which is
    // empty when the server is up.
    const QString started = m_pg.start(m_dir.path() + QStringLiteral("/alias/aliases.ini"));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    try {
        TQuery q;
        q.setDatabaseName(QStringLiteral("PG"));
        for (const char* sql : {"CREATE TABLE CLIENTES (CODIGO VARCHAR(6) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30), "
                                "CIUDAD VARCHAR(20), SALDO NUMERIC(12,2), ALTA DATE)",
                                "INSERT INTO CLIENTES VALUES ('A1', 'Pérez', 'Quito', 100.51, '2009-12-31'), "
                                "('A2', 'Núñez', 'Cuenca', 20, NULL), ('A3', 'García', 'Quito', NULL, '2010-01-02'), "
                                "('A4', 'Ortiz', 'Loja', 0.13, NULL), ('A5', 'Ortiz', 'Quito', 3.33, NULL)"}) {
            q.SQL() = {QString::fromUtf8(sql)};
            q.ExecSQL();
        }
    } catch (const EDBEngineError& e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestQueryOperations::cleanupTestCase() { m_pg.stop(); }

void TestQueryOperations::statements_data()
{
    // "folder" or "pg" runs the built statement there; the other rows only compare the built text.
    QTest::addColumn<QString>("database");   // empty: the statement is only built
    QTest::addColumn<QString>("sql");
    // The op is "kind:argument", e.g. "totals:SALDO" or "sort:SALDO|DESC", and statements()
    // decodes it.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("answer");
    // Run on both databases: the clients A1 Pérez Quito 100.51, A2 Núñez Cuenca 20,
    // A3 García Quito null, A4 Ortiz Loja 0.13, A5 Ortiz Quito 3.33.
    struct Case {
        const char *name, *sql, *op, *expected, *answer;
    };
    // Answers follow the five clients. Quito's sum 100.51 + 3.33 = 103.84 skips A3's null, while
    // the count of 3 includes A3. Ortiz appears twice, so there are 4 distinct names. In "sorting
    // twice" the second sort replaces the first, giving SALDO ascending: A4 0.13, A5 3.33, A2 20,
    // A1 100.51.
    static const Case run[] = {
        {"totals no floating", "SELECT CODIGO, CIUDAD FROM %T", "totals:", "SELECT COUNT(*) AS Registros  FROM %T", "5"},
        {"totals money, order cut", "SELECT * FROM %T WHERE CIUDAD = 'Quito' ORDER BY CODIGO", "totals:SALDO",
         "SELECT COUNT(*) AS Registros,SUM(SALDO) AS SALDO  FROM %T WHERE CIUDAD = 'Quito'", "3|103.84"},
        {"count keeps blank before ORDER", "SELECT * FROM %T WHERE CIUDAD = 'Quito' ORDER BY CODIGO", "count:*",
         "SELECT COUNT(*) AS RecNo FROM %T WHERE CIUDAD = 'Quito' ", "3"},
        {"distinct count of a name", "SELECT * FROM %T", "count:%n", "SELECT COUNT(DISTINCT %N) AS RecNo FROM %T", "4"},
        {"grouped count", "SELECT * FROM %T ORDER BY CODIGO", "group:%n",
         "SELECT %N, COUNT(*) AS RecNo FROM %T  GROUP BY %N ORDER BY %N", "García|1;Núñez|1;Ortiz|2;Pérez|1"},
        {"grouped sums", "SELECT * FROM %T WHERE SALDO > 0 ORDER BY CODIGO", "groupsum:CIUDAD|SALDO",
         "SELECT CIUDAD, COUNT(*) AS Registros,SUM(SALDO) AS SALDO  FROM %T WHERE SALDO > 0 GROUP BY CIUDAD",
         "Cuenca|1|20;Loja|1|0.13;Quito|2|103.84"},
        {"multi-line", "SELECT *\r\nFROM %T\n\tWHERE CIUDAD = 'Quito'\nORDER\n BY CODIGO", "count:*",
         "SELECT COUNT(*) AS RecNo FROM %T\n\tWHERE CIUDAD = 'Quito' ", "3"},
        {"multi-line totals", "SELECT *\nFROM %T\nORDER BY CODIGO", "totals:SALDO",
         "SELECT COUNT(*) AS Registros,SUM(SALDO) AS SALDO  FROM %T", "5|123.97"},
        {"sub-select column", "SELECT CODIGO, (SELECT MAX(SALDO) FROM %T) M FROM %T ORDER BY CODIGO", "count:*",
         "SELECT COUNT(*) AS RecNo FROM %T ", "5"},
        {"distinct result", "SELECT DISTINCT CIUDAD FROM %T", "count:*",
         "SELECT COUNT(*) AS RecNo FROM (SELECT DISTINCT CIUDAD FROM %T) Q", "3"},
        {"group by result", "SELECT CIUDAD, COUNT(*) N FROM %T GROUP BY CIUDAD", "totals:",
         "SELECT COUNT(*) AS Registros FROM (SELECT CIUDAD, COUNT(*) N FROM %T GROUP BY CIUDAD) Q", "3"},
        {"order by with limit", "SELECT * FROM %T ORDER BY CODIGO LIMIT 3", "group:CIUDAD",
         "SELECT CIUDAD, COUNT(*) AS RecNo FROM (SELECT * FROM %T ORDER BY CODIGO LIMIT 3) Q GROUP BY CIUDAD ORDER BY CIUDAD",
         "Cuenca|1;Quito|2"},
        {"sort keeps limit", "SELECT CODIGO FROM %T WHERE SALDO IS NOT NULL ORDER BY CODIGO LIMIT 3", "sort:SALDO|DESC",
         "SELECT CODIGO FROM %T WHERE SALDO IS NOT NULL ORDER BY SALDO DESC LIMIT 3", "A1;A2;A5"},
        {"sorting twice", "SELECT CODIGO FROM %T WHERE SALDO > 0 ORDER BY CODIGO", "sort:CIUDAD|DESC;SALDO|",
         "SELECT CODIGO FROM %T WHERE SALDO > 0 ORDER BY SALDO ", "A4;A5;A2;A1"},
        {"alias t1", "SELECT t1.CODIGO, t1.SALDO FROM %T t1 WHERE t1.SALDO > 1", "sort:SALDO|DESC",
         "SELECT t1.CODIGO, t1.SALDO FROM %T t1 WHERE t1.SALDO > 1 ORDER BY t1.SALDO DESC", "A1|100.51;A2|20;A5|3.33"},
        {"sum over the grid's statement", "SELECT * FROM %T ORDER BY CODIGO", "sum:SALDO",
         "SELECT COUNT(*) AS Registros, SUM(SALDO) AS Suma FROM (SELECT * FROM %T ORDER BY CODIGO) Q", "5|123.97"},
    };
    // Each case is added once per database, named with the database key, and its %T, %N and %n are
    // filled for that database.
    for (const ClientsDb* d : {&kFolder, &kServer})
        for (const Case& c : run)
            QTest::addRow("%s: %s", d->key, c.name)
                << QString::fromLatin1(d->key) << onDatabase(QString::fromUtf8(c.sql), *d) << onDatabase(QString::fromUtf8(c.op), *d)
                << onDatabase(QString::fromUtf8(c.expected), *d) << QString::fromUtf8(c.answer);

    // Built only, on a table T.
    const QString base = QStringLiteral("SELECT * FROM T WHERE A = 1 ORDER BY B");
    // These rows have an empty database, and statements() treats that as the folder's SQL rules.
    QTest::newRow("totals no floating") << QString() << QStringLiteral("SELECT * FROM T") << "totals:"
                                        << QStringLiteral("SELECT COUNT(*) AS Registros  FROM T") << QString();
    // statements() strips the brackets from "[M N]" before building, and the folder rules must add
    // them back: SUM([M N]) AS [M N].
    QTest::newRow("totals floating, order cut") << QString() << base << "totals:S,[M N]"
                                                << QStringLiteral("SELECT COUNT(*) AS Registros,SUM(S) AS S,SUM([M N]) AS [M N]  FROM T WHERE A = 1") << QString();
    QTest::newRow("count keeps blank before ORDER") << QString() << base << "count:*" << QStringLiteral("SELECT COUNT(*) AS RecNo FROM T WHERE A = 1 ") << QString();
    QTest::newRow("distinct") << QString() << QStringLiteral("SELECT * FROM T") << "count:C"
                              << QStringLiteral("SELECT COUNT(DISTINCT C) AS RecNo FROM T") << QString();
    QTest::newRow("grouped count") << QString() << base << "group:C"
                                   << QStringLiteral("SELECT C, COUNT(*) AS RecNo FROM T WHERE A = 1  GROUP BY C ORDER BY C") << QString();
    QTest::newRow("grouped sums") << QString() << base << "groupsum:C|S"
                                  << QStringLiteral("SELECT C, COUNT(*) AS Registros,SUM(S) AS S  FROM T WHERE A = 1 GROUP BY C") << QString();
    QTest::newRow("multi-line") << QString() << QStringLiteral("SELECT *\r\nFROM T\n\tWHERE A = 1\nORDER\n BY B") << "count:*"
                                << QStringLiteral("SELECT COUNT(*) AS RecNo FROM T\n\tWHERE A = 1 ") << QString();
    QTest::newRow("multi-line totals") << QString() << QStringLiteral("SELECT *\nFROM T\nORDER BY B") << "totals:S"
                                       << QStringLiteral("SELECT COUNT(*) AS Registros,SUM(S) AS S  FROM T") << QString();
    QTest::newRow("sub-select column") << QString() << QStringLiteral("SELECT A, (SELECT MAX(X) FROM U ORDER BY X) M FROM T ORDER BY A")
                                       << "count:*" << QStringLiteral("SELECT COUNT(*) AS RecNo FROM T ") << QString();
    QTest::newRow("words in literal and comment") << QString() << QStringLiteral("SELECT 'a FROM b ORDER BY c' AS X /* FROM z */ FROM T")
                                                  << "count:*" << QStringLiteral("SELECT COUNT(*) AS RecNo FROM T") << QString();
    // The FROM keyword is found even with no blank before the parenthesis, and the built statement
    // has "FROM (T)".
    QTest::newRow("blank-only search misses nothing") << QString() << QStringLiteral("SELECT * FROM(T)") << "count:*"
                                                      << QStringLiteral("SELECT COUNT(*) AS RecNo FROM (T)") << QString();
    QTest::newRow("distinct result derived") << QString() << QStringLiteral("SELECT DISTINCT C FROM T") << "count:*"
                                             << QStringLiteral("SELECT COUNT(*) AS RecNo FROM (SELECT DISTINCT C FROM T) Q") << QString();
    QTest::newRow("group by result derived") << QString() << QStringLiteral("SELECT C, COUNT(*) N FROM T GROUP BY C") << "totals:"
                                             << QStringLiteral("SELECT COUNT(*) AS Registros FROM (SELECT C, COUNT(*) N FROM T GROUP BY C) Q") << QString();
    QTest::newRow("limit derived") << QString() << QStringLiteral("SELECT * FROM T ORDER BY A LIMIT 3") << "group:C"
                                   << QStringLiteral("SELECT C, COUNT(*) AS RecNo FROM (SELECT * FROM T ORDER BY A LIMIT 3) Q GROUP BY C ORDER BY C") << QString();
    // An ascending sort leaves an empty direction, so the statement ends in a blank.
    QTest::newRow("sort ascending ends in blank") << QString() << QStringLiteral("SELECT * FROM T") << "sort:A|"
                                                  << QStringLiteral("SELECT * FROM T ORDER BY A ") << QString();
    QTest::newRow("sort replaces order") << QString() << base << "sort:C|DESC" << QStringLiteral("SELECT * FROM T WHERE A = 1 ORDER BY C DESC") << QString();
    QTest::newRow("sort keeps limit") << QString() << QStringLiteral("SELECT * FROM T ORDER BY A LIMIT 3") << "sort:C|DESC"
                                      << QStringLiteral("SELECT * FROM T ORDER BY C DESC LIMIT 3") << QString();
    // ORDER BY is inserted before LIMIT, and the empty direction leaves two blanks there.
    QTest::newRow("sort before limit") << QString() << QStringLiteral("SELECT * FROM T LIMIT 3") << "sort:C|"
                                       << QStringLiteral("SELECT * FROM T ORDER BY C  LIMIT 3") << QString();
    // Without FROM nothing can be counted, so the built statement is empty.
    QTest::newRow("no FROM") << QString() << QStringLiteral("SELECT 1") << "count:*" << QString() << QString();
}

void TestQueryOperations::statements()
{
    QFETCH(QString, database);
    QFETCH(QString, sql);
    QFETCH(QString, op);
    QFETCH(QString, expected);
    QFETCH(QString, answer);
    // Anything other than "pg", including the empty database of built-only rows, uses the folder's
    // SQL rules.
    const bool folder = database != QLatin1String("pg");
    const QString kind = op.section(QLatin1Char(':'), 0, 0);
    // Everything after the first colon is the argument, so a sort argument holding further colons
    // would stay whole.
    const QString arg = op.section(QLatin1Char(':'), 1);
    QString built;
    if (kind == QLatin1String("totals")) {
        QStringList fields = arg.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // The builder gets plain names; adding brackets again is its job.
        for (QString& f : fields) f.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        built = TotalsStatement(sql, fields, folder);
    } else if (kind == QLatin1String("count")) {
        built = CountStatement(sql, arg, QString(), folder);
    } else if (kind == QLatin1String("group")) {
        built = CountStatement(sql, QStringLiteral("*"), arg, folder);
    } else if (kind == QLatin1String("groupsum")) {
        built = GroupSumStatement(sql, arg.section(QLatin1Char('|'), 0, 0), {arg.section(QLatin1Char('|'), 1)}, folder);
    } else if (kind == QLatin1String("sort")) {
        // One or more sorts in a row, each on the field as the window qualifies it.
        built = sql;
        // Each step sorts the statement the previous step built; QualifiedFieldName prefixes the
        // alias, as in "t1.SALDO".
        for (const QString& step : arg.split(QLatin1Char(';')))
            built = SortStatement(built, QualifiedFieldName(SqlName(step.section(QLatin1Char('|'), 0, 0), folder), built),
                                  step.section(QLatin1Char('|'), 1));
    } else if (kind == QLatin1String("sum")) {
        built = SumStatement(sql, arg, folder);
    }
    QCOMPARE(built, expected);
    // Built-only rows stop here, having checked only the text.
    if (database.isEmpty()) return;
    try {
        TQuery q;
        q.setDatabaseName(folder ? m_db : QStringLiteral("PG"));
        q.SQL() = {built};
        q.Open();
        QCOMPARE(rowsText(q, kind == QLatin1String("groupsum")), answer);
    } catch (const EDBEngineError& e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestQueryOperations::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("decimals");
    // MaskDecimals counts the mask characters after the point: "#0.#####" gives 5.
    QTest::newRow("default") << "#0.#####" << 5;
    QTest::newRow("money") << "#,##0.00" << 2;
    // No point, or a point with nothing after it, gives -1, which the rounding test shows is
    // turned down with a message.
    QTest::newRow("no point") << "#0" << -1;
    QTest::newRow("point only") << "#0." << -1;
    // Counting stops at the quote, so only the single 0 after the point counts.
    QTest::newRow("quote in mask") << "#0.0'; DROP" << 1;
}

void TestQueryOperations::masks()
{
    QFETCH(QString, mask);
    QFETCH(int, decimals);
    QCOMPARE(MaskDecimals(mask), decimals);
}

void TestQueryOperations::tableAlone_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("alone");
    // A single read of CLIENTES is accepted with or without ".DB", in any case, quoted or with an
    // alias.
    QTest::newRow("plain") << "SELECT * FROM CLIENTES.DB WHERE X = 1" << true;
    QTest::newRow("alias") << "SELECT c.SALDO FROM clientes c ORDER BY 1" << true;
    QTest::newRow("quoted") << "SELECT * FROM \"CLIENTES.DB\"" << true;
    // A join, a table list, another table, a sub-select or a union each read more than the table
    // alone.
    QTest::newRow("join") << "SELECT * FROM CLIENTES c JOIN OTRA o ON o.CODIGO = c.CODIGO" << false;
    QTest::newRow("comma") << "SELECT * FROM CLIENTES, OTRA" << false;
    QTest::newRow("other") << "SELECT * FROM OTRA" << false;
    QTest::newRow("sub-select") << "SELECT * FROM (SELECT * FROM CLIENTES) Q" << false;
    QTest::newRow("union") << "SELECT CODIGO FROM CLIENTES UNION SELECT CODIGO FROM OTRA" << false;
}

void TestQueryOperations::tableAlone()
{
    QFETCH(QString, sql);
    QFETCH(bool, alone);
    QCOMPARE(ReadsTableAlone(sql, QStringLiteral("CLIENTES.DB")), alone);
}

std::unique_ptr<TfrmTableAdm> TestQueryOperations::window(const QString& sql, const ClientsDb& d)
{
    auto w = std::make_unique<TfrmTableAdm>(nullptr, nullptr);
    // ShowTotals gives the window the totals panel that btnSumInfoClick fills.
    w->ShowQueryWindow(QStringLiteral("Consulta"), d.table, databaseName(d), QString(), nullptr, onDatabase(sql, d),
                       TfrmTableAdm::kDefaultFlags | TfrmTableAdm::ShowTotals);
    return w;
}

void TestQueryOperations::selectColumn(TfrmTableAdm& w, const QString& field)
{
    const TField* f = w.QryData->FindField(field);
    QVERIFY2(f, qPrintable(field));
    // Keeps the current record, or row 0 when currentRow is negative, and moves to the named
    // field's column.
    w.dbgrdResult->setCurrentIndex(w.dbgrdResult->model()->index(int(qMax<qint64>(0, w.QryData->currentRow())), f->Index()));
    // Preparing the popup makes the window take the current column as the selected field, which
    // the check below reads back.
    w.pmnuDataProcsPopup();
    QCOMPARE(w.SelectedField(), f->FieldName());
}

void TestQueryOperations::databases_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("folder") << false;
    QTest::newRow("pg") << true;
}

void TestQueryOperations::totalsAndCounts()
{
    QFETCH(bool, server);
    const ClientsDb& d = server ? kServer : kFolder;
    // Dialogs go to this scripted service: answers are queued before each call, and lastRequest
    // and problems() are read afterwards.
    ScriptedDialogService seam;
    auto w = window(QStringLiteral("SELECT CODIGO, %N, CIUDAD, SALDO\nFROM %T\nORDER BY CODIGO"), d);
    QVERIFY(w->QryData->Active());
    w->btnSumInfoClick();
    QVERIFY2(w->QryTotals->Active(), qPrintable(seam.lastRequest().text));
    QVERIFY(w->panTotalsData->isVisibleTo(w.get()));
    QCOMPARE(w->QryTotals->FieldByName(QStringLiteral("Registros"))->AsInteger(), 5);
    // The total must equal the sum of the four non-null balances; A3's null adds nothing.
    QCOMPARE(w->QryTotals->FieldByName(QStringLiteral("SALDO"))->AsFloat(), 100.51 + 20.0 + 0.13 + 3.33);

    selectColumn(*w, QStringLiteral("CIUDAD"));
    // Each message is answered with Ok before the action that shows it.
    seam.answerButton(QMessageBox::Ok);
    w->procs->mnuRecordCount->trigger();
    QCOMPARE(seam.lastRequest().text, QStringLiteral("[5] Registros"));
    seam.answerButton(QMessageBox::Ok);
    w->procs->mnuDistinctRecordCount->trigger();
    // Counting distinct values of CIUDAD gives the 3 cities Quito, Cuenca and Loja.
    QCOMPARE(seam.lastRequest().text, QStringLiteral("[3] Registros"));

    selectColumn(*w, d.nameField);
    seam.answerButton(QMessageBox::Ok);
    w->procs->mnuDistinctRecordCount->trigger();
    // Names have one repeat (Ortiz twice), so 4 distinct values.
    QCOMPARE(seam.lastRequest().text, QStringLiteral("[4] Registros"));

    // Grouped count replaces the grid; the caption says how.
    selectColumn(*w, QStringLiteral("CIUDAD"));
    const QString caption = w->GridCaption();
    w->procs->mnuGroupRecordCount->trigger();
    // The grid now holds one row per city ordered by city, so Cuenca comes first.
    QCOMPARE(w->QryData->RecordCount(), 3);
    QCOMPARE(w->QryData->Fields(0)->AsString(), QStringLiteral("Cuenca"));
    QCOMPARE(w->GridCaption(), QStringLiteral("%1, agrupado por %2").arg(caption, w->SelectedField()));   // as the server names it
    // The sum then runs over what the grid shows (three groups), not CurrentSQL.
    selectColumn(*w, QStringLiteral("RecNo"));
    seam.answerButton(QMessageBox::Ok);
    w->procs->mnuFieldSum->trigger();
    // Summing RecNo over the three groups adds their counts: Cuenca 1 + Loja 1 + Quito 3 = 5.
    QCOMPARE(seam.lastRequest().text, QStringLiteral("[%1]     3 Valores Sumados = 5").arg(w->SelectedField()));

    // Grouped sums over CurrentSQL: the BCD money per city.
    w->ExecuteSelect(onDatabase(QStringLiteral("SELECT * FROM %T"), d), QString());
    selectColumn(*w, QStringLiteral("CIUDAD"));
    w->procs->mnuGroupRecordSumCols->trigger();
    QVERIFY(w->QryData->Locate(QStringLiteral("CIUDAD"), QStringLiteral("Quito")));
    QCOMPARE(w->QryData->FieldByName(QStringLiteral("Registros"))->AsInteger(), 3);
    // Quito counts 3 records, A3 included, but its SALDO sum is only 100.51 + 3.33 because A3's
    // null is skipped.
    QCOMPARE(w->QryData->FieldByName(QStringLiteral("SALDO"))->AsFloat(), 100.51 + 3.33);
    QVERIFY(seam.problems().isEmpty());
}

void TestQueryOperations::sortTwiceKeepsLimit()
{
    ScriptedDialogService seam;
    auto w = window(QStringLiteral("SELECT * FROM CLIENTES.DB c ORDER BY CODIGO LIMIT 4"));
    selectColumn(*w, QStringLiteral("SALDO"));
    w->SortByField(QStringLiteral("DESC"));
    // The DESC sort replaces ORDER BY CODIGO and keeps the alias-free name and LIMIT 4.
    QCOMPARE(w->CurrentSQL(), QStringLiteral("SELECT * FROM CLIENTES.DB c ORDER BY SALDO DESC LIMIT 4"));
    selectColumn(*w, QStringLiteral("CIUDAD"));
    w->SortByField(QString());
    // The ascending sort writes an empty direction, leaving two blanks before LIMIT.
    QCOMPARE(w->CurrentSQL(), QStringLiteral("SELECT * FROM CLIENTES.DB c ORDER BY CIUDAD  LIMIT 4"));
    QCOMPARE(w->QryData->RecordCount(), 4);
    // Field 2 is CIUDAD. The first of the four records ordered by city is A2 in Cuenca.
    QCOMPARE(w->QryData->Fields(2)->AsString(), QStringLiteral("Cuenca"));
    // The caption's tooltip shows the statement that is in force.
    QCOMPARE(w->lblGridCaption->toolTip(), w->CurrentSQL());
    // A text literal stays a text after sorting (the runners' quote rule).
    w->ExecuteSelect(QStringLiteral("SELECT * FROM CLIENTES.DB WHERE [NOMBRE CLIENTE] = \"Pérez\""), QString());
    QCOMPARE(w->QryData->RecordCount(), 1);
    selectColumn(*w, QStringLiteral("CODIGO"));
    w->SortByField(QString());
    QVERIFY(w->QryData->Active());
    QCOMPARE(w->QryData->RecordCount(), 1);
    QVERIFY(seam.problems().isEmpty());
}

void TestQueryOperations::sumAndAverage()
{
    QFETCH(bool, server);
    const ClientsDb& d = server ? kServer : kFolder;
    ScriptedDialogService seam;
    auto w = window(QStringLiteral("SELECT * FROM %T"), d);
    selectColumn(*w, QStringLiteral("SALDO"));
    // The field name is read back because on PostgreSQL it comes in lower case.
    const QString saldo = w->SelectedField();   // PostgreSQL names it in lower case
    seam.answerButton(QMessageBox::Ok);
    w->mnuFieldSumClick();
    QCOMPARE(seam.lastRequest().text, QStringLiteral("[%1]     5 Valores Sumados = 123,97").arg(saldo));
    seam.answerButton(QMessageBox::Ok);
    // The average divides by all 5 records: 123.97 / 5 = 24.794, shown as 24,79.
    w->mnuFieldAverageClick();   // nulls count: 123.97 / 5
    QCOMPARE(seam.lastRequest().text, QStringLiteral("[%1]     5 Valores Promediados = 24,79").arg(saldo));
    // A statement with no records gives 0 values and 0,00, and no error.
    w->ExecuteSelect(onDatabase(QStringLiteral("SELECT * FROM %T WHERE CIUDAD = 'Nadie'"), d), QString());
    selectColumn(*w, QStringLiteral("SALDO"));
    seam.answerButton(QMessageBox::Ok);
    w->mnuFieldAverageClick();
    QCOMPARE(seam.lastRequest().text, QStringLiteral("[%1]     0 Valores Promediados = 0,00").arg(saldo));
    QVERIFY(seam.problems().isEmpty());
}

void TestQueryOperations::searches()
{
    ScriptedDialogService seam;
    auto w = window(QStringLiteral("SELECT * FROM CLIENTES.DB ORDER BY [NOMBRE CLIENTE]"));
    selectColumn(*w, QStringLiteral("NOMBRE CLIENTE"));
    // The search ignores case: "núñez" finds Núñez, record A2.
    seam.answerInput(QStringLiteral("núñez"));
    w->mnuQuickSearchClick();
    QCOMPARE(seam.lastRequest().title, QStringLiteral("Busqueda rápida [NOMBRE CLIENTE]"));
    QCOMPARE(w->QryData->FieldByName(QStringLiteral("CODIGO"))->AsString(), QStringLiteral("A2"));
    // Only whole values match, so "Núñ" is not found and the cursor stays on A2.
    seam.answerInput(QStringLiteral("Núñ"));   // whole value only
    seam.answerButton(QMessageBox::Ok);
    w->mnuQuickSearchClick();
    QCOMPARE(seam.lastRequest().text, QStringLiteral("Valor no encontrado para [NOMBRE CLIENTE]"));
    QCOMPARE(w->QryData->FieldByName(QStringLiteral("CODIGO"))->AsString(), QStringLiteral("A2"));

    // Duplicate: García, Núñez, Ortiz, Ortiz, Pérez — from the first record it stops on the
    // second Ortiz; from there on, nothing more (the cursor stays).
    w->QryData->First();
    w->mnuFieldFindDuplicateClick();
    // RecNo counts from 1 and the grid row from 0; both point at the second Ortiz.
    QCOMPARE(w->QryData->RecNo(), 4);
    QCOMPARE(w->dbgrdResult->currentIndex().row(), 3);
    seam.answerButton(QMessageBox::Ok);
    w->mnuFieldFindDuplicateClick();
    QCOMPARE(seam.lastRequest().text, QStringLiteral("No se encontro valores duplicados para [NOMBRE CLIENTE]"));
    QCOMPARE(w->QryData->RecNo(), 4);
    // The first record has no previous value: a marker-like first value is no duplicate.
    w->ExecuteSelect(QStringLiteral("SELECT '*_@''' AS M FROM CLIENTES.DB WHERE CODIGO = 'A1'"), QString());
    selectColumn(*w, QStringLiteral("M"));
    seam.answerButton(QMessageBox::Ok);
    w->mnuFieldFindDuplicateClick();
    QCOMPARE(seam.lastRequest().text, QStringLiteral("No se encontro valores duplicados para [M]"));
    QVERIFY(seam.problems().isEmpty());
}

void TestQueryOperations::rounding()
{
    ScriptedDialogService seam;
    // The Paradox file whose hash shows whether rounding wrote anything.
    const QString file = m_db + QStringLiteral("/CLIENTES.DB");
    auto w = window(QStringLiteral("SELECT CODIGO, SALDO FROM CLIENTES.DB WHERE CIUDAD = 'Quito'"));
    selectColumn(*w, QStringLiteral("SALDO"));
    QVERIFY(w->procs->mnuRoundValues->isVisible());
    QCOMPARE(w->procs->mnuRoundValues->text(), QStringLiteral("Redondear valores de [SALDO]"));

    // Cancel and a mask without decimals change nothing.
    const QByteArray before = hashOf(file);
    seam.cancelInput();
    w->mnuRoundValuesClick();
    seam.answerInput(QStringLiteral("#0"));
    seam.answerButton(QMessageBox::Ok);
    w->mnuRoundValuesClick();
    QVERIFY(seam.lastRequest().text.contains(QStringLiteral("no indica posiciones decimales")));
    QCOMPARE(hashOf(file), before);

    // One decimal over the Quito records, text key: A1 100.51 -> 100.5, A5 3.33 -> 3.3; the
    // others keep theirs; the grid is read again.
    seam.answerInput(QStringLiteral("#0.0"));
    w->mnuRoundValuesClick();
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('\n')));
    TQuery q;
    q.setDatabaseName(m_db);
    q.SQL() = {QStringLiteral("SELECT CODIGO, SALDO FROM CLIENTES.DB ORDER BY CODIGO")};
    q.Open();
    QList<QVariant> saldos;
    for (; !q.Eof(); q.Next()) saldos << q.Fields(1)->AsVariant();
    q.Close();
    // Only Quito's records were rounded: A1 to 100.5 and A5 to 3.3, while A3 stays null. A2 and A4
    // are untouched.
    QCOMPARE(saldos, QList<QVariant>({100.5, 20.0, QVariant(), 0.13, 3.3}));
    QVERIFY(w->QryData->Locate(QStringLiteral("CODIGO"), QStringLiteral("A5")));
    // The grid was read again, so it already shows the rounded value.
    QCOMPARE(w->QryData->FieldByName(QStringLiteral("SALDO"))->AsFloat(), 3.3);

    // Another table's statement: a message, nothing written.
    w->ExecuteSelect(QStringLiteral("SELECT c.CODIGO, o.SALDO FROM CLIENTES.DB c, OTRA.DB o"), QString());
    selectColumn(*w, QStringLiteral("SALDO"));
    const QByteArray rounded = hashOf(file);
    seam.answerInput(QStringLiteral("#0.00"));
    seam.answerButton(QMessageBox::Ok);
    w->mnuRoundValuesClick();
    QVERIFY(seam.lastRequest().text.startsWith(QStringLiteral("Solo se redondean")));
    QCOMPARE(hashOf(file), rounded);

    // A column the table does not have: one message, nothing written.
    w->ExecuteSelect(QStringLiteral("SELECT CODIGO, SALDO * 2 AS DOBLE FROM CLIENTES.DB"), QString());
    selectColumn(*w, QStringLiteral("DOBLE"));
    // Checked only when the menu offers rounding for the computed column; then exactly one error
    // message appears and nothing is written.
    if (w->procs->mnuRoundValues->isVisible()) {
        const int before = seam.countOf(ScriptedDialogService::Kind::Message);
        seam.answerInput(QStringLiteral("#0.00"));
        seam.answerButton(QMessageBox::Ok);
        w->mnuRoundValuesClick();
        QCOMPARE(seam.countOf(ScriptedDialogService::Kind::Message), before + 1);
        QVERIFY(seam.lastRequest().text.startsWith(QStringLiteral("Error con la sentencia")));
        QCOMPARE(hashOf(file), rounded);
    }
    QVERIFY(seam.problems().isEmpty());
}

void TestQueryOperations::popupCaptions()
{
    ScriptedDialogService seam;
    auto w = window(QStringLiteral("SELECT * FROM CLIENTES.DB"));
    QStringList captions;
    // Separators are listed as "-" so the whole layout is compared in order.
    for (QAction* a : w->pmnuDataProcs->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(captions, QStringList({"Copiar valor de celda", "Ver registro como texto ...", "Reportes", "-",
                                    "Color en Registros", "-", "Ordenar Ascendente", "Ordenar Descendente",
                                    "Redondear valores de", "-", "Busqueda Rápida", "Buscar valor duplicado", "-",
                                    "Número de registros", "Número de registros con valor diferente en",
                                    "Contar registros agrupando por", "Sumar columnas agrupando por", "Sumatoria",
                                    "Promedio", "-", "Exportar datos a tabla ...", "Exportar datos a archivo texto ..."}));
    selectColumn(*w, QStringLiteral("CODIGO"));
    // The captions follow the last column selected, CIUDAD, not the first.
    selectColumn(*w, QStringLiteral("CIUDAD"));
    QCOMPARE(w->procs->mnuSortAsc->text(), QStringLiteral("Ordenar Ascendente [CIUDAD]"));
    // CIUDAD is text, so the sum, its separator and rounding are hidden.
    QVERIFY(!w->procs->mnuFieldSum->isVisible() && !w->procs->mnuSepMathOperations->isVisible());
    QVERIFY(!w->procs->mnuRoundValues->isVisible());
    QVERIFY(w->procs->mnuReports->isEnabled());
    selectColumn(*w, QStringLiteral("SALDO"));
    QCOMPARE(w->procs->mnuFieldAverage->text(), QStringLiteral("Promedio [SALDO]"));
    QVERIFY(w->procs->mnuFieldSum->isVisible());
    QVERIFY(w->dbgrdResult->EasyRead());
    // The colour entry switches the grid's EasyRead stripes off.
    w->procs->mnuColorRecs->trigger();
    QVERIFY(!w->dbgrdResult->EasyRead());
    // Only when QB_SHOTS names a folder are screenshots saved there; nothing is asserted.
    if (qEnvironmentVariableIsSet("QB_SHOTS")) {
        w->resize(700, 420);
        w->btnSumInfoClick();
        QTest::qWait(50);
        w->grab().save(qEnvironmentVariable("QB_SHOTS") + "/query-totals.png");
        w->pmnuDataProcs->popup(QPoint(10, 10));
        QTest::qWait(50);
        w->pmnuDataProcs->grab().save(qEnvironmentVariable("QB_SHOTS") + "/popup-data.png");
        w->pmnuDataProcs->hide();
        // The signal is emitted as a right click would, so the window prepares the totals popup
        // before it is grabbed.
        emit w->dbGrdTotals->customContextMenuRequested(QPoint(5, 5));   // as the right click prepares it
        QTest::qWait(50);
        w->pmnuTotalsProcs->grab().save(qEnvironmentVariable("QB_SHOTS") + "/popup-totals.png");
        w->pmnuTotalsProcs->hide();
    }
}

void TestQueryOperations::editFromResult()
{
    ScriptedDialogService seam;
    // Without the key field the record cannot be found.
    auto w = window(QStringLiteral("SELECT CIUDAD, SALDO FROM CLIENTES.DB"));
    seam.answerButton(QMessageBox::Ok);
    w->dbgrdResultDblClick();
    QCOMPARE(seam.lastRequest().text, QStringLiteral("No es posible localizar el registro para edición"));
    // With it: the edit window opens on that record; a value typed there is written and
    // the result read again.
    w->ExecuteSelect(QStringLiteral("SELECT CODIGO, CIUDAD FROM CLIENTES.DB ORDER BY CODIGO"), QString());
    QVERIFY(w->QryData->Locate(QStringLiteral("CODIGO"), QStringLiteral("A4")));
    // Queued so it runs from the event loop after dbgrdResultDblClick has opened the edit window.
    // It changes the city and closes the window.
    QTimer::singleShot(0, [] {
        TfrmTableEdit* e = TfrmTableEdit::instance();
        QCOMPARE(e->windowTitle(), QStringLiteral("Edición"));
        auto* city = qobject_cast<QLineEdit*>(e->control(QStringLiteral("CIUDAD")));
        QVERIFY(city);
        QCOMPARE(city->text(), QStringLiteral("Loja"));
        city->setText(QStringLiteral("Ambato"));
        // setText does not emit textEdited, so it is emitted by hand for the window to register
        // the change.
        emit city->textEdited(city->text());
        e->close();
    });
    w->dbgrdResultDblClick();
    QVERIFY(!TfrmTableEdit::instance()->isVisible());
    // The result was read again, so record A4 now shows the new city.
    QVERIFY(w->QryData->Locate(QStringLiteral("CODIGO"), QStringLiteral("A4")));
    QCOMPARE(w->QryData->FieldByName(QStringLiteral("CIUDAD"))->AsString(), QStringLiteral("Ambato"));
    QVERIFY(seam.problems().isEmpty());
}

// PostgreSQL rounds only exact numbers: the NUMERIC money of the Quito records to one
// decimal, the others untouched, the grid read again.
void TestQueryOperations::roundingOnServer()
{
    ScriptedDialogService seam;
    auto w = window(QStringLiteral("SELECT CODIGO, SALDO FROM %T WHERE CIUDAD = 'Quito'"), kServer);
    selectColumn(*w, QStringLiteral("SALDO"));
    seam.answerInput(QStringLiteral("#0.0"));
    w->mnuRoundValuesClick();
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('\n')));
    TQuery q;
    q.setDatabaseName(QStringLiteral("PG"));
    q.SQL() = {QStringLiteral("SELECT CODIGO, SALDO FROM CLIENTES ORDER BY CODIGO")};
    q.Open();
    // A3's null reads as an empty cell, and A2 reads as 20; only the Quito balances changed.
    QCOMPARE(rowsText(q, false), QStringLiteral("A1|100.5;A2|20;A3|;A4|0.13;A5|3.3"));
    // The field is taken by position because the server returns its name in lower case.
    QVERIFY(w->QryData->Locate(w->QryData->Fields(0)->FieldName(), QStringLiteral("A5")));
    QCOMPARE(w->QryData->Fields(1)->AsFloat(), 3.3);
}

QTEST_MAIN(TestQueryOperations)
#include "tst_query_operations.moc"
