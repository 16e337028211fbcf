// The text-file reader shared by the import, the update from text and the parametrised
// statements: encodings, line ends, the export's header, quoted values (spanning lines,
// doubled quotes, quotes that do not close read as written), short and long lines, and a
// line over the size limit reported and skipped without stopping the reading.
#include "transfer/TextReader.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QtTest>

using namespace qb::transfer;

namespace {

// Records as "line:v1,v2;line:..." (an error as "line:!").
QString readAllRecords(const QByteArray& bytes, TextEncoding forced = TextEncoding::Auto, const QStringList& header = {},
                       TextEncoding* seen = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Every case uses '|' as the separator. With forced left at Auto the reader chooses the
    // encoding; otherwise it decodes with the encoding given.
    TextReader reader(&buffer, QLatin1Char('|'), forced);
    reader.setHeaderNames(header);
    QStringList out;
    TextRecord r;
    while (reader.next(r)) out << QString::number(r.line) + QLatin1Char(':') + (r.error.isEmpty() ? r.values.join(QLatin1Char(',')) : QStringLiteral("!"));
    // This is read after the last record, so it names the encoding used for the whole read. A null
    // pointer skips it.
    if (seen) *seen = reader.encoding();
    return out.join(QLatin1Char(';'));
}

} // namespace

class TestTextReader : public QObject {
    Q_OBJECT
private slots:
    void records_data();
    void records();
    void encodings_data();
    void encodings();
    void overlongLineIsAnErrorOfItsOwn();
};

// Each row gives the file's bytes, the header names asked for and the records expected. Each
// record is prefixed by the physical line it starts on.
void TestTextReader::records_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QString>("expected");
    // The header "[A|b]" below is taken as these names, so the match ignores case; "[A|C]" is not
    // taken as them.
    const QStringList fields = {QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("CR LF") << QByteArray("1|a\r\n2|b\r\n") << QStringList() << "1:1,a;2:2,b";
    QTest::newRow("LF, last line without end") << QByteArray("1|a\n2|b") << QStringList() << "1:1,a;2:2,b";
    QTest::newRow("no phantom empty line") << QByteArray("1|a\r\n") << QStringList() << "1:1,a";
    // Empty lines are records with their own numbers, so these bytes give records 1, 2 and 3, and
    // no record after the final CR LF.
    QTest::newRow("empty lines are records") << QByteArray("\r\n1\r\n\r\n") << QStringList() << "1:;2:1;3:";
    QTest::newRow("empty file") << QByteArray() << QStringList() << "";
    // A line keeps as many values as it holds, and a lone separator gives two empty values.
    QTest::newRow("short and long lines") << QByteArray("1\r\n1|2|3|4\r\n|\r\n") << QStringList() << "1:1;2:1,2,3,4;3:,";
    // Only LF ends a line, so a CR followed by anything else stays data.
    QTest::newRow("lone CR is data") << QByteArray("a\rb|c\r\n") << QStringList() << "1:a\rb,c";
    QTest::newRow("header skipped") << QByteArray("[A|b]\r\n1|2\r\n") << fields << "2:1,2";
    QTest::newRow("header of other names kept") << QByteArray("[A|C]\r\n1|2\r\n") << fields << "1:[A,C];2:1,2";
    QTest::newRow("header not asked for") << QByteArray("[A|B]\r\n") << QStringList() << "1:[A,B]";
    QTest::newRow("only a later line is no header") << QByteArray("1|2\r\n[A|B]\r\n") << fields << "1:1,2;2:[A,B]";
    QTest::newRow("quoted separator and quotes") << QByteArray("\"a|b\"|\"say \"\"hi\"\"\"|\"\"\r\n") << QStringList()
                                                << "1:a|b,say \"hi\",";
    QTest::newRow("quoted value across lines keeps its breaks")
        << QByteArray("1|\"uno\r\ndos\ntres\"|x\r\n2|y\r\n") << QStringList() << "1:1,uno\r\ndos\ntres,x;4:2,y";
    // The closing quote is followed by text rather than a separator, so the value is read as
    // written, quotes included.
    QTest::newRow("quote that does not close before a separator") << QByteArray("\"Pepe\" el grande|7\r\n") << QStringList()
                                                                   << "1:\"Pepe\" el grande,7";
    QTest::newRow("quote inside a value") << QByteArray("5 \"pulgadas\"|x\r\n") << QStringList() << "1:5 \"pulgadas\",x";
    QTest::newRow("unclosed quote read as written, next lines kept")
        << QByteArray("\"abc|1\r\n2|b\r\n3|c") << QStringList() << "1:\"abc,1;2:2,b;3:3,c";
    QTest::newRow("open quote broken on a later line") << QByteArray("\"abc|1\r\nx\" y|2\r\n") << QStringList()
                                                       << "1:\"abc,1;2:x\" y,2";
    QTest::newRow("trailing separator gives an empty value") << QByteArray("a|\r\n") << QStringList() << "1:a,";
}

void TestTextReader::records()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, header);
    QFETCH(QString, expected);
    QCOMPARE(readAllRecords(file, TextEncoding::Auto, header), expected);
}

void TestTextReader::encodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("forced");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("seen");
    const int autoEnc = int(TextEncoding::Auto), utf8 = int(TextEncoding::Utf8), cp = int(TextEncoding::Windows1252);
    // Bytes that are not valid UTF-8 are read as Windows-1252, where 0x80 is the euro sign.
    QTest::newRow("Windows-1252") << QByteArray("\xE1\xF1|\x80\r\n") << autoEnc << QString::fromUtf8("1:áñ,€") << cp;
    QTest::newRow("UTF-8 by content") << QByteArray("\xC3\xA1\xC3\xB1|\xE2\x82\xAC\r\n") << autoEnc << QString::fromUtf8("1:áñ,€") << utf8;
    // The mark is dropped, so the first value is the plain "a".
    QTest::newRow("UTF-8 by its mark, not in the first value")
        << QByteArray("\xEF\xBB\xBF" "a|b\r\n") << autoEnc << "1:a,b" << utf8;
    // Pure ASCII gives nothing to tell the encodings apart and is reported as Windows-1252.
    QTest::newRow("plain ASCII") << QByteArray("a|b") << autoEnc << "1:a,b" << cp;
    QTest::newRow("invalid UTF-8 late in the file is Windows-1252")
        << QByteArray("\xC3\xA1\r\n") + QByteArray(3 << 20, 'x') + QByteArray("\xE1")
        << autoEnc << QString::fromUtf8("1:Ã¡;2:") + QString(3 << 20, QLatin1Char('x')) + QString::fromUtf8("á") << cp;
    QTest::newRow("overlong form is no UTF-8") << QByteArray("\xC0\xAF") << autoEnc << QString::fromUtf8("1:À¯") << cp;
    QTest::newRow("forced UTF-8") << QByteArray("\xC3\xA1") << utf8 << QString::fromUtf8("1:á") << utf8;
    QTest::newRow("forced Windows-1252") << QByteArray("\xC3\xA1") << cp << QString::fromUtf8("1:Ã¡") << cp;
    // Each line decoded as QString::fromUtf8 decodes it: broken sequences, a mark inside the file.
    const QByteArray broken("a\xC3|\xE2\x82z\r\n\xEF\xBB\xBF" "b|\xF0\x9F\x98\r\n\xED\xA0\x80|\xC3");
    QStringList brokenLines;
    // The expected text comes from the same decoder: each line is split on LF, has a trailing CR
    // removed, and has each separator shown as a comma.
    for (const QByteArray& l : broken.split('\n')) brokenLines << QString::fromUtf8(l.endsWith('\r') ? l.chopped(1) : l).replace(QLatin1Char('|'), QLatin1Char(','));
    QTest::newRow("forced UTF-8, broken sequences") << broken << utf8
                                                    << QStringLiteral("1:%1;2:%2;3:%3").arg(brokenLines[0], brokenLines[1], brokenLines[2]) << utf8;
    QTest::newRow("character outside Windows-1252") << QByteArray("\xEF\xBB\xBF\xE2\x88\x9A|\xF0\x9F\x98\x80") << autoEnc
                                                    << QString::fromUtf8("1:√,😀") << utf8;
}

void TestTextReader::encodings()
{
    QFETCH(QByteArray, file);
    QFETCH(int, forced);
    QFETCH(QString, expected);
    QFETCH(int, seen);
    TextEncoding used = TextEncoding::Auto;
    QCOMPARE(readAllRecords(file, TextEncoding(forced), {}, &used), expected);
    QCOMPARE(int(used), seen);
}

void TestTextReader::overlongLineIsAnErrorOfItsOwn()
{
    // A line over the limit between two good ones, and an open quote that would reach past it.
    QTemporaryFile f;
    QVERIFY(f.open());
    f.write("1|a\r\n");
    const QByteArray block(1 << 20, 'x');
    for (int i = 0; i < 17; ++i) f.write(block);
    f.write("\r\n2|b\r\n\"abierto|3\r\n4|c\r\n");
    f.close();
    // The file is reopened after close so that reading starts at the first byte.
    QVERIFY(f.open());
    TextReader reader(&f, QLatin1Char('|'));
    TextRecord r;
    QStringList seen;
    qint64 held = 0;
    while (reader.next(r)) {
        seen << QString::number(r.line) + (r.error.isEmpty() ? QLatin1Char(':') + r.values.join(QLatin1Char(',')) : QStringLiteral("!") + r.error);
        // This tracks the longest raw text any record carried, to show that the overlong line is
        // not kept.
        held = std::max<qint64>(held, r.text.size());
    }
    QCOMPARE(seen, QStringList({"1:1,a", QString::fromUtf8("2!la línea supera los 16 MB"), "3:2,b", "4:\"abierto,3", "5:4,c"}));
    QVERIFY(held < 100);
    // The reader has consumed every byte, the skipped line included.
    QCOMPARE(reader.position(), f.size());
}

QTEST_GUILESS_MAIN(TestTextReader)
#include "tst_text_reader.moc"
