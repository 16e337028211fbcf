// Paints a report object as the designer shows it, through the report engine's band layout
// and the printing floor's page renderer, so the design looks as the printout does: memos
// show their text with the [expressions] as written, bar codes a sample symbol, check boxes
// a checked box. Painter units are millimetres with the origin at the band's top-left.
#pragma once

#include "reports/ReportModel.h"

#include <QString>

class QPainter;

namespace qb::reportdesigner {

// False when the engine could not draw it (a bar code type refusing the sample): the
// caller then marks the object as it likes.
bool paintDesignObject(QPainter& painter, const reports::ReportObject& object, const QString& baseFolder);

} // namespace qb::reportdesigner
