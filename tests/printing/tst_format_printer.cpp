// The print format language over a recording sink: codes, broken codes, tab columns and
// their clipping, values that look like codes, measurement per font, tab stop limits, size
// codes that are no positive whole number, and the state jobs share.
#include "printing/FormatPrinter.h"
#include "printing/PageRecorder.h"
#include "printing/PrintError.h"
#include "printing/TextMetrics.h"

#include <QImage>
#include <QtTest>
#include <cmath>

using namespace qb;

namespace {

// Returns the engine's starting font with only the point size changed. The family is left as the
// engine sets it.
PrintFont courier(int size)
{
    PrintFont f = FormatPrinter::initialFont();
    f.pointSize = size;
    return f;
}

// Starts a document on a recording sink and collects format errors into a list. The sink is
// declared before the engine, so it is already built when the engine takes its address.
struct Job {
    PageRecorder sink;
    FormatPrinter engine{&sink};
    QStringList errors;
    Job()
    {
        engine.setFormatErrorHandler([this](const QString& e) { errors << e; });
        engine.StartDocument();
    }
    // Ends the document at most once, so calling page() again does not end it a second time. It
    // then returns the first recorded page.
    const Page& page() { if (engine.documentOpen()) engine.EndDocument(); return sink.pages().front(); }
};

} // namespace

class TestFormatPrinter : public QObject {
    Q_OBJECT
private slots:
    void referenceWidths_data();
    void referenceWidths();
    void lines_data();
    void lines();
    void tabColumnsAndClipping();
    void valuesAreNeverCodes();
    void measurementFollowsTheFont();
    void tabStopLimits();
    void badSizeCode_data();
    void badSizeCode();
    void jobsShareStateButReportErrorsOncePerJob();
};

void TestFormatPrinter::referenceWidths_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    for (const char* family : {"Courier New", "Arial"}) {
        QTest::addRow("%s plain", family) << family << "Cliente 1234";
        QTest::addRow("%s accents", family) << family << QString::fromUtf8("Muñoz Ibáñez, Ángela");
        // A long line of wide letters checks that widths well past a normal line still match.
        QTest::addRow("%s long", family) << family << QString(230, 'W') + "  x";
        QTest::addRow("%s greek", family) << family << QString::fromUtf8("Ωμέγα");
    }
}

// A device at 11811 dots per metre is about 300 dpi. std::nearbyint under the default rounding
// mode rounds halves to the even integer.
void TestFormatPrinter::referenceWidths()
{
    // Widths are those of QFontMetricsF at 300 dpi, hinting off, rounded half to even,
    // however they are computed.
    QFETCH(QString, family);
    QFETCH(QString, text);
    PrintFont font = courier(10);
    font.family = family;
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(11811);
    device.setDotsPerMeterY(11811);
    const QFontMetricsF reference(font.font(), &device);
    QCOMPARE(TextMetrics::shared().width(font, text), int(std::nearbyint(reference.horizontalAdvance(text))));
    QCOMPARE(TextMetrics::shared().height(font), int(std::nearbyint(reference.height())));
}

void TestFormatPrinter::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("advancePoints");  // y advances by the height of "H" at this size; 0: no advance
    QTest::addColumn<QString>("family");     // of the first text
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QStringList>("errors");
    const QString cn = QStringLiteral("Courier New");
    // Even an empty line advances by the height of the current 10-point font.
    QTest::newRow("empty line") << "" << QStringList() << 10 << cn << 10 << false << QStringList();
    // The line advances by the 24-point height, yet the text is drawn at the size in force when it
    // starts, 8 points.
    QTest::newRow("24 then 8") << "~FBFS24~FE~FBFS8~FEabc" << QStringList{"abc"} << 24 << cn << 8 << false << QStringList();
    QTest::newRow("name with a blank") << FormatPrinter::FontNameCode("Times New Roman") + "x" << QStringList{"x"} << 10
                                       << "Times New Roman" << 10 << false << QStringList();
    // An end marker with no begin marker is printed as ordinary text.
    QTest::newRow("end marker alone") << "a~FEb" << QStringList{"a~FEb"} << 10 << cn << 10 << false << QStringList();
    // An unterminated code is reported once through the handler. The text before it is printed,
    // and y stays put so x remains just after "abc".
    QTest::newRow("no end marker") << "abc~FBFb" << QStringList{"abc"} << 0 << cn << 10 << false
                                   << QStringList{"Error de formato de cadena : ~FBFb"};
    // An upper-case B does not turn on bold and raises no error.
    QTest::newRow("upper-case B") << "~FBFB~FEx" << QStringList{"x"} << 10 << cn << 10 << false << QStringList();
    QTest::newRow("bold then text") << "~FBFb~FEx~FBFn~FEy" << QStringList{"x", "y"} << 10 << cn << 10 << true << QStringList();
    QTest::newRow("too short a code") << "~FBF~FEx~FB~FE" << QStringList{"x"} << 10 << cn << 10 << false << QStringList();
    QTest::newRow("codes only") << "~FBFS14~FE" << QStringList() << 14 << cn << 14 << false << QStringList();
}

void TestFormatPrinter::lines()
{
    QFETCH(QString, line);
    QFETCH(QStringList, texts);
    QFETCH(int, advancePoints);
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(QStringList, errors);

    Job job;
    job.engine.SetPrintPos(300, 500);
    job.engine.PrintLine(line);
    PrintFont advanceFont = courier(advancePoints);
    advanceFont.family = family;
    const int expectedY = 500 + (advancePoints ? TextMetrics::shared().height(advanceFont) : 0);
    QCOMPARE(job.engine.GetPrintY(), expectedY);
    // A completed line puts x back at the left margin. Without the advance, x sits after the
    // printed "abc".
    QCOMPARE(job.engine.GetPrintX(), advancePoints ? FormatPrinter::LeftMargin : 300 + TextMetrics::shared().width(courier(10), "abc"));
    QCOMPARE(job.errors, errors);
    const Page& page = job.page();
    QCOMPARE(page.texts(), texts);
    if (!texts.isEmpty()) {
        // The first recorded item is the first text, drawn at the starting position of 300, 500.
        const auto& first = std::get<TextItem>(page.items.front());
        QCOMPARE(first.pos, QPoint(300, 500));
        const PrintFont& f = page.fonts[first.font];
        QCOMPARE(f.family, family);
        QCOMPARE(f.pointSize, size);
        QCOMPARE(f.bold, bold);
    }
}

// Tc clears the stops and each Tp records the current x as a stop. Tt then jumps to the next stop.
// A text wider than its column is clipped, and a text that fits carries no clip.
void TestFormatPrinter::tabColumnsAndClipping()
{
    Job job;
    FormatPrinter& e = job.engine;
    e.PrintLine("~FBFS10~FE~FBTc~FE~FBTp~FENombre  ~FBTp~FECiudad  ~FBTp~FE");
    TextMetrics& m = TextMetrics::shared();
    const int stop1 = FormatPrinter::LeftMargin + m.width(courier(10), "Nombre  ");
    const int stop2 = stop1 + m.width(courier(10), "Ciudad  ");
    // The stops fall at the left margin, then after "Nombre  ", then after "Ciudad  ", each
    // measured in 10-point Courier.
    QCOMPARE(e.tabStops(), (QList<int>{FormatPrinter::LeftMargin, stop1, stop2}));

    const int y = e.GetPrintY();
    e.PrintLine("~FBTt~FEAna~FBTt~FEQuito largo de verdad~FBTt~FE");
    const Page& page = job.page();
    const TextItem* ana = page.findText("Ana");
    const TextItem* city = page.findText("Quito largo de verdad");
    QVERIFY(ana && city);
    QCOMPARE(ana->pos, QPoint(FormatPrinter::LeftMargin, y));
    QCOMPARE(city->pos, QPoint(stop1, y));
    QVERIFY(ana->clip.isNull());  // fits its column: no clip
    const int right = stop2 - e.widthM();
    // The clip ends one M-width before the next stop. QRect corners are inclusive, hence the minus
    // one on both ends.
    QCOMPARE(city->clip, QRect(QPoint(stop1, y), QPoint(right - 1, y + e.heightH() - 1)));
}

void TestFormatPrinter::valuesAreNeverCodes()
{
    Job job;
    FormatLine row;
    // Texts added with text() are printed literally even when they look like codes. They change no
    // font and raise no error.
    row.code(u't').text("a~FBFS40~FEb").code(u't').text("~FBFb");
    job.engine.PrintLine(FormatLine().code(u'c').code(u'p').text("xxxxxxxxxxxxxxxxxxxx").code(u'p'));
    const int y = job.engine.GetPrintY();
    job.engine.PrintLine(row);
    QVERIFY(job.errors.isEmpty());
    QCOMPARE(job.engine.currentFont(), FormatPrinter::initialFont());
    // The row advances by the 10-point height because the code-like 40-point text never took
    // effect.
    QCOMPARE(job.engine.GetPrintY(), y + TextMetrics::shared().height(courier(10)));
    QCOMPARE(job.page().texts(), (QStringList{"xxxxxxxxxxxxxxxxxxxx", "a~FBFS40~FEb", "~FBFb"}));
}

void TestFormatPrinter::measurementFollowsTheFont()
{
    Job job;
    // LineHeightOf measures with the current font, so a size code printed in between changes its
    // result.
    const int h10 = job.engine.LineHeightOf("H");
    job.engine.PrintLine("~FBFS24~FE");
    const int h24 = job.engine.LineHeightOf("H");
    QCOMPARE(h10, TextMetrics::shared().height(courier(10)));
    QCOMPARE(h24, TextMetrics::shared().height(courier(24)));
    QVERIFY(h24 > 2 * h10);
    // Measuring keeps the position and the font.
    job.engine.SetPrintPos(123, 456);
    // MeasureLine applies the 8-point code only for the measurement. Position and font stay as
    // they were.
    QCOMPARE(job.engine.MeasureLine("~FBFS8~FEab").width(), TextMetrics::shared().width(courier(8), "ab"));
    QCOMPARE(job.engine.GetPrintX(), 123);
    QCOMPARE(job.engine.currentFont().pointSize, 24);
}

void TestFormatPrinter::tabStopLimits()
{
    Job job;
    FormatPrinter& e = job.engine;
    e.PrintLine("~FBTc~FE");
    // Sixty lines each ask for one more stop, and the stop list ends at exactly MaxTabStops
    // entries.
    for (int i = 0; i < 60; ++i) e.PrintLine(QStringLiteral("x~FBTp~FE"));
    QCOMPARE(e.tabStops().size(), FormatPrinter::MaxTabStops);
    e.ClearTabStops();
    e.SetPrintPos(250, e.GetPrintY());
    // With no stops left, Tt leaves x where SetPrintPos put it.
    e.PrintLine("~FBTt~FEz");
    const TextItem* z = job.page().findText("z");
    QVERIFY(z);
    QCOMPARE(z->pos.x(), 250);
}

void TestFormatPrinter::badSizeCode_data()
{
    QTest::addColumn<QString>("argument");
    // Each row name is the argument itself, and the blank argument is named "empty".
    for (const char* a : {"x", "0", "-3", "1.5", ""}) QTest::newRow(a[0] ? a : "empty") << QString::fromLatin1(a);
}

// A size that is not a positive whole number throws PrintError instead of going to the handler. y
// and the 10-point font are left as they were before the line.
void TestFormatPrinter::badSizeCode()
{
    QFETCH(QString, argument);
    Job job;
    const int y = job.engine.GetPrintY();
    try {
        job.engine.PrintLine("ab~FBFS" + argument + "~FEcd");
        QFAIL("no error");
    } catch (const PrintError& e) {
        QVERIFY2(e.message().contains("no es un tamaño de letra válido"), qPrintable(e.message()));
    }
    QCOMPARE(job.engine.GetPrintY(), y);
    QCOMPARE(job.engine.currentFont().pointSize, 10);
}

// One engine runs two jobs. Position and page number are reset at each start and each new page.
// Font and tab stops carry over between jobs. A repeated format error is reported only once in a
// job.
void TestFormatPrinter::jobsShareStateButReportErrorsOncePerJob()
{
    PageRecorder sink;
    FormatPrinter e(&sink);
    QStringList errors;
    e.setFormatErrorHandler([&](const QString& t) { errors << t; });
    e.StartDocument();
    QCOMPARE(e.PageNumber(), 1);
    QCOMPARE(QPoint(e.GetPrintX(), e.GetPrintY()), QPoint(100, 100));
    e.PrintLine("~FBFS14~FE~FBFi~FEone~FBTc~FE~FBTp~FE");
    e.PrintLine("bad ~FBFb");
    e.NewPage();
    QCOMPARE(e.PageNumber(), 2);
    QCOMPARE(QPoint(e.GetPrintX(), e.GetPrintY()), QPoint(100, 100));
    e.PrintLine("bad ~FBFb");
    e.EndDocument();
    QCOMPARE(sink.pages().size(), size_t(2));
    QCOMPARE(sink.state(), PageRecorder::State::Ended);
    // The same bad code on both pages of the first job gives a single report.
    QCOMPARE(errors.size(), 1);

    e.StartDocument();
    QCOMPARE(e.currentFont().pointSize, 14);  // the font carries over
    QVERIFY(e.currentFont().italic);
    QCOMPARE(e.tabStops().size(), 1);
    e.PrintLine("bad ~FBFb");
    QCOMPARE(errors.size(), 2);  // a new job reports again
    // Aborting marks the sink aborted rather than ended.
    e.AbortDocument();
    QCOMPARE(sink.state(), PageRecorder::State::Aborted);
}

QTEST_MAIN(TestFormatPrinter)
#include "tst_format_printer.moc"
