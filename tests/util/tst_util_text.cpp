// Text routines of Gizmos: token and field splitting, accelerators, padding, replacing,
// tab expansion, escapes, identifier casing and URLs.
#include "util/Gizmos.h"

#include <QTest>

using namespace qb;

class TestUtilText : public QObject {
    Q_OBJECT
private slots:
    // TextBefore and TextAfter split at the first separator only ("a=b=c" gives "a" and "b=c"),
    // and both return the whole text when the separator is absent. TakeToken returns the leading
    // token and removes it, with its separator, from the variable.
    void beforeAfterAndTokens()
    {
        QCOMPARE(TextBefore("a=b=c", "="), QString("a"));
        QCOMPARE(TextAfter("a=b=c", "="), QString("b=c"));
        QCOMPARE(TextBefore("abc", "="), QString("abc"));
        QCOMPARE(TextAfter("abc", "="), QString("abc"));
        QCOMPARE(TextAfter("key::value", "::"), QString("value"));

        QString text = "uno, dos,";
        QCOMPARE(TakeToken(text, ","), QString("uno"));
        QCOMPARE(text, QString(" dos,"));
        QCOMPARE(TakeToken(text, ","), QString(" dos"));
        // A trailing separator does not leave an extra empty token: after " dos," is taken, the
        // variable is empty.
        QCOMPARE(text, QString());
        text = "solo";
        QCOMPARE(TakeToken(text, "|"), QString("solo"));
        QCOMPARE(text, QString());
        // Taking from an already empty string returns an empty token rather than failing.
        QCOMPARE(TakeToken(text, "|"), QString());
        QCOMPARE(ChooseStr(true, "a", "b") + ChooseStr(false, "a", "b"), QString("ab"));
    }

    // Field indexes count from zero. An index past the last field gives an empty string, -1 gives
    // the whole text, two adjacent delimiters give an empty field, and text without the delimiter
    // is field 0.
    void delimitedField_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << 0 << "a,b,c" << "a";
        QTest::newRow("middle") << 1 << "a,b,c" << "b";
        QTest::newRow("last") << 2 << "a,b,c" << "c";
        QTest::newRow("missing") << 2 << "a,b" << "";
        QTest::newRow("whole") << -1 << "a,b" << "a,b";
        QTest::newRow("empty field") << 1 << "a,,c" << "";
        QTest::newRow("no delimiter") << 0 << "abc" << "abc";
    }
    void delimitedField()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DelimitedField(index, text, ','), expected);
    }

    // Index 0 gives 0, the start of the text; index n gives the position of the nth delimiter. In
    // "a,b,c" the commas are at 2 and 4, and there is no third comma, so the result is -1.
    void nthCharPos()
    {
        QCOMPARE(NthCharPos(0, "a,b", ','), 0);
        QCOMPARE(NthCharPos(1, "a,b,c", ','), 2);
        QCOMPARE(NthCharPos(2, "a,b,c", ','), 4);
        QCOMPARE(NthCharPos(3, "a,b,c", ','), -1);
    }

    // Keys match without regard to case, including accented letters. The searched key is trimmed
    // and blanks after ";" are skipped, but a blank before "=" makes "beta " fail to match. Only
    // whole keys match, so "alfabeto" is not taken for "alfa", and the value runs to the next ";"
    // keeping any further "=".
    void keyedValueOf_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("case and leading blanks") << "Alfa=1; beta=2" << "BETA" << "2";
        QTest::newRow("blank before separator") << "Alfa=1; beta = 2" << "BETA" << "";
        QTest::newRow("key trimmed") << "Alfa=1;beta=2" << " alfa " << "1";
        QTest::newRow("prefix of a longer key") << "alfabeto=9;alfa=1" << "alfa" << "1";
        QTest::newRow("value keeps separator") << "sql=a=b" << "SQL" << "a=b";
        QTest::newRow("accented key") << "año=2010" << "AÑO" << "2010";
        QTest::newRow("missing") << "Alfa=1" << "gamma" << "";
    }
    void keyedValueOf()
    {
        QFETCH(QString, list);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(KeyedValueOf(list, key, ";", "="), expected);
    }

    // AcceleratorPos is 1-based: in "Ab&rir" the marked "r" is the third letter, so it gives 3,
    // and it gives 0 when there is none. A doubled "&&" stands for a literal "&", so "&&&&" strips
    // to "&&" with position 0.
    void accelerators_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("third letter") << "Ab&rir" << 3 << "Abrir";
        QTest::newRow("doubled between words") << "Guardar && Salir" << 0 << "Guardar & Salir";
        QTest::newRow("four in a row") << "&&&&" << 0 << "&&";
        QTest::newRow("none") << "Abrir" << 0 << "Abrir";
        // Here AcceleratorPos reports 0 while StripAccelerators still removes the single "&"
        // before "c".
        QTest::newRow("doubled first") << "a&&b&c" << 0 << "a&bc";
        // A trailing "&" reports 4, one past the last letter, and is dropped when stripped.
        QTest::newRow("trailing") << "abc&" << 4 << "abc";
    }
    void accelerators()
    {
        QFETCH(QString, caption);
        QFETCH(int, pos);
        QFETCH(QString, stripped);
        QCOMPARE(AcceleratorPos(caption), pos);
        QCOMPARE(StripAccelerators(caption), stripped);
    }

    // RemoveChars drops every listed character. FilterChars keeps the listed ones and replaces
    // each other character with the third argument, which may be empty (dropped) or several
    // characters long. NumericChars keeps digits, "-" and ".", so the thousands comma is dropped.
    void characterSets()
    {
        QCOMPARE(RemoveChars("1.234,50", ".,"), QString("123450"));
        QCOMPARE(FilterChars("a1b2", "12", "_"), QString("_1_2"));
        QCOMPARE(FilterChars("a1b2", "12", ""), QString("12"));
        QCOMPARE(FilterChars("a1", "1", "<>"), QString("<>1"));
        QCOMPARE(NumericChars("$ -1,234.50 Bs"), QString("-1234.50"));
        QCOMPARE(RemoveBlanks(" a b\tc\r\n "), QString("abc"));
        QCOMPARE(RepeatText("ab", 3), QString("ababab"));
        // A negative count gives an empty string rather than an error.
        QCOMPARE(RepeatText("ab", -1), QString());
    }

    // Text already at or beyond the width is returned unchanged. A pad pattern longer than one
    // character is repeated and cut to fit: "x" padded to 4 with "12" becomes "121x". An empty pad
    // leaves the text as it is.
    void padText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("onRight");
        QTest::addColumn<QString>("pad");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zeros left") << "7" << 3 << false << "0" << "007";
        QTest::newRow("too long") << "1234" << 3 << false << "0" << "1234";
        QTest::newRow("right") << "ab" << 5 << true << "." << "ab...";
        QTest::newRow("pattern cut") << "x" << 4 << false << "12" << "121x";
        QTest::newRow("empty pad") << "x" << 4 << false << "" << "x";
    }
    void padText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, onRight);
        QFETCH(QString, pad);
        QFETCH(QString, expected);
        QCOMPARE(PadText(text, width, onRight, pad), expected);
    }

    // Every occurrence is replaced. When case is ignored, accented letters match too, and the
    // output is not rescanned, so "aa" with a→aa becomes "aaaa". An empty search string leaves the
    // text unchanged.
    void replaceText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all occurrences") << "a-b-c" << "-" << "+" << true << "a+b+c";
        QTest::newRow("case sensitive miss") << "Abc" << "a" << "x" << true << "Abc";
        QTest::newRow("ignoring case") << "Abc abc" << "A" << "x" << false << "xbc xbc";
        QTest::newRow("replacement contains find") << "aa" << "a" << "aa" << false << "aaaa";
        QTest::newRow("empty find") << "abc" << "" << "x" << false << "abc";
        QTest::newRow("accented letters") << "Año año" << "AÑO" << "X" << false << "X X";
        // Case folding of "ß" must not shift offsets: "ab" is found at its real position 1 and
        // replaced, giving "ßx".
        QTest::newRow("eszett keeps positions") << "ßab" << "AB" << "x" << false << "ßx";
        QTest::newRow("placeholder") << "<<Nombre>> y <<nombre>>" << "<<NOMBRE>>" << "Ana" << false << "Ana y Ana";
    }
    void replaceText()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, expected);
        QCOMPARE(ReplaceText(text, find, replacement, caseSensitive), expected);
    }

    // Ignoring case, 'a' also matches 'A', and QChar 0xD1 matches both "ñ" and "Ñ".
    void replaceCharAndLineBreaks()
    {
        QCOMPARE(ReplaceChar("aAbA", 'a', '-', true), QString("-AbA"));
        QCOMPARE(ReplaceChar("aAbA", 'a', '-', false), QString("--b-"));
        QCOMPARE(ReplaceChar(QStringLiteral("ñÑ"), QChar(0xD1), '*', false), QString("**"));
        // Only CR LF pairs become a single space; the lone LF and the trailing lone CR are kept.
        QCOMPARE(FlattenLineBreaks("SELECT *\r\nFROM t\nWHERE\r"), QString("SELECT * FROM t\nWHERE\r"));
    }

    // A tab moves to the next multiple of width. At a column already on a multiple, it adds a full
    // width: "abcd\tx" with 4 gives four spaces. Columns count the expanded text: in "\ta\tb" the
    // first tab fills 4, "a" sits at column 4, and the second tab fills 3 to reach 8. A width of 0
    // turns each tab into one space.
    void expandTabs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tab at start") << "\t" << 10 << QString(10, ' ');
        QTest::newRow("letter tab letter") << "a\tb" << 10 << "a" + QString(9, ' ') + "b";
        QTest::newRow("at a multiple gives a full tab") << "abcd\tx" << 4 << "abcd    x";
        QTest::newRow("after expansion") << "\ta\tb" << 4 << "    a   b";
        QTest::newRow("zero width") << "a\tb" << 0 << "a b";
    }
    void expandTabs()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(ExpandTabs(text, width, '\t'), expected);
    }

    // A marker followed by decimal digits becomes the character with that code: "#66" gives B.
    // Leading zeros are allowed, and codes 128–255 are read as Windows-1252 (128 → €, 241 → ñ).
    // Codes above 255, a marker without digits and a number too long to read stay as written.
    void decodeAsciiEscapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("example") << "A#66C#300" << "ABC#300";
        QTest::newRow("no digits") << "#x#" << "#x#";
        QTest::newRow("leading zeros") << "#0065#65" << "AA";
        QTest::newRow("high code is 1252") << "#128#241" << QStringLiteral("€ñ");
        QTest::newRow("255 and 256") << "#255#256" << QStringLiteral("ÿ#256");
        QTest::newRow("very long number") << "#99999999999999999999x" << "#99999999999999999999x";
    }
    void decodeAsciiEscapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DecodeAsciiEscapes(text, "#"), expected);
        // An empty marker leaves the text unchanged.
        QCOMPARE(DecodeAsciiEscapes(text, ""), text);
    }

    // All-upper and all-lower identifiers are capitalized word by word at underscores, accented
    // letters included. Mixed case stays untouched, a letter after a digit is lowered ("1X" →
    // "1x"), and a double underscore is kept.
    void properIdentifier_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper") << "NOMBRE_CLIENTE" << "Nombre_Cliente";
        QTest::newRow("lower") << "nombre_cliente" << "Nombre_Cliente";
        QTest::newRow("mixed unchanged") << "NombreCliente" << "NombreCliente";
        QTest::newRow("accented upper") << QStringLiteral("AÑO_ÚLTIMO") << QStringLiteral("Año_Último");
        QTest::newRow("double underscore") << "A__B" << "A__B";
        QTest::newRow("digits") << "CAMPO_1X" << "Campo_1x";
        QTest::newRow("empty") << "" << "";
    }
    void properIdentifier()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ProperIdentifier(text), expected);
    }

    void normalizeUrl()
    {
        QCOMPARE(NormalizeUrl("  www.example.org "), QString("http://www.example.org"));
        QCOMPARE(NormalizeUrl("HTTP://Example.org"), QString("HTTP://Example.org"));
        QCOMPARE(NormalizeUrl("https://example.org"), QString("https://example.org"));
    }

    // Text is trimmed first. Blank text, zero and "-0" are false, while any other integer is true,
    // even one beyond 64-bit range. "true" and "T" count as true, but "Si" and "0.0" do not.
    void isTrueText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << "   " << false;
        QTest::newRow("zero") << " 0 " << false;
        QTest::newRow("minus zero") << "-0" << false;
        QTest::newRow("integer") << "-3" << true;
        QTest::newRow("big integer") << "100000000000000000000" << true;
        QTest::newRow("True") << " true" << true;
        QTest::newRow("T") << "T" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("Si") << "Si" << false;
        QTest::newRow("decimal") << "0.0" << false;
    }
    void isTrueText()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(IsTrueText(text), expected);
    }
};

// QTEST_APPLESS_MAIN runs every slot without constructing a QApplication.
QTEST_APPLESS_MAIN(TestUtilText)
#include "tst_util_text.moc"
