// Band stacking and hit-testing in scene millimetres.
#include "reportdesigner/DesignLayout.h"

namespace qb::reportdesigner {

using namespace reports;

DesignLayout::DesignLayout(const ReportDesign& design) : m_design(design)
{
    // Each band is preceded by a caption strip, and m_tops records where each band's area begins.
    // For caption height c and bands 10 and 6 high, the tops are c and 2c+10.
    double y = 0;
    for (const ReportBand& b : design.bands) {
        y += CaptionHeight;
        m_tops << y;
        y += b.height;
    }
}

double DesignLayout::pageWidth() const
{
    const PageDesign& p = m_design.page;
    // A landscape page runs across its sheet height. The result is never below 10.
    const double sheet = p.landscape ? p.height : p.width;
    return qMax(10.0, sheet - p.marginLeft - p.marginRight);
}

// An out-of-range band index answers 0.
double DesignLayout::bandTop(int band) const { return m_tops.value(band); }

QRectF DesignLayout::bandRect(int band) const
{
    if (band < 0 || band >= int(m_design.bands.size())) return {};
    return QRectF(0, m_tops[band], pageWidth(), m_design.bands[band].height);
}

QRectF DesignLayout::captionRect(int band) const
{
    return QRectF(0, bandTop(band) - CaptionHeight, pageWidth(), CaptionHeight);
}

QRectF DesignLayout::objectRect(int band, int object) const
{
    const ReportBand& b = m_design.bands.at(band);
    return b.objects.at(object).rect.translated(0, m_tops[band]);
}

double DesignLayout::totalHeight() const
{
    // With no bands the height is 0; otherwise it ends at the bottom of the last band.
    return m_tops.isEmpty() ? 0 : m_tops.last() + m_design.bands.back().height;
}

int DesignLayout::bandAt(double y) const
{
    for (int i = 0; i < m_tops.size(); ++i)
        if (y >= m_tops[i] - CaptionHeight && y < m_tops[i] + m_design.bands[i].height) return i;
    return -1;
}

QList<QRectF> DesignLayout::handles(const QRectF& r, double size)
{
    const double h = size / 2;
    // Eight handles run clockwise from the top-left corner; hitTest reports a handle's index in
    // this order.
    const QPointF points[] = {r.topLeft(), {r.center().x(), r.top()}, r.topRight(), {r.right(), r.center().y()},
                              r.bottomRight(), {r.center().x(), r.bottom()}, r.bottomLeft(), {r.left(), r.center().y()}};
    QList<QRectF> out;
    for (const QPointF& p : points) out << QRectF(p.x() - h, p.y() - h, size, size);
    return out;
}

// The order of checks is: handles of selected objects, objects from the last drawn backwards, band
// lower edges within the tolerance, and band areas. If nothing matches, a default-constructed
// DesignHit is returned.
DesignHit DesignLayout::hitTest(const QPointF& point, double tolerance, const QStringList& selected) const
{
    DesignHit hit;
    const int bandCount = int(m_design.bands.size());
    for (int b = 0; b < bandCount; ++b)
        for (int o = 0; o < int(m_design.bands[b].objects.size()); ++o) {
            if (!selected.contains(m_design.bands[b].objects[o].name, Qt::CaseInsensitive)) continue;
            // Handles are 2*tolerance wide, so a point within the tolerance of a handle's centre,
            // along each axis, grabs that handle.
            const QList<QRectF> hs = handles(objectRect(b, o), 2 * tolerance);
            for (int h = 0; h < hs.size(); ++h)
                if (hs[h].contains(point)) return {DesignHit::Handle, b, o, h};
        }
    for (int b = bandCount - 1; b >= 0; --b)
        for (int o = int(m_design.bands[b].objects.size()) - 1; o >= 0; --o) {
            QRectF r = objectRect(b, o);
            // Straight lines have no area: they are grabbed within the tolerance.
            if (r.width() < tolerance) r.adjust(-tolerance, 0, tolerance, 0);
            if (r.height() < tolerance) r.adjust(0, -tolerance, 0, tolerance);
            if (r.contains(point)) return {DesignHit::Object, b, o, -1};
        }
    for (int b = 0; b < bandCount; ++b) {
        const double bottom = m_tops[b] + m_design.bands[b].height;
        // A point within the tolerance of a band's bottom edge, across the page width, grabs that
        // edge for resizing.
        if (qAbs(point.y() - bottom) <= tolerance && point.x() >= 0 && point.x() <= pageWidth())
            return {DesignHit::BandEdge, b, -1, -1};
    }
    const int b = bandAt(point.y());
    if (b >= 0 && point.x() >= 0 && point.x() <= pageWidth()) hit = {DesignHit::Band, b, -1, -1};
    return hit;
}

} // namespace qb::reportdesigner
