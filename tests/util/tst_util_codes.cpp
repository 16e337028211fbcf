// Routines that work on character codes or fixed tables: Windows-1252 text, RTF escapes,
// the GS1-128 bar-code text and the Spanish number words.
#include "util/Gizmos.h"
#include "util/Windows1252.h"

#include <QRegularExpression>
#include <QTest>

using namespace qb;

namespace {

// Turns the expected font codes into the QString that EncodeBarcodeGS1 returns, one character per
// byte through Windows-1252.
QString fromBytes(const QByteArray& bytes) { return cp1252::decode(bytes); }

} // namespace

class TestUtilCodes : public QObject {
    Q_OBJECT
private slots:
    // Decoding all 256 bytes gives 256 characters. Bytes 0x80–0x9F map to their Windows-1252
    // characters, such as the euro sign, and 0xF1 keeps its Latin-1 value. Encoding the result
    // gives back the same bytes losslessly.
    void windows1252RoundTrip()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b) all.append(char(b));
        const QString text = cp1252::decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text[0x80], QChar(0x20AC));
        QCOMPARE(text[0x9F], QChar(0x0178));
        QCOMPARE(text[0xF1], QChar(0x00F1));
        bool lossless = false;
        QCOMPARE(cp1252::encode(text, &lossless), all);
        QVERIFY(lossless);
        QCOMPARE(cp1252::encode(QStringLiteral("aЖ😀b"), &lossless), QByteArray("a??b"));
        QVERIFY(!lossless);
    }

    void caseMappingKeepsLength()
    {
        // The mapping never changes length. ß stays ß where Unicode upper-casing would make "SS",
        // ÿ maps to Ÿ, and µ stays as it is because its capital is not in Windows-1252.
        QCOMPARE(cp1252::toUpper(QStringLiteral("añoß ÿ µ")), QStringLiteral("AÑOß Ÿ µ"));
        QCOMPARE(cp1252::toLower(QStringLiteral("ÑANDÚ Š")), QStringLiteral("ñandú š"));
        QVERIFY(cp1252::equalsIgnoreCase(QStringLiteral("Año"), QStringLiteral("AÑO")));
        QVERIFY(!cp1252::equalsIgnoreCase(QStringLiteral("Ano"), QStringLiteral("AÑO")));
    }

    void rtfEscape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Hola, mundo ~|" << "Hola, mundo ~|";
        // The three RTF reserved characters get a backslash, and tab, CR and LF are dropped.
        QTest::newRow("reserved") << "{a\\b}" << "\\{a\\\\b\\}";
        QTest::newRow("controls dropped") << "a\tb\r\nc" << "abc";
        // Characters above 0x7F are written as \' plus their Windows-1252 byte in lowercase hex;
        // for example ñ (0xF1) becomes \'f1.
        QTest::newRow("accents") << QStringLiteral("Año Ñandú") << "A\\'f1o \\'d1and\\'fa";
        QTest::newRow("marks") << QStringLiteral("¿1º?¡2ª! €·Ç") << "\\'bf1\\'ba?\\'a12\\'aa! \\'80\\'b7\\'c7";
        // For this input the whole result is empty, yet the uppercase Ç in the row above comes out
        // as \'c7.
        QTest::newRow("not in table") << QStringLiteral("çâ\x7f") << "";
        QTest::newRow("outside 1252") << QStringLiteral("xЖy") << "x?y";
    }
    void rtfEscape()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(RtfEscape(text), expected);
    }

    // Expected texts are the font codes written out: 205 start C, 202 FNC1, v + 32 or
    // v + 100 per digit pair, the check character, 206 stop.
    void encodeBarcodeGS1_data()
    {
        // Worked check for the first row: the data pairs are 01 00 01 23 45 67 89 05. The sum is
        // 105 + 102·1 + 1·2 + 0·3 + 1·4 + 23·5 + 45·6 + 67·7 + 89·8 + 5·9 = 1824. Since 1824 mod
        // 103 = 73, the check is written as 73 + 32.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("GTIN, check 73") << "(01)00012345678905" << fromBytes("\xCD\xCA! !7Mcy%i\xCE");
        QTest::newRow("blanks dropped") << " (01) 00012345678905 " << fromBytes("\xCD\xCA! !7Mcy%i\xCE");
        QTest::newRow("second AI gets FNC1") << "(01)07701234567891(10)12"
                                             << fromBytes("\xCD\xCA!'f,BXn{\xCA*,h\xCE");
        QTest::newRow("415 and 8020 without FNC1") << "(415)7709998001234(8020)12345678"
                                                   << fromBytes("\xCD\xCAIYf\xC7\xC6 ,Bp4,BXn1\xCE");
        // The three "check" rows force check values of 100, 101 and 102, the values written with
        // +100 instead of +32. For example, (10)0097 gives 105 + 102 + 10·2 + 0·3 + 97·4 = 615,
        // and 615 mod 103 = 100.
        QTest::newRow("check 100") << "(10)0097" << fromBytes("\xCD\xCA* \xC5\xC8\xCE");
        QTest::newRow("check 101") << "(10)0020" << fromBytes("\xCD\xCA* 4\xC9\xCE");
        QTest::newRow("check 102") << "(10)0046" << fromBytes("\xCD\xCA* N\xCA\xCE");
        // A trailing unpaired digit is dropped, so this row encodes exactly like (10)0097.
        QTest::newRow("odd digit ignored") << "(10)00971" << fromBytes("\xCD\xCA* \xC5\xC8\xCE");
        // Even empty input gets start C, FNC1 and a check. The check is 105 + 102 = 207, and 207
        // mod 103 = 1, written as '!'.
        QTest::newRow("empty") << "" << fromBytes("\xCD\xCA!\xCE");
        QTest::newRow("FNC1 pair inside data") << "(01)12(02)34" << fromBytes("\xCD\xCA!,\xCA\"BK\xCE");
    }
    void encodeBarcodeGS1()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(EncodeBarcodeGS1(text), expected);
    }

    void numberToWords_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << qint64(0) << "Cero";
        QTest::newRow("1") << qint64(1) << "Uno";
        QTest::newRow("15") << qint64(15) << "Quince";
        QTest::newRow("20") << qint64(20) << "Veinte";
        // Numbers 21–29 are spelled "Veinte y ..." rather than as one word, and exactly 100 is
        // "Cien" while 101–199 use "Ciento".
        QTest::newRow("21") << qint64(21) << "Veinte y Uno";
        QTest::newRow("100") << qint64(100) << "Cien";
        QTest::newRow("101") << qint64(101) << "Ciento Uno";
        QTest::newRow("110") << qint64(110) << "Ciento Diez";
        QTest::newRow("999") << qint64(999) << "Novecientos Noventa y Nueve";
        QTest::newRow("1000") << qint64(1000) << "Mil";
        QTest::newRow("1020") << qint64(1020) << "Mil Veinte";
        QTest::newRow("21000") << qint64(21000) << "Veinte y Uno Mil";
        QTest::newRow("100000") << qint64(100000) << "Cien Mil";
        // One million is "Un Millon" with the short form "Un". Above that, the millions group is
        // spelled by the same thousands rules, as in "Mil Uno Millones".
        QTest::newRow("1000000") << qint64(1000000) << "Un Millon";
        QTest::newRow("1001000") << qint64(1001000) << "Un Millon Mil";
        QTest::newRow("1500000") << qint64(1500000) << "Un Millon Quinientos Mil";
        QTest::newRow("2000000") << qint64(2000000) << "Dos Millones";
        QTest::newRow("1000000000") << qint64(1000000000) << "Mil Millones";
        QTest::newRow("1001000000") << qint64(1001000000) << "Mil Uno Millones";
        QTest::newRow("2147483647") << qint64(2147483647)
            << "Dos Mil Ciento Cuarenta y Siete Millones Cuatrocientos Ochenta y Tres Mil "
               "Seiscientos Cuarenta y Siete";
        // A value above the 32-bit range is still spelled. Values up to 999999999999 are accepted,
        // and a trillion or a negative number returns an empty string.
        QTest::newRow("5000000001") << qint64(5000000001) << "Cinco Mil Millones Uno";
        QTest::newRow("negative") << qint64(-5) << "";
        QTest::newRow("too large") << qint64(1000000000000) << "";
    }
    void numberToWords()
    {
        QFETCH(qint64, n);
        QFETCH(QString, words);
        QCOMPARE(NumberToWords(n), words);
    }

    // Over a spread of values: one blank between words, and a group of value one before
    // "Mil" is just "Mil", never "Uno Mil" ("Veinte y Uno Mil" is right).
    void numberToWordsSpacing()
    {
        // Matches "Uno Mil" at the start or right after a higher scale word. "Veinte y Uno Mil"
        // does not match because "y " comes before "Uno".
        static const QRegularExpression loneUnoMil("(^|Mil |Millon |Millones )Uno Mil\\b");
        for (qint64 i = 0; i < 20000; ++i) {
            // Multiplying by a large odd constant and taking the remainder spreads the 20000
            // samples over 1..999999999999, the full accepted range. For example, i = 1 gives
            // 2654435762, and no product overflows qint64.
            const qint64 n = i * 2654435761LL % 999999999999LL + 1;
            const QString w = NumberToWords(n);
            QVERIFY2(!w.isEmpty() && !w.contains("  ") && w == w.trimmed(), qPrintable(w));
            QVERIFY2(!w.contains(loneUnoMil), qPrintable(QString::number(n) + ": " + w));
        }
    }
};

// No application object is created; these routines need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestUtilCodes)
#include "tst_util_codes.moc"
