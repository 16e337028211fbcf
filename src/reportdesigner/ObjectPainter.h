// Paints a report object as the designer shows it, through the report engine's band layout
// and the printing floor's page renderer, so the design looks as the printout does: memos
// show their text with the [expressions] as written, bar codes a sample symbol, check boxes
// a checked box. Painter units are millimetres with the origin at the band's top-left.
#pragma once

#include "printing/Page.h"
#include "reports/ReportModel.h"

#include <QString>
#include <optional>

class QPainter;

namespace qb::reportdesigner {

// The object laid out as floor primitives (1/300 inch from the band's top-left); nothing
// when the engine cannot draw it (a bar code type refusing the sample).
std::optional<Page> layoutDesignObject(const reports::ReportObject& object, const QString& baseFolder);
// Paints a laid-out object on a painter in millimetres.
void paintDesignPage(QPainter& painter, const Page& page);

} // namespace qb::reportdesigner
