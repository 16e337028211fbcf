// The query window's chart button: the chart window on the result query, modal, with the
// selected stored query's text as caption; created on first use and kept with the window.
#include "query/TableAdm.h"

#include "chartui/TfrmChartData.h"
#include "db/TQuery.h"

#include <QComboBox>

namespace qb {

void TfrmTableAdm::sbtnGraphClick()
{
    if (!QryData->Active()) return;
    if (!m_chartWindow) m_chartWindow = new charts::TfrmChartData(this);
    m_chartWindow->ShowChart(cboSelection->currentText(), QryData, true);
}

} // namespace qb
