// RTF letters merged natively: placeholders found through the file's markup, values
// written so that every character and line break survives, and every other byte kept.
#include "OutsideTool.h"
#include "printing/MergePlan.h"
#include "printing/PrintError.h"
#include "printing/RtfMerge.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

// The merge values are passed by position in this list. "nombre" repeats "NOMBRE" apart from case,
// and the row "lower-case name, first field wins" expects <<nombre>> to take the first entry's
// value "Ana", not "segundo".
const QStringList kFields = {QStringLiteral("NOMBRE"), QStringLiteral("AÑO"), QStringLiteral("OTRO"),
                             QStringLiteral("nombre")};

// Values follow kFields by position: the given name for NOMBRE, "2024" for AÑO, "x" for OTRO and
// "segundo" for nombre.
QByteArray merged(const QByteArray& rtf, const QString& nombre)
{
    const FieldNameIndex fields(kFields);
    return prepareRtfTemplate(rtf, fields).merge({nombre, QStringLiteral("2024"), QStringLiteral("x"),
                                                  QStringLiteral("segundo")});
}

} // namespace

class TestRtfMerge : public QObject {
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
    void notRtf();
    void readBackByUnrtf();
};

void TestRtfMerge::merge_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QByteArray>("expected");
    const QString ana = QStringLiteral("Ana");
    // Each body is wrapped in the same minimal header and closing brace, so an expected document
    // differs from its input only in the body.
    auto doc = [](const char* body) { return QByteArray("{\\rtf1\\ansi\\deff0 ") + body + "}"; };

    QTest::newRow("lower-case name, first field wins") << doc("Sr. <<nombre>>.") << ana << doc("Sr. Ana.");
    // The \'hh escape inside the name is read as a character, so the name matches AÑO and the
    // placeholder becomes that entry's value, 2024.
    QTest::newRow("name with \\'d1") << doc("<<A\\'d1O>>") << ana << doc("2024");
    // The bold group and the raw CR LF are markup, not text, so the name still reads NOMBRE. Only
    // its letters are removed, the value goes where the placeholder starts, and the emptied group
    // and the line break stay.
    QTest::newRow("split over groups and a line break")
        << doc("<<NOM{\\b BR}\r\nE>>!") << ana << doc("Ana{\\b }\r\n!");
    // The value is written at the first '<', which sits inside the italic group, so "Ana" comes
    // out italic.
    QTest::newRow("value takes the first '<' formatting")
        << doc("{\\i <}<NOMBRE>>") << ana << doc("{\\i Ana}");
    // \par, \tab and \~ each print something, so a name split by them is no name and the
    // placeholder is left alone.
    QTest::newRow("split by \\par is left") << doc("<<NOM\\par BRE>>") << ana << doc("<<NOM\\par BRE>>");
    QTest::newRow("split by \\tab is left") << doc("<<NOM\\tab BRE>>") << ana << doc("<<NOM\\tab BRE>>");
    QTest::newRow("split by a printed symbol is left") << doc("<<NOM\\~BRE>>") << ana << doc("<<NOM\\~BRE>>");
    // An unknown name is kept as written, and the scan goes on to merge the known one after it.
    QTest::newRow("unknown field left") << doc("<<XYZ>> <<NOMBRE>>") << ana << doc("<<XYZ>> Ana");
    // From "<<<NOMBRE>>>" only the two '<' next to the name and the first two '>' are taken,
    // leaving "<Ana>".
    QTest::newRow("extra '<' before") << doc("<<<NOMBRE>>>") << ana << doc("<Ana>");
    QTest::newRow("braces and backslash") << doc("<<NOMBRE>>") << QStringLiteral("a{b}\\c")
                                          << doc("a\\{b\\}\\\\c");
    QTest::newRow("Pe\\'f1a") << doc("<<NOMBRE>>") << QStringLiteral("Peña") << doc("Pe\\'f1a");
    QTest::newRow("cedilla") << doc("<<NOMBRE>>") << QStringLiteral("Françoise") << doc("Fran\\'e7oise");
    QTest::newRow("euro") << doc("<<NOMBRE>>") << QStringLiteral("1.234,50 €") << doc("1.234,50 \\'80");
    // Ж is code point 1046. The emoji is written as its two UTF-16 halves, 0xD83D and 0xDE00, each
    // as a signed 16-bit number: 55357 - 65536 = -10179 and 56832 - 65536 = -8704. Each is
    // followed by one '?' fallback.
    QTest::newRow("cyrillic and emoji") << doc("<<NOMBRE>>") << QStringLiteral("Ж\U0001F600")
                                        << doc("\\u1046?\\u-10179?\\u-8704?");
    // CR LF becomes a single \line and a tab becomes \tab.
    QTest::newRow("two-line value") << doc("<<NOMBRE>>") << QStringLiteral("Calle 1\r\nPiso 2\tB")
                                    << doc("Calle 1\\line Piso 2\\tab B");
    QTest::newRow("\\uc0 in force") << doc("{\\uc0 <<NOMBRE>>}") << QStringLiteral("Ж1")
                                    << doc("{\\uc0 \\u1046 1}");
    QTest::newRow("\\uc2 in force") << doc("{\\uc2 <<NOMBRE>>}") << QStringLiteral("Ж")
                                    << doc("{\\uc2 \\u1046??}");
    QTest::newRow("\\ansicpg1251: Unicode only")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 <<NOMBRE>>}") << QStringLiteral("Peña")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 Pe\\u241?a}");
    // A value is not scanned again, so the "<<OTRO>>" text it brings in is kept as it is.
    QTest::newRow("value holding a placeholder is not searched again")
        << doc("<<NOMBRE>> <<OTRO>>") << QStringLiteral("<<OTRO>>") << doc("<<OTRO>> x");
    // The \*\bkmkstart and \fonttbl groups are not merged. \bin10 takes the next 10 bytes, exactly
    // "<<NOMBRE>>", as data, so only the second placeholder after it becomes "Ana".
    QTest::newRow("hidden destinations and \\bin data unchanged")
        << doc("{\\*\\bkmkstart <<NOMBRE>>}{\\fonttbl <<NOMBRE>>}\\bin10 <<NOMBRE>><<NOMBRE>>") << ana
        << doc("{\\*\\bkmkstart <<NOMBRE>>}{\\fonttbl <<NOMBRE>>}\\bin10 <<NOMBRE>>Ana");
    QTest::newRow("\\u with fallback inside a name")
        << doc("<<A\\u209\\'d1O>>") << ana << doc("2024");
    // The header group's text ends at its brace, so a name split across that brace is not joined.
    QTest::newRow("header text is its own") << doc("{\\header <<NOM}BRE>>") << ana << doc("{\\header <<NOM}BRE>>");
    QTest::newRow("8-bit byte of the file kept") << doc("\xf1<<NOMBRE>>\xf1") << ana << doc("\xf1" "Ana\xf1");
}

void TestRtfMerge::merge()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, nombre);
    QFETCH(QByteArray, expected);
    QCOMPARE(merged(rtf, nombre), expected);
}

void TestRtfMerge::notRtf()
{
    // Input without an RTF header is refused with PrintError instead of being merged as plain
    // text.
    QVERIFY_THROWS_EXCEPTION(PrintError, merged("Hola <<NOMBRE>>", QStringLiteral("Ana")));
}

void TestRtfMerge::readBackByUnrtf()
{
    // The macro receives true when no unrtf executable is found on the path.
    QB_REQUIRE_TOOL(QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty(), "unrtf");
    QTemporaryDir dir;
    const QByteArray letter = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times New Roman;}}\r\n"
                              "\\f0\\fs24 Estimada <<NOMBRE>>:\\par\r\n{\\b Direcci\\'f3n:} <<OTRO>>\\par}";
    const FieldNameIndex fields(kFields);
    // AÑO gets an empty value. OTRO mixes a bare \n, a Cyrillic letter, a backslash and braces, so
    // the read-back checks each of their escapes.
    const QByteArray out = prepareRtfTemplate(letter, fields).merge(
        {QStringLiteral("Peña y Ñandú"), {}, QStringLiteral("Françoise\nЖ \\ {x}")});
    QFile file(dir.filePath("carta.rtf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(out);
    file.close();
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), file.fileName()});
    QVERIFY(unrtf.waitForFinished(10000));
    // Only ASCII entity text is searched for, so reading the output as Latin-1 is enough.
    const QString html = QString::fromLatin1(unrtf.readAllStandardOutput());
    QVERIFY2(html.contains(QStringLiteral("Estimada Pe&ntilde;a y &Ntilde;and&uacute;:")), qPrintable(html));
    // A bare \n in the value must read back as one HTML line break.
    QVERIFY2(html.contains(QStringLiteral("Fran&ccedil;oise<br>")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("&#1046; \\ {x}")), qPrintable(html));
    // An escaped "<<" in the HTML would mean some placeholder was left unmerged.
    QVERIFY(!html.contains(QStringLiteral("&lt;&lt;")));
}

QTEST_GUILESS_MAIN(TestRtfMerge)
#include "tst_rtf_merge.moc"
