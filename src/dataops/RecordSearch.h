// The search of the search window: the first record (in the data set's order) whose fields
// begin with, or with "Valores exactos" equal, the values typed for them (case matters).
#pragma once

#include <QString>
#include <QStringList>

namespace qb {

class TDataSet;

enum class SearchOutcome { NoValues, Found, NotFound, BadParameters };

// `values`: one per field in field order (missing ones are empty); a value that is empty
// once leading blanks are removed leaves its field out, the others are used as typed. On
// BadParameters `reason` gets the engine's message. The cursor moves only on Found.
SearchOutcome searchRecord(TDataSet& dataSet, const QStringList& values, bool exact, QString* reason = nullptr);

} // namespace qb
