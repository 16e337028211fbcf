// The entries of the query window's two operation popups, by their names: pmnuDataProcs on
// the result grid and pmnuTotalsProcs on the totals grid. Owned by the window's menus.
#pragma once

class QAction;

namespace qb {

struct DataProcsMenus {
    // pmnuDataProcs, in order.
    QAction *mnuCopyData = nullptr, *mnuDisplayRecord = nullptr, *mnuReports = nullptr, *mnuColorRecs = nullptr,
            *mnuSortAsc = nullptr, *mnuSortDes = nullptr, *mnuRoundValues = nullptr, *mnuQuickSearch = nullptr,
            *mnuFieldFindDuplicate = nullptr, *mnuSepMathOperations = nullptr, *mnuRecordCount = nullptr,
            *mnuDistinctRecordCount = nullptr, *mnuGroupRecordCount = nullptr, *mnuGroupRecordSumCols = nullptr,
            *mnuFieldSum = nullptr, *mnuFieldAverage = nullptr, *mnuDataProcsExportData = nullptr,
            *mnuDataProcsExportDataAsText = nullptr;
    // pmnuTotalsProcs.
    QAction *Verregistrocomotexto1 = nullptr, *Reportes1 = nullptr, *mnuTotalsProcsExportData = nullptr,
            *mnuTotalsProcsExportDataAsText = nullptr, *mnuTotalsCopyData = nullptr;
    // The "Reportes" submenus: result grid and totals grid.
    QAction *mnuReportNew = nullptr, *mnuSelectReport = nullptr, *mnuReportIterate = nullptr,
            *mnuTotReportNew = nullptr, *mnuTotSelectReport = nullptr;
};

} // namespace qb
