// The one routine that paints a page on any QPainter: printer, PDF file, preview image.
// Positions come from the primitives, scaled by the device's resolution / 300; text is
// drawn with its top at the item's y (baseline = y + the reference ascent).
#pragma once

#include "printing/Page.h"

class QPainter;

namespace qb {

// Paints `page` with the painter's origin at the printable area's top-left. `deviceDpi` is
// how many pixels of the painter (at its current transform) make an inch of paper.
void renderPage(QPainter& painter, const Page& page, qreal deviceDpi);

} // namespace qb
