// The main window's "Reporte" command: the column report window on the current table and
// the remembered report column list, with the table's controls disabled meanwhile and its
// record left where it was.
#include "app/TfrmMain.h"
#include "db/TTable.h"
#include "reportui/TfrmDefineReport.h"

#include <QAction>
#include <QToolButton>

namespace qb {

void TfrmMain::connectReportCommands()
{
    connect(sbtnReport, &QToolButton::clicked, this, [this] { sbtnReportClick(); });
    connect(mnuReportSelect, &QAction::triggered, this, [this] { mnuReportSelectClick(); });
    connect(mnuReportNew, &QAction::triggered, this, [this] { mnuReportNewClick(); });
}

void TfrmMain::sbtnReportClick()
{
    if (!TblTable->Active()) return;
    guarded([this] {
        if (!postPendingEdit()) return;
        if (!ReportDefList) ReportDefList = std::make_unique<QStringList>();
        const TBookmark place = TblTable->GetBookmark();
        TblTable->DisableControls();
        struct Restore {
            TTable& table;
            TBookmark place;
            ~Restore()
            {
                if (table.Active() && place != kNoBookmark && table.BookmarkValid(place)) table.GotoBookmark(place);
                table.EnableControls();
            }
        } restore{*TblTable, place};
        ShowColumnReport(*TblTable, *ReportDefList, this);
    });
}

} // namespace qb
