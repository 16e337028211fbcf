// The properties the inspector lists for an object or a band, as text, and their setting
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

// Rows of the object `name`, or of the band `name` when no object has that name.
QList<PropertyRow> propertiesOf(const reports::ReportDesign& design, const QString& name);
// Sets `key` of the object or band `name` from `value`; false with `error` set.
bool setDesignProperty(reports::ReportDesign& design, const QString& name, const QString& key, const QString& value,
                 QString& error);

} // namespace qb::reportdesigner
