// The main window's search, filter, sort and fill commands: each opens its window (created on
// first use, owned and kept by the main window) on the current table, after a record in edit
// was written, and applies what it answers through the window's filter and index boxes.
#include "app/TfrmMain.h"

#include "dataops/TfrmDefineFillData.h"
#include "dataops/TfrmDefineFilter.h"
#include "dataops/TfrmDefineSearch.h"
#include "dataops/TfrmDefineSortTable.h"
#include "db/TTable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>

namespace qb {

// Each lambda captures this and uses this as the connection context, so a click reaches its
// handler only while the main window exists.
void TfrmMain::connectDataOpsCommands()
{
    connect(sbtnSearch, &QToolButton::clicked, this, [this] { sbtnSearchClick(); });
    connect(sbtnDefineFilter, &QToolButton::clicked, this, [this] { sbtnDefineFilterClick(); });
    connect(sbtnSort, &QToolButton::clicked, this, [this] { sbtnSortClick(); });
    connect(sbtnFillData, &QToolButton::clicked, this, [this] { sbtnFillDataClick(); });
}

void TfrmMain::sbtnSearchClick()
{
    guarded([this] {
        // The command stops when no table is open or when postPendingEdit reports that the record
        // in edit could not be written, so the search window never sees a half-edited record.
        if (!TblTable->Active() || !postPendingEdit()) return;
        // The definition list is created only once and then kept, so each later search gets the
        // same list back.
        if (!SearchDefList) SearchDefList = std::make_unique<QStringList>();
        // The window is parented to the main window, so Qt deletes it with its parent and it is
        // reused on every later click.
        if (!m_defineSearch) m_defineSearch = new TfrmDefineSearch(this);
        m_defineSearch->ShowSearch(*TblTable, *SearchDefList, SearchExact);
    });
}

void TfrmMain::sbtnDefineFilterClick()
{
    guarded([this] {
        if (!TblTable->Active() || !postPendingEdit()) return;
        if (!FilterDefList) FilterDefList = std::make_unique<QStringList>();
        if (!m_defineFilter) m_defineFilter = new TfrmDefineFilter(this);
        QString text;
        // A cancelled filter window returns here, which leaves FilterText, the label and the check
        // box as they were.
        if (!m_defineFilter->ShowFilter(*TblTable, *FilterDefList, text, FilterOptions)) return;
        FilterText = text;
        lblFilterInfo->setText(FilterText);
        chkSetFilter->setEnabled(true);
        setCheckedQuietly(chkSetFilter, true);
        // The handler is called directly after the box is checked, so the new filter goes through
        // the same path as a click on the box.
        chkSetFilterClick();
    });
}

void TfrmMain::sbtnSortClick()
{
    guarded([this] {
        if (!TblTable->Active() || !postPendingEdit()) return;
        if (!SortDefList) SortDefList = std::make_unique<QStringList>();
        if (!m_defineSort) m_defineSort = new TfrmDefineSortTable(this);
        const bool accepted = m_defineSort->ShowSort(*TblTable, *SortDefList, SortUnique);
        // Unlike the filter, a refused sort is also applied: the box is disabled and unchecked,
        // and chkSetUserSortClick still runs and sees that state.
        chkSetUserSort->setEnabled(accepted);
        setCheckedQuietly(chkSetUserSort, accepted);
        chkSetUserSortClick();
    });
}

void TfrmMain::sbtnFillDataClick()
{
    guarded([this] {
        if (!TblTable->Active() || !postPendingEdit()) return;
        if (!m_defineFill) m_defineFill = new TfrmDefineFillData(this);
        struct ClearStatus {
            QLabel* label;
            ~ClearStatus() { label->clear(); }
        } clear{lblStatus};
        // The callback ignores its second count; with done = 250 the label reads "250 líneas
        // procesadas".
        m_defineFill->ShowFillData(*TblTable, [this](qint64 done, qint64) {
            lblStatus->setText(QStringLiteral("%1 líneas procesadas").arg(done));
            // Pending events are handled so the label repaints during the fill, while user input
            // is left queued.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        UpdateRecordCount();
    });
}

} // namespace qb
