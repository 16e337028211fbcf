// TfrmChartData: printing (vectors on the chosen page, the chart's proportions kept),
// copying as PNG and SVG, and saving as a PNG or SVG file.
#include "chartui/TfrmChartData.h"

#include "charts/ChartExport.h"
#include "charts/ChartPainter.h"
#include "chartui/ChartWidget.h"
#include "ui/DialogService.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>

namespace qb::charts {

namespace {

// The size that copying, saving and printing draw the chart at. It is the widget's own size when
// that is at least 200 by 150. Otherwise it is a fixed 800 by 500, so a squeezed widget of 120 by
// 90 still gives a readable image.
QSize exportSize(const QWidget* chart)
{
    const QSize s = chart->size();
    return s.width() >= 200 && s.height() >= 150 ? s : QSize(800, 500);
}

} // namespace

// The SVG is titled with the first entry of the view's title, taken with value(0), so a view
// without one gives a default-constructed title instead of an out-of-range read.
QByteArray TfrmChartData::svgBytes()
{
    return ChartExport::svg(m_model, m_view, exportSize(DBChart), m_view.title.value(0));
}

QByteArray TfrmChartData::pngBytes()
{
    return ChartExport::png(m_model, m_view, exportSize(DBChart));
}

void TfrmChartData::mnuPrintClick()
{
    // Cancelling the printer setup dialog prints nothing.
    if (!dialogs().printerSetup(this, m_printer)) return;
    QPainter p;
    // begin() fails when the printer cannot be opened. The user then gets a message, and nothing
    // is painted.
    if (!p.begin(&m_printer)) {
        dialogs().showError(this, QStringLiteral("No se puede imprimir el gráfico: la impresora no está disponible."));
        return;
    }
    // The page is the printable area in device pixels at the printer's resolution. It starts at
    // the origin because the painter's coordinates start at that area's top-left corner.
    const QRectF page(QPointF(0, 0), m_printer.pageLayout().paintRectPixels(m_printer.resolution()).size());
    const QSizeF chart = QSizeF(exportSize(DBChart));
    // One scale for both axes keeps the chart's proportions, and the smaller ratio makes it fit.
    // Example: a page of 4800 by 6800 and a chart of 800 by 500 give ratios 6 and 13.6, so the
    // scale is 6 and the target is 4800 by 3000.
    const double scale = std::min(page.width() / chart.width(), page.height() / chart.height());
    // The target is centred across the page and placed at its top edge.
    const QRectF target(page.left() + (page.width() - chart.width() * scale) / 2, page.top(),
                        chart.width() * scale, chart.height() * scale);
    ChartPainter(m_model, m_view).paint(p, target);
    p.end();
}

void TfrmChartData::mnuCopyClick()
{
    // The clipboard takes ownership of the MIME data, so it is not deleted here. It offers a
    // bitmap image plus PNG and SVG bytes, and each application reads the form it understands.
    auto* data = new QMimeData;
    const QImage image = ChartExport::image(m_model, m_view, exportSize(DBChart));
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), pngBytes());
    data->setData(QStringLiteral("image/svg+xml"), svgBytes());
    QGuiApplication::clipboard()->setMimeData(data);
}

void TfrmChartData::mnuSaveImageClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Guardar como imagen");
    request.filter = QStringLiteral("Imagen PNG|*.png|Imagen SVG|*.svg");
    request.defaultSuffix = QStringLiteral("png");
    if (!dialogs().saveFile(this, request)) return;
    const QString suffix = QFileInfo(request.fileName).suffix().toLower();
    // The extension decides the format. The dialog's filter index is consulted only when the
    // extension is neither "svg" nor "png". Examples: "grafico.svg" is SVG whatever the filter;
    // "grafico.dat" is SVG with filter index 2 and PNG otherwise.
    const bool svg = suffix == QLatin1String("svg") || (suffix != QLatin1String("png") && request.filterIndex == 2);
    const QByteArray bytes = svg ? svgBytes() : pngBytes();
    // QSaveFile replaces the target only on commit(), so a failed or short write leaves any
    // existing file as it was.
    QSaveFile file(request.fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        dialogs().showError(this, QStringLiteral("No se pudo guardar la imagen en %1: %2").arg(request.fileName, file.errorString()));
    }
}

} // namespace qb::charts
