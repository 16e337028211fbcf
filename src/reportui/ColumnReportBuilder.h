// The ten-column report as a report design built in code: the template (Letter paper,
// 12.7 mm margins, Arial 10; page header with QRMemHeader, QRSysDateTime and QRFieldName1
// to 10; detail with QRDBText1 to 10 on the data link "qryData"; summary with QRExpr1 to 10;
// page footer with QRMemFooter, QRLabel1 "Pag. " and QRSysPageNumber), then the window's
// settings applied to its objects looked up by name. A disabled object prints nothing.
#pragma once

#include "reports/ReportModel.h"
#include "reportui/TfrmDefineReport.h"

namespace qb {

class ColumnReportBuilder {
public:
    static constexpr double Margin = 12.7;   // mm, all four sides

    // The template with every object disabled and at left 0, width 0.
    static reports::ReportDesign blankTemplate();
    // The template with `settings` applied.
    static reports::ReportDesign build(const ColumnReportSettings& settings);

    static bool enabled(const reports::ReportObject& object) { return object.printIf.isEmpty(); }
};

} // namespace qb
