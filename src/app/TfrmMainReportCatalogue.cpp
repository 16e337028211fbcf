// The main window's catalogue reports: "Predefinidos ..." and "Crear o modificar ..." on the
// section "VOK_Reports" of the script file, and "/REP", the same selection with no table
// open (counters and dynamic data sets work on the data folder).
#include "app/TfrmMain.h"
#include "db/TTable.h"
#include "reportui/TfrmFReports.h"
#include "util/TScripFile.h"

namespace qb {

namespace {
const QString kSection = QStringLiteral("VOK_Reports");
}

TfrmFReports& TfrmMain::FReports()
{
    if (!m_fReports) m_fReports = new TfrmFReports(this);
    m_fReports->setDataPath(DataPath);
    return *m_fReports;
}

void TfrmMain::mnuReportSelectClick()
{
    if (!ScriptFile()) return;
    guarded([this] {
        if (TblTable->Active() && !postPendingEdit()) return;
        QString fileName;
        FReports().SelectReport(TblTable->Active() ? TblTable : nullptr, *ScriptFile(), kSection, QString(), true, false,
                                fileName);
    });
}

void TfrmMain::mnuReportNewClick()
{
    if (!ScriptFile()) return;
    guarded([this] {
        if (TblTable->Active() && !postPendingEdit()) return;
        FReports().NewReport(TblTable->Active() ? TblTable : nullptr, *ScriptFile(), kSection, QString());
    });
}

bool TfrmMain::RunReportSelectionOnly()
{
    if (!ScriptFile()) return false;
    bool ran = false;
    guarded([this, &ran] {
        QString fileName;
        ran = FReports().SelectReport(nullptr, *ScriptFile(), kSection, QString(), true, false, fileName);
    });
    return ran;
}

} // namespace qb
