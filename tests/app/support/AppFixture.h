// Shared fixtures of the application tests: small dBASE tables written with the engine in a
// temporary folder, and the settings folder pointed at a temporary folder (QUILLBROOK_HOME).
#pragma once

#include <QString>

namespace qb::test {

// Creates folder/name (a .DBF) with the fields CODIGO (integer) and NOMBRE (text) and
// `records` records: CODIGO 1..records, NOMBRE "Cliente <n> Muñoz".
void makeTable(const QString& folder, const QString& name, int records);

// Writes bytes to a file (for damaged tables and autoload files); QFAIL-free: false on error.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace qb::test
