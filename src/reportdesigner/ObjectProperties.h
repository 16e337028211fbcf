// The properties the inspector lists for an object, a band or the page, as text, and their setting
// from text with the value checked first. Names stay unique in the report; a refused
// value leaves the design unchanged and answers a message saying why.
#pragma once

#include "reports/ReportModel.h"

#include <QList>
#include <QString>

namespace qb::reportdesigner {

struct PropertyRow {
    QString key;       // the name the setter takes
    QString caption;   // shown in the inspector
    QString value;     // the value as text
};

// Rows of the object `name`, of the band `name` when no object has that name, or of the
// page when `name` is empty.
QList<PropertyRow> propertiesOf(const reports::ReportDesign& design, const QString& name);
// Sets `key` of the object, band or page (`name` empty) from `value`; false with `error`
// set. Expressions (print-if, group condition, bar code data) must parse.
bool setDesignProperty(reports::ReportDesign& design, const QString& name, const QString& key, const QString& value,
                 QString& error);

} // namespace qb::reportdesigner
