// The chart window's rules, driven through its controls and the scripted dialog seam: the
// column lists, adding series, type entries, legend clicks, zoom and scroll ends, the
// elevation's bounds, the 3-D controls, the value cursor, series outliving their data set,
// reads cancelled or failing, and the picture going to a file, the clipboard and a printer.
#include "MemoryDataSet.h"

#include "charts/ChartSeries.h"
#include "chartui/ChartWidget.h"
#include "chartui/TfrmChartData.h"
#include "db/FieldType.h"
#include "ui/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qb;
using namespace qb::charts;

namespace {

// MES (text), CANT (integer 0, 10, 20 ...), MONTO (BCD), FECHA (date), NOTA (text).
std::unique_ptr<MemoryDataSet> salesData(qint64 rows = 11)
{
    // The value function below switches on each field's position in this list, so reordering these
    // definitions changes which values every field returns.
    QVector<FieldDef> f{{"MES", ftString, 10, 0, false, {}},   {"CANT", ftInteger, 9, 0, false, {}},
                        {"MONTO", ftBCD, 12, 2, false, {}},   {"FECHA", ftDate, 0, 0, false, {}},
                        {"NOTA", ftString, 20, 0, false, {}}};
    // Values are computed on each read and never stored. Row 4, for example, reads MES "M5", CANT
    // 40 and MONTO 4 × 1.5 = 6.0, the numbers the series tests check.
    auto ds = std::make_unique<MemoryDataSet>(f, rows, [](qint64 row, int field) -> QVariant {
        switch (field) {
        case 0: return QStringLiteral("M%1").arg(row + 1);
        case 1: return int(row * 10);
        // Row 3 gives an invalid QVariant, so MONTO has one null; the tests expect it to become a
        // NaN gap in the series.
        case 2: return row == 3 ? QVariant() : QVariant(row * 1.5);
        case 3: return QDate(2026, 1, 1).addDays(row);
        default: return QStringLiteral("n");
        }
    });
    // Returned already open; MemoryDataSet's destructor calls Close(), so callers only need to
    // drop the pointer.
    ds->Open();
    return ds;
}

// Member order matters: data is built before w and destroyed after it, so the window never
// outlives the data set it was shown with unless a test resets data itself.
struct Window {
    std::unique_ptr<MemoryDataSet> data = salesData();
    TfrmChartData w;
    Window()
    {
        w.resize(900, 600);
        // The chart's title is the text the columnLists test later expects as the window title.
        w.ShowChart(QStringLiteral("Graficar datos"), data.get(), false);
        // QVERIFY in a constructor only returns early on failure; the failure is still recorded
        // for the running test.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // Adds a series of CANT labelled by MES, of the current type.
    void addCant()
    {
        // Selecting by text keeps the helper independent of where MES and CANT sit in the two
        // lists.
        w.cboXaxisColName->setCurrentText(QStringLiteral("MES"));
        w.cboValuesColName->setCurrentText(QStringLiteral("CANT"));
        w.sbtnAddSerie->click();
    }
    // The axis ends come from the chart widget's hit data, not from the model, so they reflect
    // zoom and scroll.
    AxisRanges ranges() { return w.DBChart->hits().ranges; }
};

// Sends a plain move with no button held straight to the widget, so the window's mouse-move
// handling runs before the next check.
void moveMouse(QWidget* w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Item texts in combo order, for comparing a whole list at once.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

} // namespace

// Each private slot is one test; a slot with a _data twin runs once per row that twin adds.
class TestChartWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test, so the copy checks only see what that test put on the clipboard.
    void init() { QApplication::clipboard()->clear(); }
    void columnLists_data();
    void columnLists();
    void addSeriesSetsTitleLegendAndMarks();
    void typeEntries();
    void legendRowPicksSeries_data();
    void legendRowPicksSeries();
    void zoomPressesGiveExactEnds_data();
    void zoomPressesGiveExactEnds();
    void scrollButtons_data();
    void scrollButtons();
    void elevationBounds();
    void rotationBarAndControls3D();
    void valueCursor_data();
    void valueCursor();
    void seriesOutliveTheirDataSet();
    void escDuringReadAddsNothing();
    void failedReadShowsTheMessage();
    void saveCopyAndPrint();
};

void TestChartWindow::columnLists_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QStringList>("values");
    // Of these 13 types, F0 (string), F7 (date), F11 (boolean) and F12 (memo) are left out of the
    // value list, while auto-increment, large integer and FMT BCD fields count as numbers.
    QTest::newRow("numbers, BCD and others")
        << QList<int>{ftString, ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftDate, ftAutoInc, ftLargeint,
                      ftFMTBcd, ftBoolean, ftMemo}
        << QStringList{"F1", "F2", "F3", "F4", "F5", "F6", "F8", "F9", "F10"};
    // With no numeric field the value list is empty, its current index is -1, and an added series
    // still appears but holds no points.
    QTest::newRow("no numeric field") << QList<int>{ftString, ftDate, ftBoolean} << QStringList{};
}

void TestChartWindow::columnLists()
{
    QFETCH(QList<int>, types);
    QFETCH(QStringList, values);
    QVector<FieldDef> fields;
    QStringList all;
    for (int i = 0; i < types.size(); ++i) {
        // Names follow the position in the type list, F0 first, matching the expected lists above.
        fields.push_back({QStringLiteral("F%1").arg(i), TFieldType(types[i]), 10, 0, false, {}});
        all << fields.back().name;
    }
    // Every field reads as its row number whatever its declared type, over 3 rows.
    MemoryDataSet ds(fields, 3, [](qint64 row, int) { return QVariant(int(row)); });
    ds.Open();
    ScriptedDialogService seam;
    TfrmChartData w;
    w.ShowChart(QStringLiteral("Graficar datos"), &ds, false);
    QCOMPARE(w.windowTitle(), QStringLiteral("Graficar datos"));
    QCOMPARE(items(w.cboXaxisColName), all);
    QCOMPARE(items(w.cboValuesColName), values);
    QCOMPARE(w.cboXaxisColName->currentIndex(), 0);
    // An empty combo box reports -1 as its current index.
    QCOMPARE(w.cboValuesColName->currentIndex(), values.isEmpty() ? -1 : 0);
    // Called directly even when no value column exists; it must add one series and raise nothing
    // the seam counts as a problem.
    w.AddSeries();
    QCOMPARE(w.model().seriesCount(), 1);
    QCOMPARE(w.model().series(0)->count(), values.isEmpty() ? 0 : 3);
    QVERIFY(seam.problems().isEmpty());
}

void TestChartWindow::addSeriesSetsTitleLegendAndMarks()
{
    Window win;
    TfrmChartData& w = win.w;
    QCOMPARE(w.model().seriesCount(), 0);
    win.addCant();
    const ChartSeries* first = w.model().series(0);
    QCOMPARE(first->title(), QStringLiteral("CANT"));
    QCOMPARE(first->type(), ChartType::Bars);
    // The default salesData has 11 rows, so the series has 11 points.
    QCOMPARE(first->count(), qint64(11));
    QCOMPARE(first->labelText(4), QStringLiteral("M5"));
    QVERIFY(!first->marksVisible());
    // With a single series the legend entry stays unchecked and the view has no legend.
    QVERIFY(!w.mnuLegend->isChecked());
    QVERIFY(!w.view().legend);

    // Marks are switched on before the second series is added, so only that series picks them up.
    w.mnuMarks->trigger();
    w.cboValuesColName->setCurrentText(QStringLiteral("MONTO"));
    w.mnuAddSerie->trigger();
    QCOMPARE(w.model().seriesCount(), 2);
    const ChartSeries* second = w.model().series(1);
    QVERIFY(second->marksVisible());
    QVERIFY(!first->marksVisible()); // the entry applies to series added later
    QVERIFY(std::isnan(second->value(3)));  // the null value is a gap
    QCOMPARE(second->value(4), 6.0);
    // A second series turns the legend on and lays out a legend rectangle.
    QVERIFY(w.mnuLegend->isChecked());
    QVERIFY(!w.DBChart->hits().legendRect.isEmpty());

    w.DeleteSeries(0);
    QCOMPARE(w.model().seriesCount(), 1);
    QVERIFY(w.mnuLegend->isChecked()); // deleting down to one keeps the legend
    QVERIFY(!w.DBChart->hits().legendRect.isEmpty());
    w.mnuClearSeries->trigger();
    QCOMPARE(w.model().seriesCount(), 0);
}

void TestChartWindow::typeEntries()
{
    Window win;
    TfrmChartData& w = win.w;
    // Six chart-type entries; entry 3 starts checked and entry 5 starts disabled.
    QCOMPARE(w.mnuChartTypes.size(), 6);
    QCOMPARE(w.chartType(), 3);
    QVERIFY(w.mnuChartTypes[3]->isChecked());
    QVERIFY(!w.mnuChartTypes[5]->isEnabled());
    w.mnuChartTypes[0]->trigger();
    QCOMPARE(w.chartType(), 0);
    QVERIFY(w.mnuChartTypes[0]->isChecked());
    QVERIFY(!w.mnuChartTypes[3]->isChecked());
    w.mnuChartTypes[0]->trigger(); // already checked: nothing changes
    QCOMPARE(w.chartType(), 0);
    QVERIFY(w.mnuChartTypes[0]->isChecked());
    w.mnuChartTypes[4]->trigger();
    win.addCant();
    QCOMPARE(w.model().series(0)->type(), ChartType::Pie);
    int checked = 0;
    // The entries behave as an exclusive set: after all the triggers exactly one stays checked.
    for (QAction* a : w.mnuChartTypes) checked += a->isChecked();
    QCOMPARE(checked, 1);
}

void TestChartWindow::legendRowPicksSeries_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<double>("fraction"); // of the legend's height, from its top
    QTest::addColumn<int>("expected");
    // The picked row is the fraction times the series count, rounded down: 5 series at 0.39 gives
    // 1.95, row 1; at 0.99 gives 4.95, row 4; one series always gives row 0.
    QTest::newRow("1 series, low") << 1 << 0.9 << 0;
    QTest::newRow("2 series, first") << 2 << 0.2 << 0;
    QTest::newRow("2 series, second") << 2 << 0.7 << 1;
    QTest::newRow("5 series, third") << 5 << 0.5 << 2;
    QTest::newRow("5 series, second") << 5 << 0.39 << 1;
    QTest::newRow("5 series, last") << 5 << 0.99 << 4;
}

void TestChartWindow::legendRowPicksSeries()
{
    QFETCH(int, series);
    QFETCH(double, fraction);
    QFETCH(int, expected);
    Window win;
    TfrmChartData& w = win.w;
    ScriptedDialogService seam;
    for (int i = 0; i < series; ++i) win.addCant();
    // The answer is queued before the rename, so the seam hands it to the input dialog that
    // mnuSerieNameClick opens.
    seam.answerInput(QStringLiteral("Ventas de artículos por mes"));
    w.mnuSerieNameClick(); // renames series 0
    // Forced on because with one series the legend would otherwise stay off.
    w.mnuLegend->setChecked(true);
    const ChartHits& hits = w.DBChart->hits();
    const QRectF legend = hits.legendRect;
    QVERIFY(!legend.isEmpty());
    const QPoint at(int(legend.center().x()), int(legend.top() + fraction * legend.height()));
    // A right click over the legend picks the series of that row and opens the series menu.
    QTest::mouseClick(w.DBChart, Qt::RightButton, {}, at);
    QCOMPARE(w.seriesUnderMouse(), expected);
    const QString title = w.model().series(expected)->title();
    // The menu shows at most 12 characters of the title, so the long rename reads "Ventas de ar".
    QCOMPARE(w.mnuSerieName->text(), QStringLiteral("Rotular [ ") + title.left(12) + QStringLiteral(" ] .."));
    if (expected == 0) QCOMPARE(w.mnuSerieName->text(), QStringLiteral("Rotular [ Ventas de ar ] .."));
    const double per = legend.height() / series;
    // The menu opens at the legend's right edge, below the picked row: with a legend 100 high, 5
    // series and row 2, at top + 3 × 20 = top + 60. With one series it opens at the top.
    const QPoint popup(int(legend.right()), int(series < 2 ? legend.top() : legend.top() + (expected + 1) * per));
    QCOMPARE(w.lastPopupPosition(), popup);
    QVERIFY(w.pmnuSeries->isVisible());
    w.pmnuSeries->close();
    // The rename dialog's title still named the series by its old title, CANT, and asked for the
    // legend text.
    QCOMPARE(seam.lastRequest().title, QStringLiteral("Serie : CANT"));
    QCOMPARE(seam.lastRequest().text, QStringLiteral("Leyenda"));
}

void TestChartWindow::zoomPressesGiveExactEnds_data()
{
    // Lines over 11 points valued 0..100: label axis 0..10, value axis 0..100.
    QTest::addColumn<QString>("presses"); // i: Acercar, o: Alejar, r: Reset Zoom
    QTest::addColumn<QList<double>>("ends"); // label min, max, value min, max
    QTest::addColumn<bool>("resetEnabled");
    QTest::newRow("none") << "" << QList<double>{0, 10, 0, 100} << false;
    // Zooming in cuts 20 % of each span from both ends: 0..10 loses 2 per side to give 2..8, and
    // 0..100 gives 20..80.
    QTest::newRow("in") << "i" << QList<double>{2, 8, 20, 80} << true;
    QTest::newRow("out") << "o" << QList<double>{-2, 12, -20, 120} << true;
    // After one zoom in the spans are 6 and 60, so zooming out adds 1.2 and 12 per side: 0.8..9.2
    // and 8..92.
    QTest::newRow("in, out") << "io" << QList<double>{0.8, 9.2, 8, 92} << true;
    // A second zoom in removes 20 % of the span of 6, 1.2 per side, giving 3.2..6.8; the value
    // axis gives 32..68.
    QTest::newRow("in, in") << "ii" << QList<double>{3.2, 6.8, 32, 68} << true;
    QTest::newRow("in, out, reset") << "ior" << QList<double>{0, 10, 0, 100} << false;
}

void TestChartWindow::zoomPressesGiveExactEnds()
{
    QFETCH(QString, presses);
    QFETCH(QList<double>, ends);
    QFETCH(bool, resetEnabled);
    Window win;
    TfrmChartData& w = win.w;
    // Entry 0 gives the line chart the data rows describe.
    w.mnuChartTypes[0]->trigger();
    win.addCant();
    // Each character picks a button: i zooms in, o zooms out, anything else is the reset.
    for (QChar c : presses) (c == 'i' ? w.BitBtn1 : c == 'o' ? w.BitBtn2 : w.Button3)->click();
    const AxisRanges r = win.ranges();
    // Repeated scaling leaves rounding error (0.8 is not exact in binary), so ends are compared to
    // 1e-9 rather than exactly.
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    QVERIFY2(near(r.label.min, ends[0]) && near(r.label.max, ends[1]) && near(r.value.min, ends[2]) && near(r.value.max, ends[3]),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(r.label.min).arg(r.label.max).arg(r.value.min).arg(r.value.max)));
    // The reset button is enabled only while the chart is zoomed; a reset disables it again.
    QCOMPARE(w.Button3->isEnabled(), resetEnabled);
}

void TestChartWindow::scrollButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<double>>("ends");
    // SpeedButton1 and SpeedButton4 shift the label axis by +1 and -1 of its span of 10;
    // SpeedButton3 and SpeedButton2 shift the value axis by +10 and -10 of its 100.
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QList<double>{1, 11, 0, 100};
    QTest::newRow("SpeedButton4") << "SpeedButton4" << QList<double>{-1, 9, 0, 100};
    QTest::newRow("SpeedButton3") << "SpeedButton3" << QList<double>{0, 10, 10, 110};
    QTest::newRow("SpeedButton2") << "SpeedButton2" << QList<double>{0, 10, -10, 90};
}

void TestChartWindow::scrollButtons()
{
    QFETCH(QString, button);
    QFETCH(QList<double>, ends);
    Window win;
    TfrmChartData& w = win.w;
    w.mnuChartTypes[0]->trigger();
    win.addCant();
    // Buttons are found by object name, so these names must stay set on the window's buttons.
    w.findChild<QToolButton*>(button)->click();
    const AxisRanges r = win.ranges();
    QCOMPARE(QList<double>({r.label.min, r.label.max, r.value.min, r.value.max}), ends);
    // Enabled by hand so the click runs whatever state the scroll left the button in.
    w.Button3->setEnabled(true);
    w.Button3->click(); // the reset also returns a scrolled chart to the data's own ranges
    QCOMPARE(win.ranges(), w.model().automaticRanges());
}

void TestChartWindow::elevationBounds()
{
    Window win;
    TfrmChartData& w = win.w;
    // Elevation starts at 345 with an orthogonal view.
    QCOMPARE(w.elevation(), 345);
    QVERIFY(w.view().orthogonal);
    // 40 down presses would pass the top bound; the elevation stops at 361, 16 above the start,
    // and the view is no longer orthogonal.
    for (int i = 0; i < 40; ++i) w.SpinButton1Down->click();
    QCOMPARE(w.elevation(), 361);
    QCOMPARE(w.view().elevation, 361);
    QVERIFY(!w.view().orthogonal);
    win.addCant(); // a chart at 361 draws
    QVERIFY(!w.DBChart->hits().plotRect.isEmpty());
    // 200 up presses run into the lower bound of 269, and the chart still draws there.
    for (int i = 0; i < 200; ++i) w.SpinButton1Up->click();
    QCOMPARE(w.elevation(), 269);
    QCOMPARE(w.view().elevation, 269);
    QVERIFY(!w.DBChart->hits().plotRect.isEmpty());
}

void TestChartWindow::rotationBarAndControls3D()
{
    Window win;
    TfrmChartData& w = win.w;
    // CheckBox1 enables and disables these three 3-D controls together.
    QList<QWidget*> controls{w.ScrollBar2, w.ScrollBar3, w.SpinButton1};
    QVERIFY(w.CheckBox1->isChecked());
    for (QWidget* c : controls) QVERIFY(c->isEnabled());
    // No series: the bar sets the stored view's rotation only.
    w.ScrollBar3->setValue(300);
    QCOMPARE(w.view().rotation, 300);
    // Any rotation leaves the orthogonal view.
    QVERIFY(!w.view().orthogonal);
    w.ScrollBar2->setValue(40);
    QCOMPARE(w.view().depthPercent, 40);
    w.CheckBox1->setChecked(false);
    QVERIFY(!w.view().view3D);
    for (QWidget* c : controls) QVERIFY(!c->isEnabled());
    w.CheckBox1->setChecked(true);
    for (QWidget* c : controls) QVERIFY(c->isEnabled());
    // With a pie first, the bar is the pie's elevation.
    w.mnuChartTypes[4]->trigger();
    win.addCant();
    // Once a pie is the first series, ScrollBar3 sets the elevation and the stored rotation of 300
    // stays unchanged.
    w.ScrollBar3->setValue(290);
    QCOMPARE(w.view().elevation, 290);
    QCOMPARE(w.elevation(), 290);
    QCOMPARE(w.view().rotation, 300);
}

void TestChartWindow::valueCursor_data()
{
    QTest::addColumn<bool>("view3D");
    QTest::newRow("2-D") << false;
    QTest::newRow("oblique 3-D") << true;
}

void TestChartWindow::valueCursor()
{
    QFETCH(bool, view3D);
    Window win;
    TfrmChartData& w = win.w;
    ScriptedDialogService seam;
    // In the 2-D row this turns 3-D off before the series is added; in the 3-D row the box is
    // already checked.
    w.CheckBox1->setChecked(view3D);
    w.mnuChartTypes[0]->trigger();
    win.addCant();
    // The value cursor shows both labels and switches the chart to a cross cursor.
    w.mnuValueCursor->trigger();
    QVERIFY(w.Label3->isVisible() && w.Label4->isVisible());
    QCOMPARE(w.DBChart->cursor().shape(), Qt::CrossCursor);
    const ChartHits& hits = w.DBChart->hits();
    // The back-wall offset is null only in 2-D.
    QCOMPARE(hits.offset3D.isNull(), !view3D);
    // Point 4 (M5, 40 of a total of 550: 7 %) on the front plane; the mouse is where it
    // shows on the back wall.
    const QRectF plot = hits.plotRect;
    // Point 4 of the label axis 0..10 sits 4/10 across the plot; a value of 40 on the axis 0..100
    // sits 0.4 of the height above the bottom.
    const QPointF front(plot.left() + 4.0 / 10.0 * plot.width(), plot.bottom() - 0.4 * plot.height());
    // Screen y grows downward, so the offset's y is subtracted to reach the back wall.
    const QPoint mouse = (front + QPointF(hits.offset3D.x(), -hits.offset3D.y())).toPoint();
    moveMouse(w.DBChart, mouse);
    QCOMPARE(w.cursorPosition(), mouse);
    // CANT sums to 0 + 10 + … + 100 = 550; 40 of 550 is 7.27 %, shown as "7 %".
    const QRegularExpression text(QStringLiteral("^\\( (\\d+(\\.\\d+)?) , M5 7 % \\) $"));
    const auto m = text.match(w.Label3->text());
    QVERIFY2(m.hasMatch(), qPrintable(w.Label3->text()));
    // One pixel of the value axis is 100 / plot height; toPoint() rounds the mouse to whole
    // pixels, so the read value may be that far from 40.
    QVERIFY(std::abs(m.captured(1).toDouble() - 40) <= 100.0 / plot.height() + 1e-3);
    // Outside the plot: the lines go, and beyond the last point the text is emptied.
    moveMouse(w.DBChart, QPoint(int(plot.right() + hits.offset3D.x() + 0.08 * plot.width()), mouse.y()));
    // An x of -1 means the cursor lines are not drawn.
    QCOMPARE(w.cursorPosition().x(), -1);
    QVERIFY(w.Label3->text().isEmpty());
    // Label4 chooses the colour.
    seam.answerColor(QColor(Qt::magenta));
    QTest::mouseClick(w.Label4, Qt::LeftButton);
    QCOMPARE(w.cursorColor(), QColor(Qt::magenta));
    w.mnuValueCursor->trigger();
    QVERIFY(!w.Label3->isVisible());
}

void TestChartWindow::seriesOutliveTheirDataSet()
{
    Window win;
    TfrmChartData& w = win.w;
    win.addCant();
    // The window is closed, then the data set is closed and destroyed while the window lives on.
    w.close();
    win.data->Close();
    win.data.reset();
    w.show();
    QCOMPARE(w.model().seriesCount(), 1);
    // The last point, row 10 × 10 = 100, is still there with no data set behind it.
    QCOMPARE(w.model().series(0)->value(10), 100.0);
    // Forcing a fresh layout proves shapes come from the stored values, not from reads.
    w.DBChart->invalidate();
    QVERIFY(!w.DBChart->hits().shapes.empty());
    w.AddSeries(); // no data set any more: a series without values, no crash
    QCOMPARE(w.model().series(1)->count(), qint64(0));
    // Another data set: the series stay, the lists follow the new fields.
    auto other = salesData(4);
    // A 4-row data set replaces the old one; series 0 keeps its 11 points, so values were taken
    // when the series was added.
    w.ShowChart(QStringLiteral("Otra"), other.get(), false);
    QCOMPARE(w.model().seriesCount(), 2);
    QCOMPARE(w.model().series(0)->count(), qint64(11));
}

void TestChartWindow::escDuringReadAddsNothing()
{
    QVector<FieldDef> f{{"FECHA", ftDate, 0, 0, false, {}}, {"SALDO", ftFloat, 14, 2, false, {}}};
    // 20 million rows cost no memory; FECHA cycles through 9000 days and SALDO through 0..999.
    MemoryDataSet big(f, 20'000'000, [](qint64 row, int field) -> QVariant {
        return field == 0 ? QVariant(QDate(2000, 1, 1).addDays(row % 9000)) : QVariant(double(row % 1000));
    });
    big.Open();
    // Puts the user's record at 1, checked again after the cancelled read.
    big.First();
    TfrmChartData w;
    w.ShowChart(QStringLiteral("Graficar datos"), &big, false);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QString progress;
    // The timer can only fire during AddSeries if the read lets events through; it records the
    // progress text and presses Esc mid-read.
    QTimer::singleShot(150, &w, [&] {
        progress = w.lblProgress->text();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    w.AddSeries();
    QVERIFY2(progress.endsWith(QStringLiteral(" líneas procesadas")), qPrintable(progress));
    QCOMPARE(w.model().seriesCount(), 0);
    QVERIFY(w.isVisible()); // Esc cancelled the read, not the window
    // Two fields per row make a full read 40 million calls to the value function; fewer shows the
    // read stopped early.
    QVERIFY(big.valuesRead < 2 * 20'000'000);
    QCOMPARE(big.RecNo(), qint64(1)); // the user's record never moved
    QVERIFY(w.lblProgress->text().isEmpty());
}

void TestChartWindow::failedReadShowsTheMessage()
{
    QVector<FieldDef> f{{"N", ftInteger, 9, 0, false, {}}};
    MemoryDataSet bad(f, 100, [](qint64 row, int) -> QVariant {
        // Row 40 throws, so the read fails partway, at record 41 in the message.
        if (row == 40) throw EDBEngineError(QStringLiteral("Error de lectura en BAD.DBF, registro 41"));
        return int(row);
    });
    bad.Open();
    ScriptedDialogService seam;
    // Queued so the error message box is answered without blocking the test.
    seam.answerButton(QMessageBox::Ok);
    TfrmChartData w;
    w.ShowChart(QStringLiteral("Graficar datos"), &bad, false);
    w.AddSeries();
    QCOMPARE(w.model().seriesCount(), 0);
    // The failure produces exactly one message, carrying the exception's text, and no series.
    QCOMPARE(seam.countOf(ScriptedDialogService::Kind::Message), 1);
    QCOMPARE(seam.lastRequest().text, QStringLiteral("Error de lectura en BAD.DBF, registro 41"));
}

void TestChartWindow::saveCopyAndPrint()
{
    Window win;
    TfrmChartData& w = win.w;
    ScriptedDialogService seam;
    seam.answerInput(QStringLiteral("Cantidades vendidas"));
    w.mnuSetTitle->trigger();
    // The title dialog is titled "Gráfico", asks for "Titulo" and offers "Gráfico de Datos" as the
    // starting value.
    QCOMPARE(seam.lastRequest().title, QStringLiteral("Gráfico"));
    QCOMPARE(seam.lastRequest().text, QStringLiteral("Titulo"));
    QCOMPARE(seam.lastRequest().value, QStringLiteral("Gráfico de Datos"));
    win.addCant();
    QTemporaryDir dir;
    // When QB_CHART_PICTURES is set, the files go there and are kept; otherwise the temporary
    // folder is removed at the end.
    const QString keep = qEnvironmentVariable("QB_CHART_PICTURES");
    const QString out = keep.isEmpty() ? dir.path() : keep;

    // Save as: the extension or the filter decides the format.
    seam.answerSaveFile(out + QStringLiteral("/grafico.svg"), 1);
    seam.answerSaveFile(out + QStringLiteral("/grafico2"), 2);
    seam.answerSaveFile(out + QStringLiteral("/grafico.png"), 1);
    w.mnuSaveImage->trigger();
    w.mnuSaveImage->trigger();
    w.mnuSaveImage->trigger();
    QVERIFY(seam.problems().isEmpty());
    for (const QString name : {QStringLiteral("/grafico.svg"), QStringLiteral("/grafico2")}) {
        QSvgRenderer svg(out + name);
        QVERIFY2(svg.isValid(), qPrintable(name));
    }
    QImage png(out + QStringLiteral("/grafico.png"));
    // The PNG is drawn at the chart widget's own size.
    QCOMPARE(png.size(), w.DBChart->size());
    // A path in a missing folder fails; the queued Ok answers the message that follows.
    seam.answerSaveFile(out + QStringLiteral("/no/such/folder/x.png"), 1);
    seam.answerButton(QMessageBox::Ok);
    w.mnuSaveImage->trigger();
    QVERIFY(seam.lastRequest().text.startsWith(QStringLiteral("No se pudo guardar la imagen en ")));

    // Copy: PNG and SVG.
    w.mnuCopy->trigger();
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    QVERIFY(clip);
    QVERIFY(clip->hasFormat(QStringLiteral("image/png")));
    QVERIFY(clip->hasFormat(QStringLiteral("image/svg+xml")));
    QVERIFY(QSvgRenderer(clip->data(QStringLiteral("image/svg+xml"))).isValid());
    QVERIFY(!QImage::fromData(clip->data(QStringLiteral("image/png")), "PNG").isNull());

    // Print to a PDF: refused set-up prints nothing; accepted prints title and labels.
    const QString pdf = out + QStringLiteral("/grafico.pdf");
    // Removed first so the existence checks reflect only this test's prints.
    QFile::remove(pdf);
    w.printer().setOutputFormat(QPrinter::PdfFormat);
    w.printer().setOutputFileName(pdf);
    // A refused printer set-up must not create the PDF.
    seam.answerPrinter(false);
    w.mnuPrint->trigger();
    QVERIFY(!QFile::exists(pdf));
    seam.answerPrinter(true);
    w.mnuPrint->trigger();
    QVERIFY(QFile::exists(pdf));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The text check needs pdftotext; the test fails when it is not installed.
    QVERIFY2(!pdftotext.isEmpty(), "poppler-utils is needed");
    QProcess p;
    // "-layout" keeps the page's text layout and "-" sends the text to standard output.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Cantidades vendidas")), qPrintable(text));
    // First, middle and last labels plus 100, the largest CANT value.
    for (const char* label : {"M1", "M6", "M11", "100"})
        QVERIFY2(text.contains(QLatin1String(label)), label);
    // Renders the PDF to PNG at 60 dpi into the kept folder for a look; the result is not checked.
    if (!keep.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, keep + QStringLiteral("/grafico-pdf")});
}

// Builds the application object and runs the private slots in declaration order; the moc include
// below is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestChartWindow)
#include "tst_chart_window.moc"
