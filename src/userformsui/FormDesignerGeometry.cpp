// The designer's pixel rules: grid steps, snapping, storing a rectangle into the cells,
// default sizes of a click without drag, the zoom box and the status texts.
#include "userformsui/FormDesignerGeometry.h"

#include <algorithm>
#include <utility>

namespace qb {

GridSteps gridSteps(double kx, double ky, double gridXmm, double gridYmm)
{
    // The step rounds half to even; a value not above 0, at or above 1e9, or NaN gives 0, which
    // leaves that axis unsnapped. Example: kx 0.4 and a 5 mm grid give 0.4 * 10 * 5 = 20 pixels.
    auto step = [](double v) { return v > 0 && v < 1e9 ? int(roundHalfEven(v)) : 0; };
    return {step(kx * 10 * gridXmm), step(ky * 10 * gridYmm)};
}

QPoint snapPoint(const QPoint& p, const GridSteps& steps, bool snapOn, bool ctrl)
{
    // Ctrl inverts the snap setting: equal flags (both on or both off) mean no snapping. With a
    // step of 20, x 47 snaps to 40 and x -7 to 0.
    if (snapOn == ctrl) return p;
    // C++ integer division truncates toward zero, as the grid always did.
    return {steps.x > 0 ? steps.x * (p.x() / steps.x) : p.x(), steps.y > 0 ? steps.y * (p.y() / steps.y) : p.y()};
}

void storeRect(FormItem& item, PixelRect r, bool normalise, const GridSteps& steps, double kx, double ky)
{
    if (normalise) {
        if (r.x1 > r.x2) std::swap(r.x1, r.x2);
        if (r.y1 > r.y2) std::swap(r.y1, r.y2);
    }
    // A click without movement becomes a box two steps each way. If both steps are 0 it stays a
    // point.
    if (r.x1 == r.x2 && r.y1 == r.y2) {
        r.x2 = r.x1 + 2 * steps.x;
        r.y2 = r.y1 + 2 * steps.y;
    }
    // Only shapes may keep a zero width or height, for example a straight line. An unreadable kind
    // is not equal to ikShape, so it is grown like any other item.
    if (cellInteger(item[cellKind]) != int(ikShape)) {
        if (r.x1 == r.x2) r.x2 = r.x1 + 2 * steps.x;
        if (r.y1 == r.y2) r.y2 = r.y1 + 2 * steps.y;
    }
    // The width is the rounded right edge minus the rounded left edge, so left + width always
    // lands on round(x2 / kx). Example with kx 0.4: x1 10, x2 50 gives left 25 and width 125 - 25
    // = 100.
    const int left = int(roundHalfEven(r.x1 / kx));
    const int top = int(roundHalfEven(r.y1 / ky));
    item[cellLeft] = QString::number(left);
    item[cellTop] = QString::number(top);
    item[cellWidth] = QString::number(int(roundHalfEven(r.x2 / kx)) - left);
    item[cellHeight] = QString::number(int(roundHalfEven(r.y2 / ky)) - top);
}

PixelRect itemPixelRect(const FormItem& item, double kx, double ky)
{
    // An unreadable cell counts as -1 here.
    const double left = cellInteger(item[cellLeft]).value_or(-1);
    const double top = cellInteger(item[cellTop]).value_or(-1);
    const double width = cellInteger(item[cellWidth]).value_or(-1);
    const double height = cellInteger(item[cellHeight]).value_or(-1);
    // The far edges come from left + width, the same sum storeRect rounds, so stored cells map
    // back to the same pixels.
    return {int(roundHalfEven(left * kx)), int(roundHalfEven(top * ky)), int(roundHalfEven((left + width) * kx)),
            int(roundHalfEven((top + height) * ky))};
}

PixelRect defaultBand(int kind, const QPoint& start, int pageWidth, int pageHeight, int textHeight)
{
    PixelRect r{start.x(), start.y(), 0, 0};
    if (kind == ikImage) {
        // Only the picture's right edge is cut to the page; its bottom may run past it. Example:
        // page width 300 and start x 250 give x2 = min(350, 299) = 299 and y2 = start y + 100.
        const int side = pageWidth / 3;
        r.x2 = std::min(start.x() + side, pageWidth - 1);
        r.y2 = start.y() + side;
    } else {
        // Text and other kinds are cut on both axes to the last pixel of the page.
        r.x2 = std::min(start.x() + pageWidth / 2, pageWidth - 1);
        r.y2 = std::min(start.y() + textHeight, pageHeight - 1);
    }
    return r;
}

double zoomOfText(const QString& text)
{
    // After trimming, the last character is dropped whatever it is, so "150 %" becomes "150 " and
    // then reads as 150 and gives 1.5.
    QString t = text.trimmed();
    t.chop(1);
    bool ok = false;
    const int percent = t.trimmed().toInt(&ok);
    return ok && percent > 0 ? percent / 100.0 : 1.0;
}

QString mmText(double v, double kx)
{
    // Only kx is used, even for vertical values; pixels divided by kx * 10 give millimetres,
    // right-aligned five wide. Example: kx 0.4 and 200 pixels give " 50.0 mm".
    return QStringLiteral("%1 mm").arg(v / (kx * 10), 5, 'f', 1);
}

QString drawingStatus(const QPoint& a, const QPoint& b, double kx)
{
    // The size is b minus a, so it is negative when dragging left or up.
    return QStringLiteral("Comienzo : (%1 , %2)  Fin : (%3 , %4)  Tamaño : (%5 , %6)")
        .arg(mmText(a.x(), kx), mmText(a.y(), kx), mmText(b.x(), kx), mmText(b.y(), kx),
             mmText(b.x() - a.x(), kx), mmText(b.y() - a.y(), kx));
}

QString movingStatus(const QPoint& topLeft, double kx)
{
    return QStringLiteral("Mover a la posición : (%1 , %2)").arg(mmText(topLeft.x(), kx), mmText(topLeft.y(), kx));
}

QString resizingStatus(int width, int height, double kx)
{
    return QStringLiteral("Tamaño : (%1 , %2)").arg(mmText(width, kx), mmText(height, kx));
}

QString movedStatus(const QPoint& p, double kx)
{
    return QStringLiteral("Nueva Posición : (%1 , %2)").arg(mmText(p.x(), kx), mmText(p.y(), kx));
}

QString resizedStatus(int width, int height, double kx)
{
    return QStringLiteral("Nuevo Tamaño : (%1 , %2)").arg(mmText(width, kx), mmText(height, kx));
}

QString positionStatus(const QPoint& p, double kx)
{
    return QStringLiteral("Posición : (%1 , %2)").arg(mmText(p.x(), kx), mmText(p.y(), kx));
}

} // namespace qb
