// What field items show over real tables: formulas (rounding formats, both decimal
// separators in both locales, floating-point faults, names that are not numeric fields,
// what muparser would accept beyond the language, the functions and precedence), field
// values and their error texts on a missing field or a closed table, null numbers, host
// variables, and a Cyrillic field name (usable in a formula, not storable in a .duf).
#include "db/TTable.h"
#include "userforms/FieldItemText.h"
#include "userforms/FormulaTranslator.h"
#include "userforms/UserForm.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

// Builds an item of kind "1", the kind every test here passes to FieldItemText::text, with only
// its content cell set; all other cells keep FormItem's defaults.
FormItem fieldItem(const QString& content)
{
    FormItem item;
    item[cellKind] = "1";
    item[cellContent] = content;
    return item;
}

} // namespace

class TestFormFormulas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Puts the default locale back to C after every test function and data row, so an es_ES row
    // cannot turn later point-decimal expectations into comma ones.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void itemText_data();
    void itemText();
    void nullNumberCountsAsZero();
    void closedTableGivesErrorTexts();
    void hostVariablesAndDate();
    void cyrillicFieldNameWorksInFormulasButCannotBeSaved();
    void checkNamesThePosition_data();
    void checkNamesThePosition();

private:
    void open(TTable& table, const QString& file, qint64 recNo);
    // Holds copies of the test tables, including the altered nulls.dbf, so the data files under
    // QB_TESTDATA are never touched.
    QTemporaryDir m_dir;
};

void TestFormFormulas::initTestCase()
{
    // Both tables are copied first because nulls.dbf is derived from the Cyrillic copy, not from
    // the source tree.
    for (const char* name : {"dbase_31.dbf", "dbase_03_cyrillic.dbf"})
        QVERIFY(QFile::copy(QStringLiteral(QB_TESTDATA "/dbf/infused-dbf/") + name, m_dir.filePath(name)));
    // The same Cyrillic table with the second record's area blank (a null number).
    QFile::copy(m_dir.filePath("dbase_03_cyrillic.dbf"), m_dir.filePath("nulls.dbf"));
    QFile f(m_dir.filePath("nulls.dbf"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // A dBase header stores its own length in bytes 8-9 and the record length in bytes 10-11, both
    // little-endian; header + length is therefore where the second record starts.
    const int header = uchar(bytes[8]) | uchar(bytes[9]) << 8, length = uchar(bytes[10]) | uchar(bytes[11]) << 8;
    // The + 1 skips the record's deletion-flag byte, and the 15 bytes from offset 25 of its data
    // are overwritten with spaces so that number reads as blank.
    for (int i = 0; i < 15; ++i) bytes[header + length + 1 + 25 + i] = ' ';
    // The buffer keeps its size, so writing it back from offset 0 replaces the file's content
    // without any truncation.
    f.seek(0);
    QVERIFY(f.write(bytes) == bytes.size());
}

// Record numbers are 1-based: record 1 of dbase_31.dbf has UNITPRICE 18, and record 5 has 21.35.
// Tables are opened read-only, so no test changes the copies.
void TestFormFormulas::open(TTable& table, const QString& file, qint64 recNo)
{
    table.setDatabaseName(m_dir.path());
    table.setTableName(file);
    table.setReadOnly(true);
    table.Open();
    table.setRecNo(recNo);
}

void TestFormFormulas::itemText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("shown");
    const QString t = "dbase_31.dbf";  // UNITPRICE (currency) 18, 19, 10, 22, 21.35
    QTest::newRow("I, 2.5 to even") << t << 3 << "C" << "=UNITPRICE/4;I" << "2";
    QTest::newRow("I, 3.5 to even") << t << 4 << "C" << "=(unitprice-15)/2;i" << "4";
    QTest::newRow("I beyond 64 bits") << t << 1 << "C" << "=10^19;I" << "ERR_EXPR:<=10^19;I>";
    // Record 2 gives 19/3 = 6.333...; format C shows it with the locale's currency format, here a
    // comma, a non-breaking space and the euro sign.
    QTest::newRow("C rounds to 4 decimals") << t << 2 << "es_ES" << "=UNITPRICE/3;C" << "6,33\u00a0€";
    // Record 5 gives 21.35*2 = 42.7. The general format drops trailing zeros, and itemText
    // evaluates this same content again at record 1, expecting 36.
    QTest::newRow("general, point") << t << 5 << "C" << "=UNITPRICE*2" << "42.7";
    QTest::newRow("general, comma locale") << t << 5 << "es_ES" << "=UnitPrice*2" << "42,7";
    // 18*100000 = 1800000 is shown with no digit grouping, even in es_ES.
    QTest::newRow("no thousands separator") << t << 1 << "es_ES" << "=UNITPRICE*100000" << "1800000";
    // A number is read with either separator whatever the locale: 18*1,5 and 18*1.5 both give 27.
    QTest::newRow("1,5 under a point") << t << 1 << "C" << "=UNITPRICE*1,5" << "27";
    QTest::newRow("1.5 under a comma") << t << 1 << "es_ES" << "=UNITPRICE*1.5" << "27";
    QTest::newRow("integer field") << t << 2 << "C" << "=productid+reorderlev" << "27";
    // Unary minus applies after the power, so -2^2 is -(2^2) = -4. The power is right-associative,
    // so 2^3^2 is 2^9 = 512, not 64.
    QTest::newRow("minus binds after power") << t << 1 << "C" << "=-2^2" << "-4";
    QTest::newRow("power to the right") << t << 1 << "C" << "=2^3^2" << "512";
    // Terms: tg(0) = 0, sgn(-3) = -1, arcctg(0)*2 = π, sh(0) = 0, ch(0) = 1, th(0) = 0,
    // heaviside(0) and h(-1) together add 1, and abs(-2) = 2. The sum is compared as 15
    // significant digits.
    QTest::newRow("functions") << t << 1 << "C"
                               << "=tg(0)+sgn(-3)+arcctg(0)*2+sh(0)+ch(0)+th(0)+heaviside(0)+h(-1)+abs(-2)"
                               << QString::number(-1 + M_PI + 1 + 1 + 2, 'g', 15);
    // ctg(1)*tg(1) and cth(1)*th(1) each equal 1, and arcsin(1)*2 = π, so the expected value is 2
    // + π.
    QTest::newRow("ctg, cth, arcsin") << t << 1 << "C" << "=ctg(1)*tg(1)+cth(1)*th(1)+arcsin(1)*2" << QString::number(2 + M_PI, 'g', 15);
    // A non-finite result is an error, even one only in between: 1/(1/0) would end as 0, yet it
    // still fails. The error text is "ERR_EXPR:<" + the content as typed + ">".
    QTest::newRow("1/0") << t << 1 << "C" << "=1/0" << "ERR_EXPR:<=1/0>";
    QTest::newRow("1/(1/0)") << t << 1 << "C" << "=1/(1/0)" << "ERR_EXPR:<=1/(1/0)>";
    QTest::newRow("ctg(0)") << t << 1 << "C" << "=ctg(0)" << "ERR_EXPR:<=ctg(0)>";
    QTest::newRow("sqrt(-1)") << t << 1 << "C" << "=sqrt(-1)" << "ERR_EXPR:<=sqrt(-1)>";
    QTest::newRow("ln(0)") << t << 1 << "C" << "=ln(0)" << "ERR_EXPR:<=ln(0)>";
    QTest::newRow("exp(1000)") << t << 1 << "C" << "=exp(1000)" << "ERR_EXPR:<=exp(1000)>";
    QTest::newRow("unknown name") << t << 1 << "C" << "=PRECIO*2" << "ERR_EXPR:<=PRECIO*2>";
    QTest::newRow("text field") << t << 1 << "C" << "=PRODUCTNAM*2" << "ERR_EXPR:<=PRODUCTNAM*2>";
    QTest::newRow("logical field") << t << 1 << "C" << "=DISCONTINU+1" << "ERR_EXPR:<=DISCONTINU+1>";
    QTest::newRow("assignment") << t << 1 << "C" << "=a=3" << "ERR_EXPR:<=a=3>";
    QTest::newRow("comparison") << t << 1 << "C" << "=unitprice<2" << "ERR_EXPR:<=unitprice<2>";
    QTest::newRow("conditional") << t << 1 << "C" << "=1?2:3" << "ERR_EXPR:<=1?2:3>";
    QTest::newRow("two results") << t << 1 << "C" << "=1,5,3" << "ERR_EXPR:<=1,5,3>";
    QTest::newRow("sign after an operator") << t << 1 << "C" << "=2*-3" << "ERR_EXPR:<=2*-3>";
    QTest::newRow("function as exponent") << t << 1 << "C" << "=2^sin(0)" << "ERR_EXPR:<=2^sin(0)>";
    QTest::newRow("constant") << t << 1 << "C" << "=_pi" << "ERR_EXPR:<=_pi>";
    // A lone "=" is an error, not zero.
    QTest::newRow("empty formula") << t << 1 << "C" << "=" << "ERR_EXPR:<=>";
    // Content without "=" names a field. A currency field follows the locale. A missing field
    // gives "ERR:<" + the name in proper case (NOMBRE becomes Nombre), while a mixed-case name
    // such as NomCliente is kept as typed.
    QTest::newRow("currency field") << t << 5 << "es_ES" << "UNITPRICE" << "21,35\u00a0€";
    QTest::newRow("text value") << t << 1 << "C" << "PRODUCTNAM" << "Chai";
    QTest::newRow("missing field") << t << 1 << "C" << "NOMBRE" << "ERR:<Nombre>";
    QTest::newRow("missing mixed case") << t << 1 << "C" << "NomCliente" << "ERR:<NomCliente>";
}

void TestFormFormulas::itemText()
{
    QFETCH(QString, file);
    QFETCH(int, recNo);
    QFETCH(QString, locale);
    QFETCH(QString, content);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(locale));
    TTable table;
    open(table, file, recNo);
    // The second argument is the list of host variables; it is empty here because no row uses "&".
    FieldItemText fields(&table, {});
    QCOMPARE(fields.text(fieldItem(content), false, false), shown);
    // Evaluated again at another record, the parsed formula follows the record.
    if (content == "=UNITPRICE*2") {
        // Only the C-locale row has exactly this content, so record 1 (price 18) must give 18*2 =
        // 36 with a point.
        table.setRecNo(1);
        QCOMPARE(fields.text(fieldItem(content), false, false), "36");
    }
}

void TestFormFormulas::nullNumberCountsAsZero()
{
    TTable table;
    open(table, "nulls.dbf", 2);
    FieldItemText fields(&table, {});
    // Record 2 of nulls.dbf is the one whose number was blanked in initTestCase; a blank number
    // counts as 0, so 0 + 1 gives "1".
    QCOMPARE(fields.text(fieldItem(QString::fromUtf8("=ПЛОЩА+1")), false, false), "1");
}

void TestFormFormulas::closedTableGivesErrorTexts()
{
    TTable table;
    table.setDatabaseName(m_dir.path());
    table.setTableName("dbase_31.dbf");
    // The same three checks run with a table that is named but never opened, and then with no
    // table at all: a field gives ERR, a formula that names a field gives ERR_EXPR, and a formula
    // of constants still evaluates.
    for (TTable* t : {&table, static_cast<TTable*>(nullptr)}) {
        FieldItemText fields(t, {});
        QCOMPARE(fields.text(fieldItem("UNITPRICE"), false, false), "ERR:<Unitprice>");
        QCOMPARE(fields.text(fieldItem("=UNITPRICE"), false, false), "ERR_EXPR:<=UNITPRICE>");
        QCOMPARE(fields.text(fieldItem("=2+3"), false, false), "5");
    }
}

void TestFormFormulas::hostVariablesAndDate()
{
    QLocale::setDefault(QLocale("es_ES"));
    FieldItemText fields(nullptr, {"cero", "uno", "dos"});
    // Host variables are indexed from 0, so &1 picks "uno".
    QCOMPARE(fields.text(fieldItem("&1"), false, false), "uno");
    // &5 is past the three variables. With the first flag set it shows the placeholder <<Var_5>>;
    // without it, it shows nothing. &x shows nothing even with the flag, and &d gives today's date
    // in the default locale's short format.
    QCOMPARE(fields.text(fieldItem("&5"), true, false), "<<Var_5>>");
    QCOMPARE(fields.text(fieldItem("&5"), false, false), "");
    QCOMPARE(fields.text(fieldItem("&x"), true, false), "");
    QCOMPARE(fields.text(fieldItem("&d"), false, false), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    // With field names shown, every field item shows its content in proper case.
    QCOMPARE(fields.text(fieldItem("=PRECIO*2;I"), true, true), "<=precio*2;i>");
    QCOMPARE(fields.text(fieldItem("NOMBRE_CLIENTE"), true, true), "<Nombre_Cliente>");
    // With the first flag off, a missing field still yields the ERR text, in proper case.
    QCOMPARE(fields.text(fieldItem("NOMBRE_CLIENTE"), false, true), "ERR:<Nombre_Cliente>");
}

void TestFormFormulas::cyrillicFieldNameWorksInFormulasButCannotBeSaved()
{
    QLocale::setDefault(QLocale::c());
    TTable table;
    open(table, "dbase_03_cyrillic.dbf", 1);
    FieldItemText fields(&table, {});
    // The lowercase Cyrillic name matches the uppercase field, whose value at record 1 is 36.3, so
    // doubling it gives 72.6.
    QCOMPARE(fields.text(fieldItem(QString::fromUtf8("=площа*2")), false, false), "72.6");
    QCOMPARE(fields.text(fieldItem(QString::fromUtf8("ШАР")), false, false), QString::fromUtf8("Номер"));
    UserForm form;
    form.NewForm(90, 60);
    form.AddItem(fieldItem(QString::fromUtf8("=ПЛОЩА*2")));
    QString error;
    // Saving the form fails, and the error text names item 1 and its CONTENIDO cell.
    QVERIFY(!form.SaveForm(m_dir.filePath("cyr.duf"), &error));
    QVERIFY2(error.contains("elemento 1, celda CONTENIDO"), qPrintable(error));
}

void TestFormFormulas::checkNamesThePosition_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("position");
    // The position is the 1-based character where translation fails. For example, "2*precio" fails
    // at 3, where precio starts; "(2+3" and "1e+" fail one past their end (5 and 4); "sin 2" fails
    // at the function name (1); "1.2.3" fails at the second point (4).
    QTest::newRow("unknown name") << "2*precio" << 3;
    QTest::newRow("stray character") << "2 # 3" << 3;
    QTest::newRow("missing closing") << "(2+3" << 5;
    QTest::newRow("closing without opening") << "2)" << 2;
    QTest::newRow("function without argument") << "sin 2" << 1;
    QTest::newRow("bad number") << "1.2.3" << 4;
    QTest::newRow("exponent without digits") << "1e+" << 4;
}

void TestFormFormulas::checkNamesThePosition()
{
    QFETCH(QString, formula);
    QFETCH(int, position);
    // UNITPRICE is the only known field name, so any other name in these formulas counts as
    // unknown.
    const FormulaTranslation t = translateFormula(formula, {"UNITPRICE"});
    QVERIFY(!t.ok);
    QCOMPARE(t.position, position);
}

QTEST_GUILESS_MAIN(TestFormFormulas)
#include "tst_form_formulas.moc"
