// The catalogue reports' user functions evaluated through report expressions, on a folder
// with a small dBASE table and the counter table, in a pinned Spanish locale.
#include "db/TQuery.h"
#include "reports/ExprError.h"
#include "reports/Report.h"
#include "reports/ReportUserFunctions.h"
#include "reportui/DataOpsReportAccess.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::reports;

// Each slot builds its own Report and ReportUserFunctions, so cached counters and data arrays
// never cross slots, while the tables created in initTestCase are shared; counters depends on
// sqlFunctions leaving CLIENTES and FACTURA=41 untouched.
class TstReportUserFunctions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Given to the functions in sqlFunctions through setDataAccess before the SQL functions run.
    reportui::DataOpsReportAccess m_access;

    // A report whose unknown functions go to `functions`, arguments evaluated in its context.
    static void bind(Report& report, ReportUserFunctions& functions)
    {
        // Names the report does not know are passed to functions.call along with a callback that
        // evaluates argument text in the report, so an argument such as 'a' + CRLF can use report
        // variables; both objects are captured by reference and must outlive every evaluation.
        report.setUserFunction([&report, &functions](const QString& name, const QStringList& args, QVariant& result) {
            return functions.call(name, args, [&report](const QString& t) { return report.EvaluateExpression(t); }, result);
        });
    }
    static QString eval(Report& report, const QString& expression)
    {
        const QVariant v = report.EvaluateExpression(expression);
        // Booleans become "True" or "False" so that data rows can state them as text; every other
        // result uses QVariant::toString.
        return v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("True") : QStringLiteral("False")) : v.toString();
    }
    static QString failure(Report& report, const QString& expression)
    {
        // Returns the ExprError message, or a marker when nothing was thrown, so an expression
        // that unexpectedly succeeds fails any comparison against an error text.
        try {
            report.EvaluateExpression(expression);
        } catch (const ExprError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }
    void exec(const QString& sql)
    {
        TQuery q;
        q.setDatabaseName(m_dir.path());
        q.SQL() = {sql};
        q.ExecSQL();
    }

private slots:
    void initTestCase()
    {
        // The Spanish default locale makes ',' the decimal separator, which is why '2,5' reads as
        // a number and results print as 2,50 or 7,50 €.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        QVERIFY(m_dir.isValid());
        exec(QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER, NOMBRE VARCHAR(20))"));
        // The doubled quote stores O'Brien, which later checks how quotes in values are passed to
        // OPENSQL; the '|' in Ana|Luz is the record separator that DATASETTOTEXT strips.
        exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE) VALUES (1, 'O''Brien')"));
        exec(QStringLiteral("INSERT INTO CLIENTES (ID, NOMBRE) VALUES (2, 'Ana|Luz')"));
        exec(QStringLiteral("CREATE TABLE Consecutivos (Nombre VARCHAR(30), Valor INTEGER)"));
        exec(QStringLiteral("INSERT INTO Consecutivos (Nombre, Valor) VALUES ('FACTURA', 41)"));
    }

    // SETDECIMALS returns its input unchanged when the count is outside 0 to 15, is not an
    // integer, or the value is not a number; for example, 1234.5678 rounded to 1 decimal prints as
    // 1234,6.
    void textFunctions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::newRow("decimals") << "SETDECIMALS('2,5', 2)" << "2,50";
        QTest::newRow("decimals of a number") << "SETDECIMALS(1234.5678, 1)" << "1234,6";
        QTest::newRow("decimals 15") << "SETDECIMALS('0,5', 15)" << "0,500000000000000";
        QTest::newRow("decimals 16 unchanged") << "SETDECIMALS('2,5', 16)" << "2,5";
        QTest::newRow("decimals negative unchanged") << "SETDECIMALS('2,5', -1)" << "2,5";
        QTest::newRow("decimals as a format unchanged") << "SETDECIMALS('2,5', '2f%s')" << "2,5";
        QTest::newRow("decimals of no number") << "SETDECIMALS('abc', 2)" << "abc";
        QTest::newRow("words") << "NUMTOALPHA(2147)" << "Dos Mil Ciento Cuarenta y Siete";
        QTest::newRow("escapes") << "ENCODEASCII('A#66C#300', '#x')" << "ABC#300";
        QTest::newRow("keyed value") << "STRKEYSVALUEOF('a=1;b=2', 'B', ';')" << "2";
        QTest::newRow("keyed value missing") << "STRKEYSVALUEOF('a=1;b=2', 'c', ';')" << "";
        QTest::newRow("numeric chars") << "PARSETOFLOATSTR('$-1.234,5x')" << "-1.2345";
        QTest::newRow("is float") << "STRISFLOATVALUE('1,5')" << "True";
        QTest::newRow("is no float") << "STRISFLOATVALUE('1,5x')" << "False";
        QTest::newRow("zero fill") << "CEROFILL('42', 5)" << "00042";
        QTest::newRow("zero fill longer") << "CEROFILL('123456', 3)" << "123456";
        QTest::newRow("filter") << "FILTERCHARS('a1b2c3', '123')" << "123";
        QTest::newRow("gs1") << "BARCODEENCODEGS1('(01)0112')" << QString::fromLatin1("\xCD\xCA!!,V\xCE");
        // PROCLSTVALUES matches keys after trimming and ignoring case (' A ' adds into a: 1.10 +
        // 0.25 = 1.35), adds keys that are new, and prints sums with two decimals, so 0.1 + 0.2
        // comes out as 0.30.
        QTest::newRow("lists added") << "PROCLSTVALUES('a=1.10' + CRLF + 'b=2', ' A =0.25' + CRLF + 'c=5')"
                                     << "a=1.35\r\nb=2\r\nc=5\r\n";
        QTest::newRow("lists fixed point") << "PROCLSTVALUES('x=0.1', 'x=0.2')" << "x=0.30\r\n";
        QTest::newRow("lists currency") << "PROCLSTVALUES('x=€5.50', 'x=2')" << "x=7,50\u00A0€\r\n";
    }
    void textFunctions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        Report report;
        ReportUserFunctions functions;
        bind(report, functions);
        // CRLF is defined as a report variable so that list arguments can be built from several
        // lines.
        report.SetVariable(QStringLiteral("CRLF"), QStringLiteral("\r\n"));
        QCOMPARE(eval(report, expression), expected);
    }

    // After two zero elements and increments of element 1, 1, 0 and 1, the counts are 1 and 3 out
    // of 4, which is 25 % and 75 %; mode 0 lists the counts, mode 1 the formatted lines, and an
    // unknown mode gives an empty text.
    void dataArray()
    {
        Report report;
        ReportUserFunctions functions;
        bind(report, functions);
        eval(report, QStringLiteral("DATAARR_INIT(2)"));
        QCOMPARE(eval(report, QStringLiteral("DATAARR_DISPLAY(1, 'A,B')")),
                 QStringLiteral("    0 Pacientes.    0,0 % - A\r\n    0 Pacientes.    0,0 % - B\r\n"));
        for (const char* inc : {"DATAARR_INC(1)", "DATAARR_INC(1)", "DATAARR_INC(0)", "DATAARR_INC(1)"})
            eval(report, QString::fromLatin1(inc));
        QCOMPARE(eval(report, QStringLiteral("DATAARR_DISPLAY(0, '')")), QStringLiteral("1, 3"));
        QCOMPARE(eval(report, QStringLiteral("DATAARR_DISPLAY(1, 'A,B')")),
                 QStringLiteral("    1 Pacientes.   25,0 % - A\r\n    3 Pacientes.   75,0 % - B\r\n"));
        QCOMPARE(eval(report, QStringLiteral("DATAARR_DISPLAY(7, 'A,B')")), QString());
        eval(report, QStringLiteral("DATAARR_ADD('')"));
        eval(report, QStringLiteral("DATAARR_INC(2)"));   // an empty element counts as 0
        // The third line belongs to the added element: 1 out of a total of 5 is 20 %, and with
        // only one label given, its label is empty.
        QCOMPARE(eval(report, QStringLiteral("DATAARR_DISPLAY(1, 'A')")).split(QStringLiteral("\r\n")).value(2),
                 QStringLiteral("    1 Pacientes.   20,0 % - "));
        // With three elements, index 3 and index -1 are out of range; each error message names the
        // index, and the first also gives the element count.
        const QString outside = failure(report, QStringLiteral("DATAARR_INC(3)"));
        QVERIFY2(outside.contains(QLatin1String("3")) && outside.contains(QLatin1String("3 elementos")), qPrintable(outside));
        QVERIFY(failure(report, QStringLiteral("DATAARR_INC(-1)")).contains(QLatin1String("-1")));
    }

    void sqlFunctions()
    {
        Report report;
        ReportUserFunctions functions;
        bind(report, functions);
        // Without a process query, both functions throw; OPENSQL's message also names the
        // statement it could not run.
        QCOMPARE(failure(report, QStringLiteral("OPENSQL('SELECT 1')")),
                 QStringLiteral("Query for report process is not defined\r\nCan't execute [SELECT 1]"));
        QCOMPARE(failure(report, QStringLiteral("DATASETTOTEXT('', '', '')")), QStringLiteral("Query for report process is not defined"));

        TQuery process;
        process.setDatabaseName(m_dir.path());
        functions.setProcessQuery(&process);
        functions.setDataAccess(&m_access);
        // A value inside a literal keeps its quote, doubled; the statement finds the record.
        QCOMPARE(eval(report, QStringLiteral("OPENSQL('SELECT ID, NOMBRE FROM CLIENTES WHERE NOMBRE = \"%s\"', 'O''Brien', '')")),
                 QStringLiteral("True"));
        QCOMPARE(process.RecordCount(), 1);
        // An empty field list takes every field, and an empty record separator ends each record
        // with CRLF.
        QCOMPARE(eval(report, QStringLiteral("DATASETTOTEXT('', ';', '')")), QStringLiteral("1;O'Brien\r\n"));
        // Outside a literal only a plain token may stand.
        QCOMPARE(eval(report, QStringLiteral("OPENSQL('SELECT ID FROM CLIENTES WHERE ID > %s ORDER BY ID', '1', '')")),
                 QStringLiteral("True"));
        QCOMPARE(process.RecordCount(), 1);
        // Outside quotes the value must be a single plain token, so '1' is accepted (only ID 2
        // matches) while '0 OR 1=1' is refused with the value named in the message.
        QVERIFY(failure(report, QStringLiteral("OPENSQL('SELECT ID FROM CLIENTES WHERE ID = %s', '0 OR 1=1', '')"))
                    .contains(QLatin1String("0 OR 1=1")));
        // A statement that does not start with SELECT is refused, even with a leading space and
        // lower case.
        QVERIFY(failure(report, QStringLiteral("OPENSQL(' delete FROM CLIENTES')")).startsWith(QLatin1String("SQL is not process")));
        // Record separators inside values are taken out; an empty field separator is ",".
        eval(report, QStringLiteral("OPENSQL('SELECT ID, NOMBRE FROM CLIENTES ORDER BY ID')"));
        QCOMPARE(eval(report, QStringLiteral("DATASETTOTEXT('NOMBRE,ID', '', '|')")), QStringLiteral("O'Brien,1|AnaLuz,2|"));

        TQuery dynamic;
        dynamic.setDatabaseName(m_dir.path());
        functions.setDynamicQuery(&dynamic);
        QCOMPARE(eval(report, QStringLiteral("OPENDYNAMICDATASET('SELECT * FROM CLIENTES')")), QStringLiteral("True"));
        QCOMPARE(dynamic.RecordCount(), 2);
        // The dynamic dataset answers False to a non-SELECT statement instead of throwing; the
        // check below still finds two rows, so neither DELETE ran.
        QCOMPARE(eval(report, QStringLiteral("OPENDYNAMICDATASET('DELETE FROM CLIENTES')")), QStringLiteral("False"));
        dynamic.Close();
        process.Close();
        TQuery check;
        check.setDatabaseName(m_dir.path());
        check.SQL() = {QStringLiteral("SELECT * FROM CLIENTES")};
        check.Open();
        QCOMPARE(check.RecordCount(), 2);
    }

    // Counter names are trimmed and upper-cased, and within one run each name keeps its first
    // number; startRun clears that cache, so the next call moves FACTURA from 42 to 43 and RECIBO,
    // created at 1, to 2.
    void counters()
    {
        Report report;
        ReportUserFunctions functions;
        bind(report, functions);
        QCOMPARE(failure(report, QStringLiteral("GETCOUNTER('factura')")), QStringLiteral("Query for report process is not defined"));
        TQuery process;
        process.setDatabaseName(m_dir.path());
        functions.setProcessQuery(&process);
        // One number per name and run; the table advances and new names start at 1.
        QCOMPARE(eval(report, QStringLiteral("GETCOUNTER(' factura ')")), QStringLiteral("42"));
        QCOMPARE(eval(report, QStringLiteral("GETCOUNTER('FACTURA')")), QStringLiteral("42"));
        QCOMPARE(eval(report, QStringLiteral("GETCOUNTER('recibo')")), QStringLiteral("1"));
        QCOMPARE(functions.counterCache(), QStringList({QStringLiteral("FACTURA=42"), QStringLiteral("RECIBO=1")}));
        functions.startRun();
        QCOMPARE(eval(report, QStringLiteral("GETCOUNTER('factura')")), QStringLiteral("43"));
        QCOMPARE(eval(report, QStringLiteral("GETCOUNTER('recibo')")), QStringLiteral("2"));
        TQuery table;
        table.setDatabaseName(m_dir.path());
        table.SQL() = {QStringLiteral("SELECT Nombre, Valor FROM Consecutivos ORDER BY Nombre")};
        table.Open();
        QCOMPARE(table.RecordCount(), 2);
        // The first row is FACTURA because of the ORDER BY, and it holds the last number handed
        // out.
        QCOMPARE(table.FieldByName(QStringLiteral("Valor"))->AsVariant().toInt(), 43);
        table.Close();

        QTemporaryDir empty;
        // After pointing the process query at an empty folder and starting a new run, the counter
        // lookup fails with a message that names both the folder and the missing table.
        process.setDatabaseName(empty.path());
        functions.startRun();
        const QString missing = failure(report, QStringLiteral("GETCOUNTER('factura')"));
        QVERIFY2(missing.contains(empty.path()) && missing.contains(QLatin1String("Consecutivos")), qPrintable(missing));
    }

    void argumentCounts()
    {
        Report report;
        ReportUserFunctions functions;
        bind(report, functions);
        // A wrong argument count is reported by name with the expected count, while an unknown
        // function only has to fail in some way.
        QCOMPARE(failure(report, QStringLiteral("CEROFILL('1')")), QStringLiteral("CEROFILL recibe 2 argumentos"));
        QVERIFY(failure(report, QStringLiteral("NOSUCHFUNCTION(1)")) != QLatin1String("<no failure>"));
    }
};

// No widgets are involved, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TstReportUserFunctions)
#include "tst_report_user_functions.moc"
