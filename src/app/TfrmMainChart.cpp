// The main window's "Graficar datos": the chart window on the current table, not modal,
// created on first use and kept, so its series and view stay between uses.
#include "app/TfrmMain.h"

#include "chartui/TfrmChartData.h"
#include "db/TTable.h"

namespace qb {

void TfrmMain::sbtnGraphDataClick()
{
    if (!m_chartWindow) m_chartWindow = new charts::TfrmChartData(this);
    m_chartWindow->ShowChart(QStringLiteral("Graficar datos"), TblTable, false);
}

} // namespace qb
