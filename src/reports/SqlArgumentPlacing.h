// Puts values into an SQL template's "%s" places the way parameter answers are put into a
// statement: inside a quoted literal with its quotes doubled, outside one only as a plain
// token (letters, digits and . , : / + - _, no "--"), by the shared rule of
// util/SqlValuePlacement. Used by the report function OPENSQL.
#pragma once

#include <QString>
#include <QStringList>

namespace qb::reports {

// The template with its "%s" places filled from `values` in order ("%%" stands for "%").
// False with `error` set when a value cannot stand at its place or a place has no value.
bool PlaceSqlArguments(const QString& sqlTemplate, const QStringList& values, QString& statement, QString& error);

} // namespace qb::reports
