// The designer's pixel rules, apart from any widget: page pixels are scene tenths of a
// millimetre times kx, so the grid steps, snapping, default sizes and the stored cells of a
// rectangle come out as the forms' users have always had them. Also the status bar texts.
#pragma once

#include "userforms/FormItem.h"

#include <QPoint>
#include <QRect>
#include <QString>

namespace qb {

// The snap grid in page pixels; a step of 0 leaves its axis unsnapped.
struct GridSteps {
    int x = 0;
    int y = 0;
};

// round(kx * 10 * grid) for each axis, halves to even.
GridSteps gridSteps(double kx, double ky, double gridXmm, double gridYmm);

// Snapped when exactly one of snapOn and ctrl holds: each coordinate truncated toward zero
// to a multiple of its step; an axis whose step is 0 is kept.
QPoint snapPoint(const QPoint& p, const GridSteps& steps, bool snapOn, bool ctrl);

// A page picture edge in pixels (x1, y1) - (x2, y2), not normalised.
struct PixelRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const PixelRect&) const = default;
};

// Stores r into the position and size cells of item: swapped into order when normalising,
// a point grown to two steps each way, a zero size of a non-shape grown to two steps, then
// left = round(x1 / kx), width = round(x2 / kx) - round(x1 / kx), likewise down.
void storeRect(FormItem& item, PixelRect r, bool normalise, const GridSteps& steps, double kx, double ky);

// The item's cells as a page picture rectangle (unreadable cells at -1).
PixelRect itemPixelRect(const FormItem& item, double kx, double ky);

// The band of a click without drag at start: a picture a square of a third of the page
// width, anything else half the page width wide and textHeight high; cut to the page.
PixelRect defaultBand(int kind, const QPoint& start, int pageWidth, int pageHeight, int textHeight);

// The zoom of a "150 %" text: 1.5; 1.0 when unreadable or not above 0.
double zoomOfText(const QString& text);

// v page pixels as millimetres: one decimal, 5 wide, " mm" after.
QString mmText(double v, double kx);
QString drawingStatus(const QPoint& a, const QPoint& b, double kx);
QString movingStatus(const QPoint& topLeft, double kx);
QString resizingStatus(int width, int height, double kx);
QString movedStatus(const QPoint& p, double kx);
QString resizedStatus(int width, int height, double kx);
QString positionStatus(const QPoint& p, double kx);

} // namespace qb
