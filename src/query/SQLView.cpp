// The SQL view window: navigator and grid over one data source, the grid's current row
// kept with the data set's cursor both ways. "Grabar como tabla" copies the shown result into
// a table file chosen in a save dialog, enabled while the result is open.
#include "query/SQLView.h"

#include "db/DataSetModel.h"
#include "db/EDBEngineError.h"
#include "transfer/TableMove.h"
#include "transfer/TransferError.h"
#include "transferui/WindowTransferObserver.h"
#include "ui/DialogService.h"
#include "ui/TDBNavigator.h"
#include "db/TDataSource.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

TfrmSQLView::TfrmSQLView(TDataSource* source, QWidget* owner)
    : QWidget(owner, Qt::Window), m_source(source)
{
    setObjectName(QStringLiteral("frmSQLView"));
    setWindowTitle(QStringLiteral("SQL View"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* h = new QHBoxLayout(Panel1);
    h->setContentsMargins(3, 2, 3, 2);
    DBNavigator1 = new TDBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons({TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                     TDBNavigator::nbLast, TDBNavigator::nbRefresh});
    DBNavigator1->setDataSource(source);
    sbtnSaveQueryData = new QToolButton(Panel1);
    sbtnSaveQueryData->setObjectName(QStringLiteral("sbtnSaveQueryData"));
    sbtnSaveQueryData->setText(QStringLiteral("Grabar"));
    sbtnSaveQueryData->setToolTip(QStringLiteral("Grabar como tabla"));
    connect(sbtnSaveQueryData, &QToolButton::clicked, this, &TfrmSQLView::sbtnSaveQueryDataClick);
    h->addWidget(DBNavigator1);
    h->addWidget(sbtnSaveQueryData);
    h->addStretch(1);
    v->addWidget(Panel1);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new DataSetModel(source, this);
    DBGrid1->setModel(m_model);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    v->addWidget(DBGrid1, 1);
    resize(640, 400);

    // Grid row r is record number r + 1: clicking grid row 4 moves the data set to record 5.
    // m_syncing is set around the move so that, should the move signal recordChanged,
    // syncGridToCursor returns early instead of setting the grid's current index back while it is
    // being changed. An engine error from the move is ignored, and the grid keeps the cell the
    // user chose.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& c) {
        TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
        if (m_syncing || !c.isValid() || !ds || !ds->Active()) return;
        m_syncing = true;
        try {
            ds->setRecNo(c.row() + 1);
        } catch (const EDBEngineError&) {
        }
        m_syncing = false;
    });
    // The cursor drives the grid both when the record changes and after each model reset, so a
    // refreshed or reopened result again shows the data set's current row as current.
    connect(source, &TDataSource::recordChanged, this, &TfrmSQLView::syncGridToCursor);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmSQLView::syncGridToCursor);
    // The save button follows the data set: it is enabled only while a data set is attached and
    // active. The lambda runs on both signals and once here, so the button starts in the right
    // state.
    auto enableSave = [this] {
        const TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
        sbtnSaveQueryData->setEnabled(ds && ds->Active());
    };
    connect(source, &TDataSource::dataSetChanged, this, enableSave);
    connect(source, &TDataSource::stateChanged, this, enableSave);
    enableSave();
}

void TfrmSQLView::sbtnSaveQueryDataClick()
{
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    // A closed or missing data set has no result to copy, so nothing is asked.
    if (!ds || !ds->Active()) return;
    FileDialogRequest request;
    request.title = QStringLiteral("Grabar como tabla");
    request.filter = QStringLiteral("Tabla DBase |*.DBF|Tabla Paradox|*.DB|Archivo Texto Plano|*.TXT");
    request.defaultSuffix = QStringLiteral("DBF");
    if (!dialogs().saveFile(this, request)) return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ds->DisableControls();
    try {
        transferui::WindowTransferObserver observer(this, nullptr);
        // The wait cursor and DisableControls are in place for the whole export.
        transfer::exportToTable(*ds, request.fileName, QString(), observer);
    } catch (const transfer::TransferError& e) {
        error = e.message();
    }
    // Only a TransferError is caught; its text is kept and shown after controls are enabled again
    // and the cursor restored, so the message box is not shown under the wait cursor.
    ds->EnableControls();
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        dialogs().messageBox(this, QMessageBox::Critical, QStringLiteral("Error"), error, QMessageBox::Ok, QMessageBox::Ok);
}

void TfrmSQLView::syncGridToCursor()
{
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    if (m_syncing || !ds || !ds->Active()) return;
    m_syncing = true;
    const QModelIndex cur = DBGrid1->currentIndex();
    // currentRow() is used as the 0-based model row, and the current column is kept (column 0 when
    // the grid has none yet). A row the model does not hold gives an invalid index, and the grid
    // is then left as it is.
    const QModelIndex target = m_model->index(int(ds->currentRow()), cur.isValid() ? cur.column() : 0);
    if (target.isValid()) DBGrid1->setCurrentIndex(target);
    m_syncing = false;
}

} // namespace qb
