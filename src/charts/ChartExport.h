// A chart as a picture: an image of a given size, PNG bytes, or an SVG document whose
// drawing is the same vectors the painter gives a printer.
#pragma once

#include "charts/ChartModel.h"

#include <QByteArray>
#include <QImage>
#include <QLocale>

namespace qb::charts {

struct ChartExport {
    static QImage image(const ChartModel& model, const ChartView& view, const QSize& size,
                        const QLocale& locale = QLocale::system());
    static QByteArray png(const ChartModel& model, const ChartView& view, const QSize& size,
                          const QLocale& locale = QLocale::system());
    static QByteArray svg(const ChartModel& model, const ChartView& view, const QSize& size,
                          const QString& title, const QLocale& locale = QLocale::system());
};

} // namespace qb::charts
