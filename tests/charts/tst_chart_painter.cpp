// The chart painter on images: decimated drawing shows what the full drawing shows, a lone
// spike among a million values stays visible, axis texts follow the locale, pies leave out
// what is not positive, and degenerate series keep finite axes. Set QB_CHART_PICTURES to a
// folder to keep the pictures of every type in 2-D, oblique 3-D and rotated 3-D.
#include "charts/ChartAxis.h"
#include "charts/ChartExport.h"
#include "charts/ChartPainter.h"

#include <QDir>
#include <QSvgRenderer>
#include <QTest>
#include <climits>
#include <cmath>
#include <limits>
#include <random>

using namespace qb::charts;

namespace {

// A NaN value stands for a null point in a series.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Value i gets label i + 1, so labels run from 1 to the number of values.
std::unique_ptr<ChartSeries> makeSeries(ChartType type, const std::vector<double>& values, const QString& title = "V")
{
    auto s = std::make_unique<ChartSeries>(type, title, LabelKind::Number);
    for (size_t i = 0; i < values.size(); ++i) s->append(values[i], double(i + 1));
    return s;
}

// The painter always uses the C locale here, so its texts do not depend on the machine running the
// test; decimate false draws every value.
QImage draw(const ChartModel& m, const ChartView& v, QSize size, bool decimate = true)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    ChartPainter cp(m, v, QLocale::c());
    cp.setDecimation(decimate);
    cp.paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

// Topmost and bottommost row of each column drawn in the series' blue (fill or outline),
// -1 where none.
std::vector<std::pair<int, int>> columnExtents(const QImage& img)
{
    std::vector<std::pair<int, int>> out(size_t(img.width()), {-1, -1});
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qBlue(line[x]) > qRed(line[x]) + 60) {
                auto& e = out[size_t(x)];
                if (e.first < 0) e.first = y;
                e.second = y;
            }
    }
    return out;
}

// No grid, so grid lines cannot mix with the series in the pixel checks.
ChartView flatView()
{
    ChartView v;
    v.view3D = false;
    v.grid = false;
    return v;
}

} // namespace

class TestChartPainter : public QObject {
    Q_OBJECT
private slots:
    void decimatedEqualsFull_data();
    void decimatedEqualsFull();
    void spikeAmongAMillionShows_data();
    void spikeAmongAMillionShows();
    void niceSteps_data();
    void niceSteps();
    void localeTexts_data();
    void localeTexts();
    void pieLeavesOutWhatIsNotPositive();
    void pieMergesTinySlices();
    void degenerateSeriesKeepFiniteAxes_data();
    void degenerateSeriesKeepFiniteAxes();
    void everyTypeInEveryView_data();
    void everyTypeInEveryView();
    void svgLoads();
};

void TestChartPainter::decimatedEqualsFull_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("gaps");
    QTest::newRow("lines") << int(ChartType::Lines) << false;
    QTest::newRow("lines with nulls") << int(ChartType::Lines) << true;
    QTest::newRow("areas") << int(ChartType::Areas) << false;
    QTest::newRow("points") << int(ChartType::Points) << false;
}

void TestChartPainter::decimatedEqualsFull()
{
    QFETCH(int, type);
    QFETCH(bool, gaps);
    // A fixed seed keeps the random walk the same on every run.
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0, 1);
    std::vector<double> values(20000);
    double y = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        y += step(rng);
        // With gaps, positions where i % 3000 lies from 2901 to 2999 are null, 99 of every 3000.
        // Every 97th value rises by 25 so there are narrow peaks to keep.
        values[i] = gaps && i % 3000 > 2900 ? kNaN : y + (i % 97 == 0 ? 25 : 0);
    }
    ChartModel m;
    m.addSeries(makeSeries(ChartType(type), values))->setColor(QColor(0x10, 0x20, 0xF0));
    const ChartView v = flatView();
    const QImage full = draw(m, v, QSize(800, 400), false);
    const QImage reduced = draw(m, v, QSize(800, 400), true);
    if (!qEnvironmentVariable("QB_CHART_PICTURES").isEmpty()) {
        full.save(qEnvironmentVariable("QB_CHART_PICTURES") + "/full.png");
        reduced.save(qEnvironmentVariable("QB_CHART_PICTURES") + "/reduced.png");
    }
    const auto a = columnExtents(full), b = columnExtents(reduced);
    // Each column's extent in one drawing lies within the other's over the column and its two
    // neighbours (a slanted edge may fall one column over), give or take a row.
    auto within = [](const std::vector<std::pair<int, int>>& one, const std::vector<std::pair<int, int>>& other, size_t x) {
        if (one[x].first < 0) return true;
        int top = INT_MAX, bottom = -1;
        // The neighbour window is clamped: for x = 0 it covers columns 0 and 1, and for the last
        // column it covers only the column and the one before it.
        for (size_t k = x > 0 ? x - 1 : 0; k <= std::min(x + 1, other.size() - 1); ++k)
            if (other[k].first >= 0) {
                top = std::min(top, other[k].first);
                bottom = std::max(bottom, other[k].second);
            }
        // If no neighbouring column in the other drawing has any blue, the column fails.
        return bottom >= 0 && one[x].first >= top - 1 && one[x].second <= bottom + 1;
    };
    int painted = 0;
    for (size_t x = 0; x < a.size(); ++x) {
        if (a[x].first >= 0) ++painted;
        QVERIFY2(within(a, b, x) && within(b, a, x),
                 qPrintable(QStringLiteral("column %1: full %2..%3, reduced %4..%5").arg(x)
                                .arg(a[x].first).arg(a[x].second).arg(b[x].first).arg(b[x].second)));
    }
    // More than 600 of the 800 columns must show the series, so an empty pair of drawings cannot
    // pass.
    QVERIFY(painted > 600);
}

void TestChartPainter::spikeAmongAMillionShows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("view3D");
    QTest::newRow("lines") << int(ChartType::Lines) << false;
    QTest::newRow("bars") << int(ChartType::Bars) << false;
    QTest::newRow("points") << int(ChartType::Points) << false;
    QTest::newRow("lines 3-D") << int(ChartType::Lines) << true;
    QTest::newRow("bars 3-D") << int(ChartType::Bars) << true;
}

void TestChartPainter::spikeAmongAMillionShows()
{
    QFETCH(int, type);
    QFETCH(bool, view3D);
    std::vector<double> values(1000000);
    std::mt19937 rng(3);
    // Every ordinary value lies from 0 to 0.99 in steps of 0.01.
    for (double& v : values) v = double(rng() % 100) / 100.0;
    // The spike is 1000 at index 777777 of 1000000, about 77.8 % of the way along; the other
    // values stay under 0.1 % of its height.
    values[777777] = 1000;
    ChartModel m;
    m.addSeries(makeSeries(ChartType(type), values))->setColor(QColor(0xF0, 0x10, 0x10));
    ChartView v = flatView();
    v.view3D = view3D;
    QImage img(1000, 500, QImage::Format_RGB32);
    QPainter p(&img);
    const ChartHits hits = ChartPainter(m, v, QLocale::c()).paint(p, img.rect());
    p.end();
    // The spike reaches the top fifth of the plot, near x = 77.8 % of its width; nothing else
    // rises above the bottom tenth.
    const QRectF plot = hits.plotRect;
    const int spikeX = int(plot.left() + 0.777777 * plot.width());
    bool spike = false, other = false;
    for (int y = int(plot.top()); y < int(plot.top() + plot.height() / 5); ++y)
        for (int x = int(plot.left()) + 1; x < int(plot.right() + hits.offset3D.x()); ++x) {
            const QRgb c = img.pixel(x, y);
            // Matches the series red 0xF0, 0x10, 0x10, not the greys of axes and texts.
            const bool series = qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
            if (!series) continue;
            // A hit counts as the spike within 3 pixels of its x, widened by the 3-D sideways
            // offset.
            if (std::abs(x - spikeX) <= 3 + int(hits.offset3D.x())) spike = true;
            else other = true;
        }
    QVERIFY(spike);
    QVERIFY(!other);
}

void TestChartPainter::niceSteps_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<double>("step");
    // Every row matches the smallest 1, 2 or 5 times a power of ten that is at least span /
    // maxTicks. For example, 100 / 7 ≈ 14.3 gives 20, 0.03 / 4 = 0.0075 gives 0.01, and 99999 / 5
    // ≈ 20000 gives 20000.
    QTest::newRow("100/10") << 100.0 << 10 << 10.0;
    QTest::newRow("100/7") << 100.0 << 7 << 20.0;
    QTest::newRow("100/3") << 100.0 << 3 << 50.0;
    QTest::newRow("1/10") << 1.0 << 10 << 0.1;
    QTest::newRow("0.03/4") << 0.03 << 4 << 0.01;
    QTest::newRow("99999/5") << 99999.0 << 5 << 20000.0;
}

void TestChartPainter::niceSteps()
{
    QFETCH(double, span);
    QFETCH(int, maxTicks);
    QFETCH(double, step);
    QCOMPARE(ChartAxis::niceStep(span, maxTicks), step);
    // The range crosses zero. Ticks must stay inside it, with 1e-9 of slack for rounding.
    const auto t = ChartAxis::ticks({-0.3 * span, 0.7 * span}, step);
    QVERIFY(!t.empty());
    QVERIFY(t.front() >= -0.3 * span - 1e-9 && t.back() <= 0.7 * span + 1e-9);
}

void TestChartPainter::localeTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("tick");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("mark");
    // The mark is the label followed by the value's share. Values 1 and 3 make 4, so the first
    // point is 25 %.
    QTest::newRow("es_EC") << "es_EC" << "1.234,5" << "17/12/26" << "1.234,5 25 %";
    QTest::newRow("de_DE") << "de_DE" << "1.234,5" << "17.12.26" << "1.234,5 25 %";
    QTest::newRow("en_US") << "en_US" << "1,234.5" << "12/17/26" << "1,234.5 25 %";
}

void TestChartPainter::localeTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, tick);
    QFETCH(QString, date);
    QFETCH(QString, mark);
    const QLocale l(locale);
    QCOMPARE(ChartAxis::tickText(1234.5, 0.5, l), tick);
    ChartSeries dates(ChartType::Lines, "D", LabelKind::Date);
    // A date label is stored as its Julian day number.
    dates.append(1, double(QDate(2026, 12, 17).toJulianDay()));
    QCOMPARE(dates.labelText(0, l), date);
    ChartSeries numbers(ChartType::Bars, "N", LabelKind::Number);
    numbers.append(1, 1234.5);
    numbers.append(3, 2.0);
    QCOMPARE(numbers.markText(0, l), mark);
}

void TestChartPainter::pieLeavesOutWhatIsNotPositive()
{
    ChartSeries s(ChartType::Pie, "P", LabelKind::Text);
    s.append(5, QStringLiteral("a"));
    s.append(-3, QStringLiteral("b"));
    s.append(0, QStringLiteral("c"));
    s.append(kNaN, QStringLiteral("d"));
    s.append(15, QStringLiteral("e"));
    // Of 5, -3, 0, NaN and 15, only 5 and 15 are positive, at indices 0 and 4. 5 of 20 gives "a 25
    // %", and the left-out b shows 0 %.
    const auto slices = ChartPainter::pieSlices(s);
    QCOMPARE(slices.size(), size_t(2));
    QCOMPARE(slices[0].index, qint64(0));
    QCOMPARE(slices[1].index, qint64(4));
    QCOMPARE(s.markText(0, QLocale::c()), QStringLiteral("a 25 %"));
    QCOMPARE(s.markText(1, QLocale::c()), QStringLiteral("b 0 %"));

    // Nothing positive: an empty pie with 0 % marks, drawn without a slice.
    ChartModel m;
    auto zero = std::make_unique<ChartSeries>(ChartType::Pie, "Z", LabelKind::Text);
    zero->append(0, QStringLiteral("x"));
    zero->append(-2, QStringLiteral("y"));
    zero->setMarksVisible(true);
    ChartSeries* z = m.addSeries(std::move(zero));
    QVERIFY(ChartPainter::pieSlices(*z).empty());
    QCOMPARE(z->markText(1, QLocale::c()), QStringLiteral("y 0 %"));
    for (bool view3D : {false, true}) {
        ChartView v;
        v.view3D = view3D;
        QImage img(300, 300, QImage::Format_RGB32);
        QPainter p(&img);
        const ChartHits hits = ChartPainter(m, v, QLocale::c()).paint(p, img.rect());
        // The painter still reports a pie, with no shapes in the hits.
        QVERIFY(hits.pie);
        QVERIFY(hits.shapes.empty());
    }
}

void TestChartPainter::pieMergesTinySlices()
{
    ChartSeries s(ChartType::Pie, "P", LabelKind::Number);
    s.append(1000, 1.0);
    // 300 values of 0.001 sit between 1000 and 400, for a total of 1400.3.
    for (int i = 0; i < 300; ++i) s.append(0.001, double(i));
    s.append(400, 2.0);
    const auto slices = ChartPainter::pieSlices(s);
    QCOMPARE(slices.size(), size_t(3));
    // The tiny values merge into one last slice with index -1. It counts all 300 and holds their
    // sum, 0.3.
    QCOMPARE(slices.back().index, qint64(-1));
    QCOMPARE(slices.back().merged, qint64(300));
    QVERIFY(std::abs(slices.back().value - 0.3) < 1e-9);
}

void TestChartPainter::degenerateSeriesKeepFiniteAxes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("valueMin");
    QTest::addColumn<double>("valueMax");
    // One distinct value v gives the range v - 0.5 to v + 0.5, so 7 gives 6.5 to 7.5. With no
    // finite value, the range is -0.5 to 0.5.
    QTest::newRow("single point") << int(ChartType::Lines) << QList<double>{7} << 6.5 << 7.5;
    QTest::newRow("equal values") << int(ChartType::Points) << QList<double>{3, 3, 3} << 2.5 << 3.5;
    QTest::newRow("only nulls") << int(ChartType::Lines) << QList<double>{kNaN, kNaN} << -0.5 << 0.5;
    QTest::newRow("zero bars") << int(ChartType::Bars) << QList<double>{0, 0} << -0.5 << 0.5;
    QTest::newRow("no values") << int(ChartType::Areas) << QList<double>{} << -0.5 << 0.5;
}

void TestChartPainter::degenerateSeriesKeepFiniteAxes()
{
    QFETCH(int, type);
    QFETCH(QList<double>, values);
    QFETCH(double, valueMin);
    QFETCH(double, valueMax);
    ChartModel m;
    m.addSeries(makeSeries(ChartType(type), std::vector<double>(values.begin(), values.end())));
    const AxisRanges a = m.automaticRanges();
    QCOMPARE(a.value.min, valueMin);
    QCOMPARE(a.value.max, valueMax);
    QVERIFY(a.label.span() > 0);
    ChartView v;
    // Five zooms at 120 % and scrolls both ways must leave finite ranges with a positive span.
    for (int i = 0; i < 5; ++i) v.zoomPercent(120, a);
    v.scroll(true, 10, a);
    v.scroll(false, -10, a);
    const AxisRanges r = v.ranges(a);
    QVERIFY(std::isfinite(r.value.min) && std::isfinite(r.value.max) && r.value.span() > 0);
    QVERIFY(std::isfinite(r.label.min) && std::isfinite(r.label.max) && r.label.span() > 0);
    const QImage img = draw(m, v, QSize(300, 200));
    QVERIFY(!img.isNull());
}

void TestChartPainter::everyTypeInEveryView_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("view"); // 0 flat, 1 oblique, 2 rotated
    // These names serve only as row tags; t itself is cast to ChartType, so the order of names
    // follows the enum's values 0 to 5.
    const char* names[] = {"lines", "areas", "points", "bars", "pie", "hbars"};
    const char* views[] = {"2d", "oblique", "rotated"};
    for (int t = 0; t < 6; ++t)
        for (int w = 0; w < 3; ++w)
            QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(names[t], views[w]))) << t << w;
}

void TestChartPainter::everyTypeInEveryView()
{
    QFETCH(int, type);
    QFETCH(int, view);
    ChartModel m;
    for (int k = 0; k < 2; ++k) {
        auto s = std::make_unique<ChartSeries>(ChartType(type), QStringLiteral("Serie %1").arg(k + 1), LabelKind::Text);
        s->setMarksVisible(k == 0);
        // For the second series at i = 5: 2 × (10 + 8·sin 4.5) ≈ 4.36, minus 30 gives about -25.6,
        // so one value falls below zero.
        for (int i = 0; i < 12; ++i)
            s->append((k + 1) * (10 + 8 * std::sin(i * 0.7 + k)) - (k == 1 && i == 5 ? 30 : 0),
                      QLocale::c().monthName(i + 1, QLocale::ShortFormat));
        m.addSeries(std::move(s));
    }
    ChartView v;
    v.view3D = view > 0;
    // View 1 is the oblique 3-D view; view 2 keeps orthogonal false with the 340° rotation and
    // elevation.
    v.orthogonal = view == 1;
    v.rotation = 340;
    v.elevation = 340;
    v.legend = true;
    v.title = QStringList{QStringLiteral("Ventas por mes")};
    const QImage img = ChartExport::image(m, v, QSize(640, 400), QLocale::c());
    // Both series' colours appear (the pie: slices of the palette), so something was drawn.
    int coloured = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Saturation above 80 leaves out the white, black and grey of background, axes and
            // texts.
            if (c.saturation() > 80) ++coloured;
        }
    QVERIFY2(coloured > 400, qPrintable(QString::number(coloured)));
    const QString dir = qEnvironmentVariable("QB_CHART_PICTURES");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        img.save(dir + QStringLiteral("/%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
    }
}

void TestChartPainter::svgLoads()
{
    ChartModel m;
    m.addSeries(makeSeries(ChartType::Bars, {1, 4, 2, 8}));
    ChartView v;
    // The title holds <, &, > and quotes, so the SVG must escape them to stay valid.
    v.title = QStringList{QStringLiteral("Saldo <&> \"clientes\"")};
    const QByteArray svg = ChartExport::svg(m, v, QSize(500, 300), QStringLiteral("Saldo"), QLocale::c());
    QSvgRenderer r(svg);
    QVERIFY(r.isValid());
    // The view box must equal the requested 500 × 300 size.
    QCOMPARE(r.viewBox(), QRect(0, 0, 500, 300));
    QVERIFY(svg.contains("Saldo &lt;&amp;&gt;"));
}

QTEST_MAIN(TestChartPainter)
#include "tst_chart_painter.moc"
