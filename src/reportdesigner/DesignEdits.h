// The changes the designer makes to a report design, as plain functions on the model:
// bands and objects added and removed with names unique in the report, objects aligned.
// The caller wraps each in ReportDocument::edit so it becomes one undo step.
#pragma once

#include "reports/ReportModel.h"

#include <QRectF>
#include <QStringList>

namespace qb::reportdesigner {

enum class Alignment { Left, Right, Top, Bottom, CenterHorizontally, CenterVertically, SameWidth, SameHeight };

// Band index and object index of the object named `name` (case ignored); band -1 if none.
struct ObjectRef {
    int band = -1;
    int object = -1;
    bool isValid() const { return band >= 0; }
};
ObjectRef locateObject(const reports::ReportDesign& design, const QString& name);

QString bandCaption(reports::BandKind kind);
QString objectKindCaption(reports::ObjectKind kind);
QString uniqueBandName(const reports::ReportDesign& design, reports::BandKind kind);
QString uniqueObjectName(const reports::ReportDesign& design, reports::ObjectKind kind);

// Adds a band of `kind` where that kind prints (titles and page headers first, group
// headers after the last one, footers after the data band, page footer and summary last)
// and answers its index. A group footer takes the innermost group header that has none;
// without one the band is not added: -1 with `error` set.
int addBand(reports::ReportDesign& design, reports::BandKind kind, QString& error);
// Removes a band with its objects; a group header takes its footer with it.
void removeBand(reports::ReportDesign& design, int band);

// Adds an object of `kind` at `rect` (band coordinates) and answers its name.
QString addObject(reports::ReportDesign& design, int band, reports::ObjectKind kind, const QRectF& rect);
// The size a click (no drag) gives a new object of `kind`.
QSizeF defaultObjectSize(reports::ObjectKind kind);
void removeObjects(reports::ReportDesign& design, const QStringList& names);
// Aligns the named objects to the first of them.
void alignObjects(reports::ReportDesign& design, const QStringList& names, Alignment alignment);

} // namespace qb::reportdesigner
