// Where the designer shows each band and object: bands stacked top to bottom in the order
// of the model, each below a caption strip, all in millimetres with x = 0 at the left
// margin. Also the hit-testing of a scene point (object, resize handle, band edge, band).
#pragma once

#include "reports/ReportModel.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>

namespace qb::reportdesigner {

struct DesignHit {
    enum Kind { None, Band, BandEdge, Object, Handle };
    Kind kind = None;
    int band = -1;
    int object = -1;
    int handle = -1;   // Handle: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left
};

class DesignLayout {
public:
    static constexpr double CaptionHeight = 5.0;   // mm above each band for its name

    explicit DesignLayout(const reports::ReportDesign& design);

    // Width of the printable area (the sheet in its orientation less the margins).
    double pageWidth() const;
    double bandTop(int band) const;
    QRectF bandRect(int band) const;
    QRectF captionRect(int band) const;
    QRectF objectRect(int band, int object) const;
    double totalHeight() const;
    // The band whose caption or area holds the scene height `y`; -1 when none.
    int bandAt(double y) const;

    // What lies under `point`: handles of the `selected` objects first, then objects (the
    // topmost first), a band's lower edge, then a band. `tolerance` is the grab distance in mm.
    DesignHit hitTest(const QPointF& point, double tolerance, const QStringList& selected) const;

    // The eight resize handles of `rect`, squares of side `size`, in the order of DesignHit.
    static QList<QRectF> handles(const QRectF& rect, double size);

private:
    const reports::ReportDesign& m_design;
    QList<double> m_tops;
};

} // namespace qb::reportdesigner
