// The statement runners and the record-to-text converters on small dBASE and Paradox
// tables in a temporary folder: quote rule, live upper-casing, failures with and without
// the message box, item lines, record text with memos, labels and binary fields.
#include "dataops/DataSetText.h"
#include "db/EDBEngineError.h"
#include "ui/ScriptedDialogService.h"
#include "dataops/SqlDialect.h"
#include "dataops/SqlRunners.h"
#include "db/TQuery.h"
#include "db/TTable.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qb;
using Kind = ScriptedDialogService::Kind;

namespace {

// Two lines joined by CRLF, so the record-text tests can show how memo line breaks are joined or
// indented.
const QString kMemo1 = QStringLiteral("línea 1\r\nlínea 2");

void makeTable(const QString& dir, const QString& name, const QVector<FieldDef>& defs,
               const QVector<RecordValues>& rows)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(name);
    t.CreateTable(defs);
    t.Open();
    // Values go in field order; a null QVariant leaves that field empty.
    for (const RecordValues& r : rows) t.Driver()->appendRecord(r);
    t.Close();
}

QStringList column(TDataSet& data, const QString& field)
{
    QStringList values;
    // Walks from the first record to the end and leaves the dataset at Eof.
    for (data.First(); !data.Eof(); data.Next()) values << data.FieldByName(field)->AsString();
    return values;
}

// The engine's own message for a statement, to compare with the runners' text.
QString engineMessage(const QString& dir, const QString& statement, bool open)
{
    TQuery q;
    q.setDatabaseName(dir);
    q.SQL().append(statement);
    try {
        // Open for statements that return rows and ExecSQL for the rest, so the message matches
        // the runner's own call.
        open ? q.Open() : q.ExecSQL();
    } catch (const EDBEngineError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestDataopsRunners : public QObject {
    Q_OBJECT
private slots:
    // The Spanish locale gives the comma decimals and day-first dates in the expected texts, for
    // example "1234,50" and "31/12/09".
    void initTestCase() { QLocale::setDefault(QLocale("es_ES")); }
    void init()
    {
        // init runs before each test function, so each one gets a new folder and fresh CLIENTES
        // rows.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        makeTable(m_dir->path(), QStringLiteral("CLIENTES.DBF"),
                  {{QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}},
                   {QStringLiteral("NOMBRE"), ftString, 30, 0, false, {}},
                   {QStringLiteral("CIUDAD"), ftString, 20, 0, false, {}},
                   {QStringLiteral("SALDO"), ftBCD, 14, 2, false, {}},
                   {QStringLiteral("FECHA"), ftDate, 0, 0, false, {}},
                   {QStringLiteral("OBS"), ftMemo, 0, 0, false, {}}},
                  {{1, QStringLiteral("Pérez"), QStringLiteral("Quito"), 1234.5, QDate(2009, 12, 31), kMemo1},
                   {2, QStringLiteral("Núñez"), QStringLiteral("Cuenca"), 20.0, QDate(2010, 1, 15), QVariant()},
                   {3, QStringLiteral("García"), QStringLiteral("Quito"), 0.25, QVariant(), QStringLiteral("una sola línea")}});
    }
    // Deleting the folder removes every table a test created.
    void cleanup() { m_dir.reset(); }

    void openSQLQuoteRuleAndLiveUpperCasing()
    {
        ScriptedDialogService seam;
        TQuery q;
        q.setDatabaseName(m_dir->path());
        // The runner turns double-quoted literals into single-quoted ones before running. q.SQL()
        // keeps the converted text.
        QVERIFY(OpenSQL(q, QStringLiteral("SELECT NOMBRE FROM CLIENTES.DBF WHERE CIUDAD = \"Quito\" ORDER BY CODIGO")));
        QCOMPARE(q.SQL(), QStringList{"SELECT NOMBRE FROM CLIENTES.DBF WHERE CIUDAD = 'Quito' ORDER BY CODIGO"});
        QCOMPARE(column(q, "NOMBRE"), (QStringList{"Pérez", "García"}));

        // A second statement on the same, open query; live: upper-cased outside literals.
        TQuery live;
        live.setDatabaseName(m_dir->path());
        live.setRequestLive(true);
        QVERIFY(OpenSQL(live, QStringLiteral("select nombre from \"clientes.dbf\" where ciudad = \"Quito\"")));
        // On a live query everything outside literals is upper-cased. The quoted table name
        // becomes a lower-case literal and stays as written.
        QCOMPARE(live.SQL(), QStringList{"SELECT NOMBRE FROM 'clientes.dbf' WHERE CIUDAD = 'Quito'"});
        QCOMPARE(column(live, "NOMBRE"), (QStringList{"Pérez", "García"}));
        QVERIFY(live.CanModify());

        // OpenSQL runs a new statement on a query that is already open.
        QVERIFY(OpenSQL(q, QStringLiteral("SELECT CODIGO FROM CLIENTES.DBF WHERE NOMBRE = \"Núñez\"")));
        QCOMPARE(column(q, "CODIGO"), QStringList{"2"});
        QCOMPARE(seam.requests().size(), 0);
    }

    void failuresSetLastSQLErrorAndTheBoxOnlyWhenAsked()
    {
        ScriptedDialogService seam;
        seam.answerButton(QMessageBox::Ok);
        TQuery q;
        q.setDatabaseName(m_dir->path());

        // The same statement as the runner will run it, once its double quotes have become single.
        const QString asRun = QStringLiteral("SELECT NOPE FROM CLIENTES.DBF WHERE NOMBRE LIKE '%1%'");
        const QString openMessage = engineMessage(m_dir->path(), asRun, true);
        QVERIFY(!openMessage.isEmpty());
        QVERIFY(!OpenSQL(q, QStringLiteral("SELECT NOPE FROM CLIENTES.DBF WHERE NOMBRE LIKE \"%1%\"")));
        // LastSQLError is "Error con la sentencia [" plus the statement as run, "]", CRLF and the
        // engine's message.
        const QString expected = QStringLiteral("Error con la sentencia [") + asRun + QStringLiteral("]\r\n") + openMessage;
        QCOMPARE(LastSQLError(), expected);
        QVERIFY(!q.Active());
        QCOMPARE(seam.requests().size(), 1);
        const ScriptedDialogService::Request box = seam.lastRequest();
        QCOMPARE(box.kind, Kind::Message);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, expected);

        const QString update = QStringLiteral("UPDATE CLIENTES.DBF SET NOPE = 1");
        // Passing false suppresses the box; the request count stays at 1 while the last error
        // still changes.
        QVERIFY(!ExecSQL(q, update, false));
        QCOMPARE(LastSQLError(), QStringLiteral("Error con la sentencia [") + update + QStringLiteral("]\r\n") +
                                     engineMessage(m_dir->path(), update, false));
        QCOMPARE(seam.requests().size(), 1);

        // Successes leave the last error as it was.
        const QString last = LastSQLError();
        QVERIFY(OpenSQL(q, QStringLiteral("SELECT * FROM CLIENTES.DBF"), false));
        QVERIFY(ExecSQL(q, QStringLiteral("UPDATE CLIENTES.DBF SET CIUDAD = \"Loja\" WHERE CODIGO = 3"), false));
        QCOMPARE(LastSQLError(), last);

        // A failing open with the box off.
        QVERIFY(!OpenSQL(q, QStringLiteral("SELECT * FROM NOEXISTE.DBF"), false));
        QVERIFY(LastSQLError().startsWith(QStringLiteral("Error con la sentencia [SELECT * FROM NOEXISTE.DBF]\r\n")));
        QCOMPARE(seam.requests().size(), 1);
        QVERIFY(seam.problems().isEmpty());
    }

    void execSQLWritesOnAnOpenQueryAndQuotedValuesStayLiterals()
    {
        ScriptedDialogService seam;
        TQuery q;
        q.setDatabaseName(m_dir->path());
        QVERIFY(OpenSQL(q, QStringLiteral("SELECT * FROM CLIENTES.DBF")));
        QVERIFY(ExecSQL(q, QStringLiteral("UPDATE CLIENTES.DBF SET CIUDAD = \"Loja\" WHERE CODIGO = 2")));
        QCOMPARE(q.RowsAffected(), 1);
        // A successful ExecSQL leaves the query inactive even though it was open before.
        QVERIFY(!q.Active());

        // Holds an apostrophe, double quotes and a comma, to show that a value quoted by
        // SQLQuotedText stays one literal.
        const QString hostile = QStringLiteral("O'Brien \"Jr\"', 'x");
        QVERIFY(ExecSQL(q, QStringLiteral("INSERT INTO CLIENTES.DBF (CODIGO, NOMBRE) VALUES (9, %1)")
                               .arg(SQLQuotedText(hostile))));
        QVERIFY(OpenSQL(q, QStringLiteral("SELECT CIUDAD FROM CLIENTES.DBF WHERE CODIGO = 2")));
        QCOMPARE(column(q, "CIUDAD"), QStringList{"Loja"});
        QVERIFY(OpenSQL(q, QStringLiteral("SELECT NOMBRE FROM CLIENTES.DBF WHERE CODIGO = 9")));
        // The row read back holds the whole text as one NOMBRE value, with its double quotes come
        // out as single quotes.
        QCOMPARE(column(q, "NOMBRE"), QStringList{"O'Brien 'Jr'', 'x"});
        QCOMPARE(seam.requests().size(), 0);
    }

    // Kept double quotes reach the engine as written: here a quoted name is the column,
    // where the program's rule makes it a text.
    void execSQLCanKeepDoubleQuotes()
    {
        ScriptedDialogService seam;
        seam.answerButton(QMessageBox::Ok);
        TQuery q;
        q.setDatabaseName(m_dir->path());
        // Under the default rule, "NOMBRE" becomes the literal 'NOMBRE'.
        QVERIFY(ExecSQL(q, QStringLiteral("UPDATE CLIENTES.DBF SET CIUDAD = \"NOMBRE\" WHERE CODIGO = 1")));
        // Kept double quotes make NOMBRE a column name, so record 2 gets its own name, Núñez.
        QVERIFY(ExecSQL(q, QStringLiteral("UPDATE CLIENTES.DBF SET CIUDAD = \"NOMBRE\" WHERE CODIGO = 2"), true,
                        QuoteRule::KeepDoubleQuotes));
        QVERIFY(OpenSQL(q, QStringLiteral("SELECT CIUDAD FROM CLIENTES.DBF WHERE CODIGO < 3 ORDER BY CODIGO")));
        QCOMPARE(column(q, "CIUDAD"), QStringList({"NOMBRE", QStringLiteral("Núñez")}));

        // Failures keep the runner's handling: the statement as run, no exception, box on request.
        const QString drop = QStringLiteral("DROP TABLE \"NOEXISTE\"");
        // Failures under KeepDoubleQuotes are reported like any other: a false result, the
        // statement as run, and the box shown because it was asked for.
        QVERIFY(!ExecSQL(q, drop, true, QuoteRule::KeepDoubleQuotes));
        QVERIFY(LastSQLError().startsWith(QStringLiteral("Error con la sentencia [") + drop + QStringLiteral("]\r\n")));
        QCOMPARE(seam.requests().size(), 1);
        QCOMPARE(seam.lastRequest().text, LastSQLError());
    }

    void dataSetToStrings()
    {
        TTable t;
        t.setDatabaseName(m_dir->path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        t.Open();
        QStringList list{QStringLiteral("previo")};
        // The list is replaced, not appended to. With no field list every field is written, values
        // joined by " : ", the null date and memo empty.
        DataSetToStrings(t, list, QString(), QString(), false, 0, QString(), QStringLiteral(" : "));
        QCOMPARE(list, (QStringList{"1 : Pérez : Quito : 1234,50 : 31/12/09 : " + kMemo1,
                                    "2 : Núñez : Cuenca : 20,00 : 15/1/10 : ",
                                    "3 : García : Quito : 0,25 :  : una sola línea"}));

        QList<int> codes{7};
        // Field names are trimmed, values are cut to 3 characters and shown as NAME=value, and
        // each record's CODIGO goes into codes.
        DataSetToStrings(t, list, QStringLiteral(" NOMBRE , CIUDAD"), QStringLiteral("="), true, 3,
                         QStringLiteral("CODIGO"), QStringLiteral(","), &codes);
        QCOMPARE(list, (QStringList{"NOMBRE=Pér,CIUDAD=Qui", "NOMBRE=Núñ,CIUDAD=Cue", "NOMBRE=Gar,CIUDAD=Qui"}));
        // codes is replaced, so the 7 put in beforehand is gone.
        QCOMPARE(codes, (QList<int>{1, 2, 3}));
        QVERIFY(t.Eof());

        // An unknown name in the field list throws EDBEngineError.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, DataSetToStrings(t, list, QStringLiteral("NOMBRE,NOPE"), QString(),
                                                                  false, 0, QString(), QStringLiteral(",")));

        TQuery empty;
        empty.setDatabaseName(m_dir->path());
        QVERIFY(OpenSQL(empty, QStringLiteral("SELECT * FROM CLIENTES.DBF WHERE CODIGO = 0")));
        list = QStringList{QStringLiteral("previo")};
        DataSetToStrings(empty, list, QString(), QString(), false, 0, QString(), QStringLiteral(" : "));
        // An empty result empties the list.
        QVERIFY(list.isEmpty());
    }

    void recordToText_data()
    {
        QTest::addColumn<int>("recNo");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("withNames");
        QTest::addColumn<bool>("memoIndent");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QString>("labels");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("expected");
        const QString crlf = QStringLiteral("\r\n");
        // With indent and strip, each memo line is prefixed by five blanks and the line breaks are
        // dropped, leaving the blanks between the lines.
        QTest::newRow("text window: memo lines joined, blanks between")
            << 1 << crlf << true << true << true << "" << "NOMBRE,OBS"
            << "NOMBRE: Pérez\r\nOBS:      línea 1     línea 2     ";
        // Without strip, the memo starts on its own line and each line, including the last, is
        // indented by five blanks.
        QTest::newRow("memo indented, not stripped")
            << 1 << crlf << true << true << false << "" << "NOMBRE,OBS"
            << "NOMBRE: Pérez\r\nOBS: \r\n     línea 1\r\n     línea 2\r\n     ";
        QTest::newRow("memo plain") << 1 << crlf << true << false << false << "" << "NOMBRE,OBS"
                                    << "NOMBRE: Pérez\r\nOBS: línea 1\r\nlínea 2";
        // Record 2's memo is null and comes out as an empty value.
        QTest::newRow("null memo is empty") << 2 << " | " << true << true << false << "" << "NOMBRE,OBS"
                                            << "NOMBRE: Núñez | OBS: ";
        // Labels are used one per field in order; when they run out, field names follow. "Cliente"
        // stands for NOMBRE, then CIUDAD shows its name.
        QTest::newRow("labels run out, names follow") << 1 << " | " << true << false << false << "Cliente"
                                                      << " NOMBRE , CIUDAD" << "Cliente: Pérez | CIUDAD: Quito";
        // An empty field list means every field; the locale gives "20,00" and "15/1/10", and the
        // null memo leaves a trailing empty value.
        QTest::newRow("all fields, no names, locale texts") << 2 << ";" << false << false << false << "" << ""
                                                            << "2;Núñez;Cuenca;20,00;15/1/10;";
        // Stripping removes the separator, here a blank, from inside values: "una sola línea"
        // becomes "unasolalínea".
        QTest::newRow("separator stripped from values") << 3 << " " << false << false << true << "" << "NOMBRE,OBS"
                                                        << "García unasolalínea";
    }
    void recordToText()
    {
        QFETCH(int, recNo);
        QFETCH(QString, separator);
        QFETCH(bool, withNames);
        QFETCH(bool, memoIndent);
        QFETCH(bool, strip);
        QFETCH(QString, labels);
        QFETCH(QString, fields);
        QFETCH(QString, expected);
        TTable t;
        t.setDatabaseName(m_dir->path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        t.Open();
        // Record numbers are 1-based; the text is built from the current record only.
        t.setRecNo(recNo);
        QCOMPARE(RecordToText(t, separator, withNames, memoIndent, QStringLiteral(": "), strip, labels, fields), expected);
    }

    void recordToTextOfBinaryFields()
    {
        // A Paradox table, so the graphic and blob field types can be created and read back.
        makeTable(m_dir->path(), QStringLiteral("FOTOS.DB"),
                  {{QStringLiteral("NOMBRE"), ftString, 10, 0, false, {}},
                   {QStringLiteral("FOTO"), ftGraphic, 10, 0, false, {}},
                   {QStringLiteral("DATOS"), ftBlob, 10, 0, false, {}}},
                  {{QStringLiteral("uno"), QByteArray("\x89PNG;x"), QByteArray("a;b")},
                   {QStringLiteral("dos"), QVariant(), QVariant()}});
        TTable t;
        t.setDatabaseName(m_dir->path());
        t.setTableName(QStringLiteral("FOTOS.DB"));
        t.Open();
        QCOMPARE(t.FieldByName("FOTO")->DataType(), ftGraphic);
        QCOMPARE(t.FieldByName("DATOS")->DataType(), ftBlob);
        t.First();
        // The graphic field shows "< Binary >". The blob's bytes appear between CRLFs, and their
        // ";" is kept even though strip is on.
        QCOMPARE(RecordToText(t, ";", true, true, ": ", true, QString(), QString()),
                 QStringLiteral("NOMBRE: uno;FOTO: < Binary >;DATOS: \r\na;b\r\n"));
        t.Next();
        // Null binary fields give empty values.
        QCOMPARE(RecordToText(t, ";", true, true, ": ", true, QString(), QString()),
                 QStringLiteral("NOMBRE: dos;FOTO: ;DATOS: "));
    }

    void dataSetToText()
    {
        TTable t;
        t.setDatabaseName(m_dir->path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        t.Open();
        // Each record ends with the record separator, including the last. Indented memos lose
        // their line breaks, and a null memo gives an empty value.
        QCOMPARE(DataSetToText(t, "\r\n", ";", true, "NOMBRE,OBS", QString(), false),
                 QStringLiteral("Pérez;     línea 1     línea 2     \r\nNúñez;\r\nGarcía;     una sola línea     \r\n"));
        // "Nº" labels the first listed field, and CIUDAD keeps its name.
        QCOMPARE(DataSetToText(t, "\n--\n", " | ", false, "CODIGO,CIUDAD", "Nº", true),
                 QStringLiteral("Nº: 1 | CIUDAD: Quito\n--\nNº: 2 | CIUDAD: Cuenca\n--\nNº: 3 | CIUDAD: Quito\n--\n"));
        // Converting the whole dataset leaves it at Eof.
        QVERIFY(t.Eof());
    }

    void fieldLookups()
    {
        TTable t;
        t.setDatabaseName(m_dir->path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        t.Open();
        QCOMPARE(FieldNameList(t, QStringLiteral(",")), QStringLiteral("CODIGO,NOMBRE,CIUDAD,SALDO,FECHA,OBS"));
        QCOMPARE(FieldIndexByName(QStringLiteral("CIUDAD"), t), 2);
        // Name lookup is case-sensitive and gives -1 for no match.
        QCOMPARE(FieldIndexByName(QStringLiteral("ciudad"), t), -1);
        QCOMPARE(FieldIndexByName(QStringLiteral("NOPE"), t), -1);
        t.FieldByName(QStringLiteral("NOMBRE"))->setDisplayLabel(QStringLiteral("Nombre del cliente"));
        // Label lookup ignores case and surrounding blanks. "saldo" still finds SALDO, whose label
        // was left as it was.
        QCOMPARE(FieldNameByLabel(QStringLiteral("  nombre DEL cliente "), t), QStringLiteral("NOMBRE"));
        QCOMPARE(FieldNameByLabel(QStringLiteral("saldo"), t), QStringLiteral("SALDO"));
        // Once NOMBRE has its own label, its field name no longer matches, and an empty string
        // comes back.
        QCOMPARE(FieldNameByLabel(QStringLiteral("NOMBRE"), t), QString());
    }

private:
    // Held by pointer so init and cleanup can create and delete a folder for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestDataopsRunners)
#include "tst_dataops_runners.moc"
