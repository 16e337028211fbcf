// The main window's commands on the shared record windows: the about box ("Acerca de ...")
// and the record edit window opened by a double click in the grid in edit mode.
#include "app/TfrmMain.h"

#include "recordwindows/TfrmAboutBox.h"
#include "db/TTable.h"
#include "recordwindows/TfrmTableEdit.h"
#include "ui/GridEditSession.h"

#include <QCheckBox>

namespace qb {

void TfrmMain::Acercade1Click()
{
    TfrmAboutBox box(this);
    box.exec();
}

void TfrmMain::dGrdTableDblClick()
{
    // Edit mode only; a cell edit of the grid is written first (a refused one stays).
    if (!chkEditData->isChecked() || !TblTable->Active()) return;
    if (!m_gridEdit->commitOpenEditor()) return;
    if ((TblTable->State() == dsEdit || TblTable->State() == dsInsert) && !m_gridEdit->postRecord()) return;
    TfrmTableEdit::instance()->ShowRecord(TblTable, CurrentFile, true);
}

} // namespace qb
