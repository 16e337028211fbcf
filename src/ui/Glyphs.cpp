// Vector drawings of the button glyphs; see the header.
#include "ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qb {

namespace {

// Draws on an 18-by-18 unit grid that render scales to the pixmap; each colour has a grey
// counterpart that is used when the glyph is disabled.
void drawGlyph(QPainter& p, Glyph glyph, bool enabled)
{
    const QColor ink = enabled ? QColor(0x20, 0x30, 0x60) : QColor(0xa0, 0xa0, 0xa0);
    const QColor accent = enabled ? QColor(0x1e, 0x7a, 0xc8) : QColor(0xc0, 0xc0, 0xc0);
    const QColor warm = enabled ? QColor(0xd8, 0x8a, 0x1a) : QColor(0xc8, 0xc8, 0xc8);
    const QColor red = enabled ? QColor(0xc0, 0x30, 0x30) : QColor(0xc0, 0xc0, 0xc0);
    const QColor green = enabled ? QColor(0x2a, 0x8a, 0x3a) : QColor(0xc0, 0xc0, 0xc0);
    // The default outline pen and no fill; single cases change these before drawing.
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::NoBrush);
    // Fills a triangle in the given colour; fillPath ignores the pen, so the triangle has no
    // outline.
    auto tri = [&](QPointF a, QPointF b, QPointF c, const QColor& fill) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        p.fillPath(path, fill);
    };
    switch (glyph) {
    // Body, top ellipse, the lower half of a middle ellipse (a 180° arc starting at 9 o'clock, in
    // Qt's 1/16-degree units) and a bottom ellipse.
    case Glyph::Database:
        p.setBrush(accent.lighter(150));
        p.drawRect(QRectF(3, 4, 12, 10));
        p.drawEllipse(QRectF(3, 1.5, 12, 5));
        p.drawArc(QRectF(3, 6.5, 12, 5), 180 * 16, 180 * 16);
        p.drawEllipse(QRectF(3, 11.5, 12, 5));
        break;
    case Glyph::Folder:
        p.setBrush(warm.lighter(140));
        p.drawPolygon(QPolygonF({QPointF(1.5, 4), QPointF(6, 4), QPointF(8, 6), QPointF(16.5, 6),
                                 QPointF(16.5, 15), QPointF(1.5, 15)}));
        break;
    case Glyph::Chart:
        p.fillRect(QRectF(3, 9, 3, 6), accent);
        p.fillRect(QRectF(7.5, 5, 3, 10), warm);
        p.fillRect(QRectF(12, 2, 3, 13), green);
        p.drawLine(QPointF(1.5, 15.5), QPointF(16.5, 15.5));
        break;
    case Glyph::Form:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 13, 15));
        p.fillRect(QRectF(4.5, 3.5, 5, 4), accent);
        p.drawLine(QPointF(4.5, 10), QPointF(13.5, 10));
        p.drawLine(QPointF(4.5, 13), QPointF(11, 13));
        break;
    // The braces scope the font local; the pen is switched to the accent colour for the text.
    case Glyph::Sql: {
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(accent);
        p.drawText(QRectF(0, 0, 18, 18), Qt::AlignCenter, QStringLiteral("SQL"));
        break;
    }
    case Glyph::Fill:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 13, 13));
        p.fillRect(QRectF(3, 9, 12, 6), accent.lighter(130));
        p.drawLine(QPointF(9, 3), QPointF(9, 9));
        // A stem from the top with a downward triangle at its end, over a filled lower band.
        tri(QPointF(6, 6.5), QPointF(12, 6.5), QPointF(9, 10), ink);
        break;
    case Glyph::Sort:
        p.drawLine(QPointF(5, 2), QPointF(5, 15));
        // A line with a downward arrowhead, beside three bars that shrink from 6 to 4.5 to 3
        // units.
        tri(QPointF(2, 12), QPointF(8, 12), QPointF(5, 16), ink);
        p.fillRect(QRectF(10, 3, 6, 2), accent);
        p.fillRect(QRectF(10, 7.5, 4.5, 2), accent);
        p.fillRect(QRectF(10, 12, 3, 2), accent);
        break;
    case Glyph::Search:
        p.setPen(QPen(ink, 2));
        p.drawEllipse(QRectF(2.5, 2.5, 9, 9));
        p.drawLine(QPointF(10.5, 10.5), QPointF(15.5, 15.5));
        break;
    case Glyph::Filter:
        p.setBrush(accent.lighter(140));
        p.drawPolygon(QPolygonF({QPointF(1.5, 2.5), QPointF(16.5, 2.5), QPointF(10.5, 9), QPointF(10.5, 15.5),
                                 QPointF(7.5, 13.5), QPointF(7.5, 9)}));
        break;
    case Glyph::Print:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 1.5, 8, 5));
        p.setBrush(ink.lighter(250));
        p.drawRect(QRectF(1.5, 6.5, 15, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 10.5, 8, 6));
        break;
    case Glyph::PrintForm:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 11, 15));
        p.fillRect(QRectF(5.5, 3.5, 7, 2), warm);
        p.drawLine(QPointF(5.5, 8), QPointF(12.5, 8));
        p.drawLine(QPointF(5.5, 10.5), QPointF(12.5, 10.5));
        p.drawLine(QPointF(5.5, 13), QPointF(10, 13));
        break;
    case Glyph::Report:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 13, 15));
        // Four rule lines at y = 4.5, 7.5, 10.5 and 13.5 are crossed by a vertical divider.
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(4.5, 4.5 + 3 * i), QPointF(13.5, 4.5 + 3 * i));
        p.drawLine(QPointF(9, 3), QPointF(9, 14.5));
        break;
    case Glyph::First:
        p.fillRect(QRectF(3.5, 4, 2, 10), ink);
        // A bar followed by a left-pointing triangle; Last mirrors it, and Prior and Next are the
        // triangles alone.
        tri(QPointF(14, 4), QPointF(14, 14), QPointF(6, 9), ink);
        break;
    case Glyph::Prior:
        tri(QPointF(12, 4), QPointF(12, 14), QPointF(5, 9), ink);
        break;
    case Glyph::Next:
        tri(QPointF(6, 4), QPointF(6, 14), QPointF(13, 9), ink);
        break;
    case Glyph::Last:
        tri(QPointF(4, 4), QPointF(4, 14), QPointF(12, 9), ink);
        p.fillRect(QRectF(12.5, 4, 2, 10), ink);
        break;
    case Glyph::Insert:
        p.fillRect(QRectF(8, 3, 2.5, 12), green);
        p.fillRect(QRectF(3, 8, 12, 2.5), green);
        break;
    case Glyph::Delete:
        p.fillRect(QRectF(3, 8, 12, 2.5), red);
        break;
    case Glyph::Edit:
        // Each of these cases sets its own pen width and colour instead of the default outline.
        p.setPen(QPen(warm, 2.5));
        p.drawLine(QPointF(4, 14), QPointF(13, 5));
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(3, 15.5), QPointF(8, 15.5));
        break;
    case Glyph::Post:
        p.setPen(QPen(green, 2.5));
        p.drawPolyline(QPolygonF({QPointF(3.5, 9.5), QPointF(7.5, 13.5), QPointF(14.5, 4.5)}));
        break;
    case Glyph::Cancel:
        p.setPen(QPen(red, 2.5));
        p.drawLine(QPointF(4.5, 4.5), QPointF(13.5, 13.5));
        p.drawLine(QPointF(13.5, 4.5), QPointF(4.5, 13.5));
        break;
    case Glyph::Refresh:
        p.setPen(QPen(accent, 2));
        // The arc runs 280° counter-clockwise from 60°, leaving an 80° gap on the right side; the
        // arrowhead sits at the gap's upper end.
        p.drawArc(QRectF(3.5, 3.5, 11, 11), 60 * 16, 280 * 16);
        tri(QPointF(11, 1), QPointF(15.5, 4.5), QPointF(10.5, 7), accent);
        break;
    }
}

QPixmap render(Glyph glyph, int size, bool enabled)
{
    // The new pixmap is filled transparent before painting, so only the glyph itself is opaque.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 18-unit grid onto the pixmap: size 36 gives a scale of 2.0, the default 18 gives
    // 1.0.
    p.scale(size / 18.0, size / 18.0);
    drawGlyph(p, glyph, enabled);
    return pm;
}

} // namespace

QIcon glyphIcon(Glyph glyph, int size)
{
    QIcon icon;
    // Supplying a Disabled pixmap makes disabled buttons show the grey drawing instead of a state
    // that Qt derives on its own.
    icon.addPixmap(render(glyph, size, true), QIcon::Normal);
    icon.addPixmap(render(glyph, size, false), QIcon::Disabled);
    return icon;
}

} // namespace qb
