// Running the column report: the design built from the window's settings, the table bound
// as "qryData", the pages made in slices into the report preview, from which the user
// prints. The table is walked by the report's data link, which leaves its record where it
// found it.
#pragma once

#include "reportui/TfrmDefineReport.h"

class QPrinter;

namespace qb {

// Shows the preview modally; false after a message when the report cannot run.
bool previewColumnReport(TDataSet& dataSet, const ColumnReportSettings& settings, QPrinter& printer, QWidget* parent);

} // namespace qb
