// TfrmChartData: adding and deleting series, chart types, legend and series clicks, the 3-D
// controls, zoom and scroll, the value cursor, title and series names.
#include "chartui/TfrmChartData.h"

#include "chartui/ChartReadRun.h"
#include "chartui/ChartSeriesReader.h"
#include "chartui/ChartWidget.h"
#include "db/TDataSet.h"
#include "db/TField.h"
#include "ui/DialogService.h"
#include "util/QuillbrookError.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVariantAnimation>
#include <cmath>

namespace qb::charts {

namespace {

// A value as the value axis labels it: thousands grouped, at most three decimals.
QString axisLabel(double v)
{
    // Example with a "." decimal point and "," grouping: 1234.5 becomes "1,234.500", then
    // "1,234.5"; 12 becomes "12.000", then "12".
    const QLocale l = QLocale::system();
    QString t = l.toString(v, 'f', 3);
    const QString dp = l.decimalPoint();
    // Zeros are trimmed only when a decimal point is present, so the zeros of a whole number are
    // never cut.
    if (t.contains(dp)) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(dp)) t.chop(dp.size());
    }
    return t;
}

} // namespace

void TfrmChartData::AddSeries()
{
    // The read lets events run between slices, so without this check a second click would start a
    // nested read.
    if (m_reading) return;
    TDataSet* ds = m_dataSet.data();
    // Fields are found by name in the current data set, because the values list holds only numeric
    // fields and its positions are not field indices.
    auto fieldIndex = [ds](const QComboBox* box) {
        if (!ds || box->currentIndex() < 0) return -1;
        const TField* f = ds->FindField(box->currentText());
        return f ? f->Index() : -1;
    };
    const int labelField = fieldIndex(cboXaxisColName), valueField = fieldIndex(cboValuesColName);
    const QString title = cboValuesColName->currentText();
    const auto type = ChartType(m_chartType);
    std::unique_ptr<ChartSeries> series;
    // With no data set or no value field, an empty series with the title is still added.
    if (!ds || valueField < 0) {
        series = std::make_unique<ChartSeries>(type, title);
    } else {
        // m_reading also makes keyPressEvent ignore Esc, so the running read can use it to cancel.
        m_reading = true;
        try {
            ChartReadRun run(this);
            series = ChartSeriesReader::read(*ds, labelField, valueField, type, title, &run, [this](qint64 rows) {
                lblProgress->setText(QStringLiteral("%1 líneas procesadas").arg(rows));
            });
        } catch (const QuillbrookError& e) {
            m_reading = false;
            lblProgress->clear();
            dialogs().showError(this, e.message());
            return;
        }
        m_reading = false;
        lblProgress->clear();
        if (!series) return; // cancelled: nothing added
    }
    // The marks setting is copied into the new series only at this point.
    series->setMarksVisible(mnuMarks->isChecked());
    m_model.addSeries(std::move(series));
    // The legend shows only with two or more series, and each add overrides the user's legend
    // choice. Setting the check can also trigger the legend handler.
    const bool several = m_model.seriesCount() > 1;
    m_view.legend = several;
    mnuLegend->setChecked(several);
    // Marks the cursor as not drawn, so eraseCursor will not send a clear for it.
    m_cursorX = -1;
    redraw();
}

void TfrmChartData::DeleteSeries(int index)
{
    m_model.deleteSeries(index);
    // Keeps the popup's series index valid after a deletion, falling back to the first series.
    if (m_seriesUnderMouse >= m_model.seriesCount()) m_seriesUnderMouse = 0;
    redraw();
}

void TfrmChartData::ClearSeries()
{
    while (m_model.seriesCount() > 0) DeleteSeries(0);
}

void TfrmChartData::mnuChartTypeClick(int type)
{
    // Qt unchecks a checkable action that is triggered while checked, so the check is put back.
    if (type == m_checkedType) {
        mnuChartTypes[type]->setChecked(true); // a checked entry does nothing
        return;
    }
    mnuChartTypes[m_checkedType]->setChecked(false);
    mnuChartTypes[type]->setChecked(true);
    m_checkedType = type;
    // Applies only to series added later. Nothing is redrawn, and existing series keep their type.
    m_chartType = type;
}

void TfrmChartData::DBChartClickLegend(Qt::MouseButton button, const QPoint& pos)
{
    const ChartHits& hits = DBChart->hits();
    const int n = m_model.seriesCount();
    // Legend rows are taken as equal height. Example: a 60-pixel legend with 3 series gives 20 per
    // row, so a click 45 pixels below the top selects 2.
    const double perSeries = n > 0 ? hits.legendRect.height() / n : 0;
    int index = 0;
    // min keeps clicks on the bottom edge on the last row.
    if (n >= 2 && perSeries > 0) index = std::min(int((pos.y() - hits.legendRect.top()) / perSeries), n - 1);
    // max keeps a click above the legend top at row 0.
    m_seriesUnderMouse = std::max(index, 0);
    const ChartSeries* s = m_model.series(m_seriesUnderMouse);
    // The popup entry shows at most the first 12 characters of the series title.
    mnuSerieName->setText(QStringLiteral("Rotular [ ") + (s ? s->title().left(12) : QString()) + QStringLiteral(" ] .."));
    if (button != Qt::RightButton) return;
    const int x = int(hits.legendRect.right());
    // The menu opens at the legend's right edge, below the selected row, or at the top when there
    // is only one series.
    m_popupPos = n < 2 ? QPoint(x, int(hits.legendRect.top()))
                       : QPoint(x, int(hits.legendRect.top() + (m_seriesUnderMouse + 1) * perSeries));
    pmnuSeries->popup(DBChart->mapToGlobal(m_popupPos));
}

void TfrmChartData::DBChartClickSeries(int series, Qt::MouseButton button, const QPoint& pos)
{
    // With fewer than two series, any series hit selects index 0.
    m_seriesUnderMouse = m_model.seriesCount() < 2 ? 0 : series;
    const ChartSeries* s = m_model.series(m_seriesUnderMouse);
    mnuSerieName->setText(QStringLiteral("Rotular [ ") + (s ? s->title().left(12) : QString()) + QStringLiteral(" ] .."));
    if (button != Qt::RightButton) return;
    m_popupPos = pos;
    pmnuSeries->popup(DBChart->mapToGlobal(pos));
}

void TfrmChartData::mnuSerieNameClick()
{
    ChartSeries* s = m_model.series(m_seriesUnderMouse);
    if (!s) return;
    QString value = s->title();
    // Cancelling the prompt leaves the title as it was.
    if (!dialogs().inputQuery(this, QStringLiteral("Serie : ") + s->title(), QStringLiteral("Leyenda"), value)) return;
    s->setTitle(value);
    redraw();
}

void TfrmChartData::mnuSetTitleClick()
{
    // value(0) gives an empty string when there is no title yet.
    QString value = m_view.title.value(0);
    if (!dialogs().inputQuery(this, QStringLiteral("Gráfico"), QStringLiteral("Titulo"), value)) return;
    // Only the first title line is created or replaced; any further lines stay.
    if (m_view.title.isEmpty()) m_view.title << value;
    else m_view.title[0] = value;
    redraw();
}

void TfrmChartData::ScrollBar3Change(int position)
{
    // Ignores changes while the bar is disabled in 2-D.
    if (!ScrollBar3->isEnabled()) return;
    m_view.orthogonal = false;
    // For pie charts the bar sets elevation, and m_elevation too, so the spin buttons continue
    // from the new value. Other chart types rotate instead.
    if (m_model.isPie()) {
        m_elevation = position;
        m_view.elevation = position;
    } else {
        m_view.rotation = position;
    }
    redraw();
}

void TfrmChartData::SpinButton1DownClick()
{
    if (m_elevation <= 360) ++m_elevation;
    ApplyElevation();
}

void TfrmChartData::SpinButton1UpClick()
{
    if (m_elevation >= 270) --m_elevation;
    ApplyElevation();
}

void TfrmChartData::ApplyElevation()
{
    m_view.orthogonal = false;
    // Clearing orthogonal makes the view use the given elevation.
    m_view.elevation = m_elevation;
    redraw();
}

AxisRanges TfrmChartData::currentRanges() const
{
    // During an animation this gives the ranges on screen, so a new zoom starts from what the user
    // sees.
    return DBChart->displayRanges().value_or(m_view.ranges(m_model.automaticRanges()));
}

void TfrmChartData::zoomPercent(double percent)
{
    const AxisRanges from = currentRanges();
    m_view.zoomPercent(percent, m_model.automaticRanges());
    Button3->setEnabled(true);
    // The animation starts at the ranges shown before the zoom and eases to the view's new ranges.
    if (CheckBox2->isChecked()) animateTo(from);
    else redraw();
}

void TfrmChartData::ResetZoomClick()
{
    // Stopping the animation first keeps a late frame from setting display ranges after the reset.
    if (m_zoomAnimation) m_zoomAnimation->stop();
    DBChart->setDisplayRanges(std::nullopt);
    m_view.resetZoom();
    Button3->setEnabled(false);
    redraw();
}

void TfrmChartData::animateTo(const AxisRanges& from)
{
    // Eases from where the drawing is (also in the middle of another animation) to the
    // view's new ranges over a quarter of a second.
    if (!m_zoomAnimation) {
        m_zoomAnimation = new QVariantAnimation(this);
        m_zoomAnimation->setDuration(250);
        m_zoomAnimation->setEasingCurve(QEasingCurve::OutCubic);
        m_zoomAnimation->setStartValue(0.0);
        m_zoomAnimation->setEndValue(1.0);
        // When the animation ends, the display ranges are dropped and the view's own ranges, equal
        // to `to`, are drawn.
        connect(m_zoomAnimation, &QVariantAnimation::finished, this, [this] { DBChart->setDisplayRanges(std::nullopt); });
    }
    m_zoomAnimation->stop();
    // Removes the previous run's frame handler, so only the new from and to pair drives the
    // drawing.
    m_zoomAnimation->disconnect(SIGNAL(valueChanged(QVariant)));
    const AxisRanges to = m_view.ranges(m_model.automaticRanges());
    connect(m_zoomAnimation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant& v) {
        const double t = v.toDouble();
        auto mix = [t](const AxisRange& a, const AxisRange& b) {
            // Example: moving from 0..100 to 10..90 at t = 0.5 gives 5..95.
            return AxisRange{a.min + (b.min - a.min) * t, a.max + (b.max - a.max) * t};
        };
        DBChart->setDisplayRanges(AxisRanges{mix(from.label, to.label), mix(from.value, to.value)});
    });
    m_zoomAnimation->start();
}

void TfrmChartData::ScrollAxes(Axis axis, double percent)
{
    const bool horizontalAxis = axis == Axis::Top || axis == Axis::Bottom;
    // Compares the axis with the chart's orientation: the bottom axis moves one range for upright
    // charts and the other for horizontal ones.
    m_view.scroll(horizontalAxis != m_model.isHorizontal(), percent, m_model.automaticRanges());
    redraw();
}

void TfrmChartData::eraseCursor()
{
    // Asks for a clear only when lines were drawn.
    if (m_cursorX >= 0) DBChart->setCursorLines(std::nullopt, {}, m_cursorColor, m_cursorStyle);
    m_cursorX = -1;
}

void TfrmChartData::DBChartMouseMove(const QPoint& pos)
{
    if (!mnuValueCursor->isChecked() || m_model.seriesCount() == 0) return;
    const ChartHits& hits = DBChart->hits();
    eraseCursor();
    // The point on the front plane under the mouse, which draws on the back wall in 3-D.
    const QPointF probe(pos.x() - hits.offset3D.x(), pos.y() + hits.offset3D.y());
    // Lines are drawn only inside the plot, and never for pies. The coordinate text below is still
    // updated.
    if (!hits.pie && hits.plotRect.contains(probe)) {
        const QRectF box = hits.plotRect.translated(hits.offset3D.x(), -hits.offset3D.y());
        DBChart->setCursorLines(pos, box, m_cursorColor, m_cursorStyle);
        m_cursorX = pos.x();
        m_cursorY = pos.y();
    }
    // Labels always come from the first series.
    const ChartSeries* s = m_model.series(0);
    const double x = hits.labelValueAt(probe), y = hits.valueAt(probe);
    // The label value is rounded to the nearest point index. For example, 2.4 gives point 2.
    const double index = std::round(x);
    // Pies, values that are not finite, and indices outside the first series clear the text.
    if (hits.pie || !std::isfinite(index) || index < 0 || index >= double(s->count())) {
        Label3->clear();
        return;
    }
    Label3->setText(QStringLiteral("( ") + axisLabel(y) + QStringLiteral(" , ") + s->markText(qint64(index)) + QStringLiteral(" ) "));
}

void TfrmChartData::Label4Click()
{
    QColor c = m_cursorColor;
    // A new colour takes effect the next time the cursor is drawn; a cancelled or invalid choice
    // keeps the old one.
    if (dialogs().chooseColor(this, c) && c.isValid()) m_cursorColor = c;
}

} // namespace qb::charts
