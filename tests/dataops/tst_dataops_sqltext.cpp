// SQL text rules of the statement runners and the dialect's literals: upper-casing outside
// literals, qualified field names, quoted texts, and dates/times read in the user's locale
// and written in the SQL format under locales with a decimal point and a decimal comma.
#include "dataops/SqlDialect.h"
#include "dataops/SqlRunners.h"
#include "util/UtilErrors.h"

#include <QLocale>
#include <QtTest>

using namespace qb;

// Each data-driven slot below reads the rows that its _data twin adds with QFETCH, and runs once
// for each row.
class TestDataopsSqlText : public QObject {
    Q_OBJECT
private slots:
    // dateLiterals, notDatesRaise and dateFormatScopeRestores change the default locale, so it is
    // put back to C after each test to keep the other tests independent of it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void upperCaseOutsideQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "select nombre from clientes" << "SELECT NOMBRE FROM CLIENTES";
        QTest::newRow("single-quoted literal kept") << "where a = 'Quito' and b = 1" << "WHERE A = 'Quito' AND B = 1";
        QTest::newRow("double-quoted literal kept") << "from \"clientes.dbf\" c" << "FROM \"clientes.dbf\" C";
        // The pair '' in 'it''s ok' counts as a quote inside the literal, so the literal runs on
        // to the last quote and "s ok" stays lower case.
        QTest::newRow("doubled quote stays inside") << "x = 'it''s ok' or y" << "X = 'it''s ok' OR Y";
        QTest::newRow("other kind of quote inside") << "x = 'say \"hi\" now' or y" << "X = 'say \"hi\" now' OR Y";
        QTest::newRow("empty literal") << "x = '' and y" << "X = '' AND Y";
        // With no closing quote, everything after the opening quote is left as written.
        QTest::newRow("unterminated literal") << "where a = 'quito and b" << "WHERE A = 'quito and b";
        // The final '' is read as a quote inside the literal, so the literal never closes and x
        // stays lower case.
        QTest::newRow("ends in a doubled quote") << "where a = 'x''" << "WHERE A = 'x''";
        // Only ASCII letters are raised, so ñ, ó and ú stay lower case.
        QTest::newRow("accented letters unchanged") << "año ñandú" << "AñO ñANDú";
    }
    void upperCaseOutsideQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(UpperCaseOutsideQuotes(text), expected);
    }

    void qualifiedFieldName_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("alias") << "NOMBRE" << "SELECT C.NOMBRE FROM CLIENTES C" << "C.NOMBRE";
        // The qualifier is copied from the statement (cli), but the field keeps the case it was
        // given (nombre).
        QTest::newRow("ignores case, keeps the statement's qualifier") << "nombre" << "select cli.Nombre from x cli"
                                                                      << "cli.nombre";
        QTest::newRow("digit in the alias") << "NOMBRE" << "SELECT T1.NOMBRE FROM CLIENTES T1" << "T1.NOMBRE";
        QTest::newRow("underscore and two levels") << "NOMBRE" << "SELECT db_1.cli.NOMBRE FROM x" << "db_1.cli.NOMBRE";
        QTest::newRow("unqualified") << "NOMBRE" << "SELECT NOMBRE FROM CLIENTES" << "NOMBRE";
        QTest::newRow("at the start") << "NOMBRE" << "NOMBRE, CIUDAD" << "NOMBRE";
        QTest::newRow("absent") << "NOMBRE" << "SELECT * FROM CLIENTES" << "NOMBRE";
        // SUBNOMBRE holds NOMBRE only as a part, so it is skipped and the whole-name match
        // C.NOMBRE is used.
        QTest::newRow("inside a longer name first") << "NOMBRE" << "SELECT X.SUBNOMBRE, C.NOMBRE FROM A X, B C"
                                                    << "C.NOMBRE";
        // IDCLI is skipped, and the first whole match is the bare ID in WHERE, so the name stays
        // unqualified.
        QTest::newRow("prefix of a longer name first") << "ID" << "SELECT X.IDCLI, Y.NOMBRE FROM A X, B Y WHERE ID = 1"
                                                       << "ID";
    }
    void qualifiedFieldName()
    {
        QFETCH(QString, field);
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(QualifiedFieldName(field, statement), expected);
    }

    void quotedTextSurvivesTheQuoteRule_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Quito" << "'Quito'";
        QTest::newRow("single quote") << "O'Brien" << "'O''Brien'";
        // A double quote is also written as a doubled single quote, so a"b gives 'a''b'.
        QTest::newRow("double quote") << "a\"b" << "'a''b'";
        // Each of the four quotes is doubled, so the value stays one literal and adds no SQL.
        QTest::newRow("closing attempt") << "x' OR '1'='1" << "'x'' OR ''1''=''1'";
    }
    void quotedTextSurvivesTheQuoteRule()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QString literal = SQLQuotedText(value);
        QCOMPARE(literal, expected);
        // One literal from start to end, also once double quotes became single ones.
        const QString asRun = QString(literal).replace(QLatin1Char('"'), QLatin1Char('\''));
        // Only the trailing x may change case, which shows that the literal ends exactly at its
        // last quote.
        QCOMPARE(UpperCaseOutsideQuotes(asRun + QStringLiteral(" x")), asRun + QStringLiteral(" X"));
    }

    void dateLiterals_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US date") << "en_US" << "12/31/2009" << "12/31/2009";
        QTest::newRow("es_ES date, day first") << "es_ES" << "31/12/2009" << "12/31/2009";
        // Day first: 1/2/2010 is 1 February, written month first with two digits as 02/01/2010.
        QTest::newRow("es_ES single digits padded") << "es_ES" << "1/2/2010" << "02/01/2010";
        QTest::newRow("de_DE point separator not in SQL") << "de_DE" << "31.12.2009" << "12/31/2009";
        // A time with no seconds gets :00 added.
        QTest::newRow("es_ES date-time") << "es_ES" << "31/12/2009 13:45" << "12/31/2009 13:45:00";
        QTest::newRow("de_DE date-time with seconds") << "de_DE" << "31.12.2009 07:08:09" << "12/31/2009 07:08:09";
        QTest::newRow("en_US afternoon") << "en_US" << "12/31/2009 1:05 PM" << "12/31/2009 13:05:00";
        // 12 AM maps to hour 00.
        QTest::newRow("en_US midnight") << "en_US" << "12/31/2009 12:00 AM" << "12/31/2009 00:00:00";
        QTest::newRow("surrounding blanks") << "es_ES" << "  31/12/2009  " << "12/31/2009";
    }
    void dateLiterals()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(SQLDateTime(text), expected);
        // SQLDate is checked only on texts with no blank inside once trimmed, that is dates with
        // no time; the blanks around the text in the last row are allowed.
        if (!text.trimmed().contains(QLatin1Char(' '))) QCOMPARE(SQLDate(text), expected);
    }

    void notDatesRaise_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no such day") << "31/02/2009";
        QTest::newRow("words") << "hoy";
        // Hours must be 0 to 23, and the next row checks that minutes stop at 59.
        QTest::newRow("hour 25") << "31/12/2009 25:00";
        QTest::newRow("minute 60") << "31/12/2009 10:60";
        QTest::newRow("letters as time") << "31/12/2009 diez";
        // With a PM suffix the hour must be 12-hour, so 13 is refused.
        QTest::newRow("13 PM") << "31/12/2009 13:00 PM";
    }
    void notDatesRaise()
    {
        QFETCH(QString, text);
        // es_ES reads the day first, so 31/02/2009 names a day that does not exist.
        QLocale::setDefault(QLocale("es_ES"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, SQLDateTime(text));
    }

    void dateFormatScopeRestores()
    {
        QLocale::setDefault(QLocale("de_DE"));
        // With no scope active, the format is the dialect's default.
        QCOMPARE(SQLDateFormat(), SqlDialect().dateFormat);
        try {
            // The scope sets yyyy/mm/dd until it is destroyed, which here happens when the
            // exception leaves the try block.
            SqlDateFormatScope scope(QStringLiteral("yyyy/mm/dd"));
            QCOMPARE(SQLDate(QStringLiteral("31.12.2009")), QStringLiteral("2009/12/31"));
            // This call must raise, which ends the scope by unwinding rather than by reaching the
            // end of the block.
            SQLDate(QStringLiteral("kein Datum"));
            QFAIL("a text that is not a date must raise");
        } catch (const EConvertError&) {
        }
        // The old format is back even though the scope ended through an exception.
        QCOMPARE(SQLDateFormat(), QStringLiteral("mm/dd/yyyy"));
        QCOMPARE(SQLDate(QStringLiteral("31.12.2009")), QStringLiteral("12/31/2009"));
    }
};

QTEST_GUILESS_MAIN(TestDataopsSqlText)
#include "tst_dataops_sqltext.moc"
