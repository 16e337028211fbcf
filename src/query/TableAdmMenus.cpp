// The query window's operation popups: building pmnuDataProcs and pmnuTotalsProcs with their
// captions, preparing them for the column under the cursor (pmnuDataProcsPopup), the active
// grid (dbgrdEnter), and the entries that need no statement: copy cell, record as text,
// record colouring. The report entries' handlers live in TableAdmReports.cpp, the export
// entries' in TableAdmExport.cpp.
#include "query/DataProcsMenus.h"
#include "query/QueryOperations.h"
#include "query/TableAdm.h"

#include "dataops/DataSetText.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "query/TDBGridEasy.h"
#include "recordwindows/TfrmTextDisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>

namespace qb {

// Builds both popups and wires them to the grids. Each entry's enabled, visible and caption state
// is set later by the popup preparers, just before a menu opens. The DataProcsMenus record holds
// every entry so that the handlers in the other files can reach them.
void TfrmTableAdm::createOperationMenus()
{
    procs = new DataProcsMenus;
    // The record is deleted when the window's destroyed signal fires. The lambda captures the
    // pointer itself, not this, so it never reads members of a window that is already being torn
    // down.
    connect(this, &QObject::destroyed, [p = procs] { delete p; });
    DataProcsMenus& m = *procs;
    pmnuDataProcs = new QMenu(this);
    pmnuDataProcs->setObjectName(QStringLiteral("pmnuDataProcs"));
    // Creates an entry with its caption and object name. A member handler is connected directly. A
    // null handler leaves the entry disabled, and the caller connects its own lambda when the
    // action needs arguments, as the sort and count entries do.
    auto add = [this](QMenu* menu, QAction*& action, const char* name, const QString& caption,
                      void (TfrmTableAdm::*handler)()) {
        action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (handler) connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        else action->setEnabled(false);
    };
    add(pmnuDataProcs, m.mnuCopyData, "mnuCopyData", QStringLiteral("Copiar valor de celda"), &TfrmTableAdm::mnuCopyDataClick);
    add(pmnuDataProcs, m.mnuDisplayRecord, "mnuDisplayRecord", QStringLiteral("Ver registro como texto ..."),
        &TfrmTableAdm::mnuDisplayRecordClick);
    auto* reports = new QMenu(QStringLiteral("Reportes"), this);
    // addMenu returns the submenu's action, so it is kept in the record and can be enabled or
    // hidden like any other entry.
    m.mnuReports = pmnuDataProcs->addMenu(reports);
    m.mnuReports->setObjectName(QStringLiteral("mnuReports"));
    add(reports, m.mnuReportNew, "mnuReportNew", QStringLiteral("Crear o Modificar ..."), &TfrmTableAdm::mnuReportNewClick);
    add(reports, m.mnuSelectReport, "mnuSelectReport", QStringLiteral("Predefinidos ..."), &TfrmTableAdm::mnuSelectReportClick);
    add(reports, m.mnuReportIterate, "mnuReportIterate", QStringLiteral("Ejecutar reporte para cada registro desplegado ..."),
        &TfrmTableAdm::mnuReportIterateClick);
    pmnuDataProcs->addSeparator();
    add(pmnuDataProcs, m.mnuColorRecs, "mnuColorRecs", QStringLiteral("Color en Registros"), &TfrmTableAdm::mnuColorRecsClick);
    m.mnuColorRecs->setCheckable(true);
    // Starts checked to match setEasyRead(true) at the end, so the stripes and the check mark
    // agree from the start.
    m.mnuColorRecs->setChecked(true);
    pmnuDataProcs->addSeparator();
    add(pmnuDataProcs, m.mnuSortAsc, "mnuSortAsc", QStringLiteral("Ordenar Ascendente"), nullptr);
    // An empty direction sorts ascending; the descending entry passes "DESC".
    connect(m.mnuSortAsc, &QAction::triggered, this, [this] { SortByField(QString()); });
    add(pmnuDataProcs, m.mnuSortDes, "mnuSortDes", QStringLiteral("Ordenar Descendente"), nullptr);
    connect(m.mnuSortDes, &QAction::triggered, this, [this] { SortByField(QStringLiteral("DESC")); });
    add(pmnuDataProcs, m.mnuRoundValues, "mnuRoundValues", QStringLiteral("Redondear valores de"),
        &TfrmTableAdm::mnuRoundValuesClick);
    pmnuDataProcs->addSeparator();
    add(pmnuDataProcs, m.mnuQuickSearch, "mnuQuickSearch", QStringLiteral("Busqueda Rápida"), &TfrmTableAdm::mnuQuickSearchClick);
    add(pmnuDataProcs, m.mnuFieldFindDuplicate, "mnuFieldFindDuplicate", QStringLiteral("Buscar valor duplicado"),
        &TfrmTableAdm::mnuFieldFindDuplicateClick);
    // Kept so that pmnuDataProcsPopup can hide this separator together with the sum and average
    // entries.
    m.mnuSepMathOperations = pmnuDataProcs->addSeparator();
    m.mnuSepMathOperations->setObjectName(QStringLiteral("mnuSepMathOperations"));
    add(pmnuDataProcs, m.mnuRecordCount, "mnuRecordCount", QStringLiteral("Número de registros"), nullptr);
    // "*" with no group field counts every record of the result.
    connect(m.mnuRecordCount, &QAction::triggered, this, [this] { CountRecords(QStringLiteral("*"), QString()); });
    add(pmnuDataProcs, m.mnuDistinctRecordCount, "mnuDistinctRecordCount",
        QStringLiteral("Número de registros con valor diferente en"), nullptr);
    // Passes the column chosen when the popup opened as the expression to count, with no grouping.
    connect(m.mnuDistinctRecordCount, &QAction::triggered, this, [this] { CountRecords(m_selectedField, QString()); });
    add(pmnuDataProcs, m.mnuGroupRecordCount, "mnuGroupRecordCount", QStringLiteral("Contar registros agrupando por"), nullptr);
    // Counts all records, grouped by the column chosen when the popup opened.
    connect(m.mnuGroupRecordCount, &QAction::triggered, this, [this] { CountRecords(QStringLiteral("*"), m_selectedField); });
    add(pmnuDataProcs, m.mnuGroupRecordSumCols, "mnuGroupRecordSumCols", QStringLiteral("Sumar columnas agrupando por"),
        &TfrmTableAdm::mnuGroupRecordSumColsClick);
    add(pmnuDataProcs, m.mnuFieldSum, "mnuFieldSum", QStringLiteral("Sumatoria"), &TfrmTableAdm::mnuFieldSumClick);
    add(pmnuDataProcs, m.mnuFieldAverage, "mnuFieldAverage", QStringLiteral("Promedio"), &TfrmTableAdm::mnuFieldAverageClick);
    pmnuDataProcs->addSeparator();
    add(pmnuDataProcs, m.mnuDataProcsExportData, "mnuDataProcsExportData", QStringLiteral("Exportar datos a tabla ..."),
        &TfrmTableAdm::mnuDataProcsExportDataClick);
    add(pmnuDataProcs, m.mnuDataProcsExportDataAsText, "mnuDataProcsExportDataAsText",
        QStringLiteral("Exportar datos a archivo texto ..."), &TfrmTableAdm::mnuDataProcsExportDataAsTextClick);

    pmnuTotalsProcs = new QMenu(this);
    pmnuTotalsProcs->setObjectName(QStringLiteral("pmnuTotalsProcs"));
    add(pmnuTotalsProcs, m.Verregistrocomotexto1, "Verregistrocomotexto1", QStringLiteral("Ver registro como texto ..."),
        &TfrmTableAdm::Verregistrocomotexto1Click);
    auto* totReports = new QMenu(QStringLiteral("Reportes"), this);
    m.Reportes1 = pmnuTotalsProcs->addMenu(totReports);
    m.Reportes1->setObjectName(QStringLiteral("Reportes1"));
    add(totReports, m.mnuTotReportNew, "mnuTotReportNew", QStringLiteral("Crear o Modificar ..."),
        &TfrmTableAdm::mnuTotReportNewClick);
    add(totReports, m.mnuTotSelectReport, "mnuTotSelectReport", QStringLiteral("Predefinidos ..."),
        &TfrmTableAdm::mnuTotSelectReportClick);
    pmnuTotalsProcs->addSeparator();
    add(pmnuTotalsProcs, m.mnuTotalsProcsExportData, "mnuTotalsProcsExportData", QStringLiteral("Exportar Datos ..."),
        &TfrmTableAdm::mnuTotalsProcsExportDataClick);
    add(pmnuTotalsProcs, m.mnuTotalsProcsExportDataAsText, "mnuTotalsProcsExportDataAsText",
        QStringLiteral("Exportar Archivo Texto ..."), &TfrmTableAdm::mnuTotalsProcsExportDataAsTextClick);
    // Has no handler, so add leaves it disabled.
    add(pmnuTotalsProcs, m.mnuTotalsCopyData, "mnuTotalsCopyData", QStringLiteral("Copiar valor de celda"), nullptr);

    dbgrdResult->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgrdResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // While a statement runs, right-clicks open nothing. This keeps operations from starting
        // inside another run.
        if (m_run) return;
        pmnuDataProcsPopup();
        pmnuDataProcs->popup(dbgrdResult->viewport()->mapToGlobal(p));
    });
    dbGrdTotals->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbGrdTotals, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (m_run) return;
        // Only this entry needs a totals record. The report and export entries are set by their
        // own preparers.
        procs->Verregistrocomotexto1->setEnabled(QryTotals->Active() && !QryTotals->IsEmpty());
        reportEntriesPopup();
        exportEntriesPopup();
        pmnuTotalsProcs->popup(dbGrdTotals->viewport()->mapToGlobal(p));
    });
    // dbgrdEnter: the grid entered last decides ActiveDataSet.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus moving to any other widget leaves the flag unchanged. The grid entered last
        // therefore decides, even after focus has left both grids.
        if (now == dbgrdResult) m_totalsActive = false;
        else if (now == dbGrdTotals) m_totalsActive = true;
    });
    // Remembers the last valid column, so the popup still finds a column when the grid has no
    // current cell, as with an empty result.
    connect(dbgrdResult->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& c) { if (c.isValid()) m_lastColumn = c.column(); });
    // The entries are prepared for the column under the cursor when a popup opens; until
    // then none has anything to act on.
    for (QMenu* menu : {pmnuDataProcs, pmnuTotalsProcs, reports, totReports})
        for (QAction* a : menu->actions()) a->setEnabled(false);
    // Re-enabled after the blanket disable above, because it must work before any popup is
    // prepared.
    btnSumInfo->setEnabled(true);
    connect(btnSumInfo, &QPushButton::clicked, this, [this] { btnSumInfoClick(); });
    // Striped rows are on from the start, matching the checked "Color en Registros" entry.
    dbgrdResult->setEasyRead(true);
}

// Returns the totals query only after the totals grid was entered last. Before either grid has
// been entered, the result query is returned.
TDataSet* TfrmTableAdm::ActiveDataSet() const
{
    return m_totalsActive ? static_cast<TDataSet*>(QryTotals) : static_cast<TDataSet*>(QryData);
}

bool TfrmTableAdm::folderDatabase() const
{
    // A database name with no session alias counts as a folder database, as does a Folder alias.
    // The exports then default to that database's folder.
    const std::optional<AliasDef> alias = Session().findAlias(QryData->DatabaseName());
    return !alias || alias->kind == AliasKind::Folder;
}

void TfrmTableAdm::pmnuDataProcsPopup()
{
    DataProcsMenus& m = *procs;
    const bool open = QryData->Active();
    const QModelIndex cur = dbgrdResult->currentIndex();
    // For example, with an empty result the current index is invalid, so if the last column was 2,
    // field 2 is used. The grid's column index is taken directly as the field index.
    const int column = cur.isValid() ? cur.column() : m_lastColumn;
    const TField* field = open && column >= 0 ? QryData->Fields(column) : nullptr;
    // Stored for the handlers that run after the menu closes, such as the count lambdas and copy
    // cell. It is left empty when no column applies.
    m_selectedField = field ? field->FieldName() : QString();
    const bool hasRecord = open && !QryData->IsEmpty();
    const bool hasColumn = field != nullptr;

    for (QAction* a : {m.mnuSortAsc, m.mnuSortDes, m.mnuQuickSearch, m.mnuDistinctRecordCount, m.mnuGroupRecordCount,
                       m.mnuGroupRecordSumCols}) {
        // The caption is rebuilt from its current text and the field name by FieldCaption. With no
        // column, the caption is left as it was and the entry is disabled.
        if (hasColumn) a->setText(FieldCaption(a->text(), m_selectedField));
        a->setEnabled(hasColumn);
    }
    m.mnuCopyData->setEnabled(hasColumn && hasRecord);
    m.mnuDisplayRecord->setEnabled(hasRecord);
    m.mnuFieldFindDuplicate->setEnabled(hasColumn && hasRecord);
    // Needs only an open query. An empty result can still be counted, giving zero.
    m.mnuRecordCount->setEnabled(open);
    m.mnuColorRecs->setEnabled(true);
    const bool numeric = field && IsNumericField(field->DataType());
    for (QAction* a : {m.mnuFieldSum, m.mnuFieldAverage}) {
        if (numeric) a->setText(FieldCaption(a->text(), m_selectedField));
        // Sum and average exist only for numeric fields. They are hidden, not just greyed, for
        // other types, and the separator follows them.
        a->setVisible(numeric);
        a->setEnabled(numeric && open);
    }
    m.mnuSepMathOperations->setVisible(numeric);
    const bool floating = field && IsFloatingField(field->DataType());
    if (floating) m.mnuRoundValues->setText(FieldCaption(m.mnuRoundValues->text(), m_selectedField));
    m.mnuRoundValues->setVisible(floating);
    // Rounding applies only to floating fields and needs at least one record to change.
    m.mnuRoundValues->setEnabled(floating && hasRecord);
    reportEntriesPopup();
    exportEntriesPopup();
}

void TfrmTableAdm::mnuCopyDataClick()
{
    if (!QryData->Active() || QryData->IsEmpty()) return;
    // Copies the selected column's text in the current record. Nothing is copied when the name
    // matches no field, for example when it is empty.
    if (const TField* f = QryData->FindField(m_selectedField)) QApplication::clipboard()->setText(FieldText(*f));
}

void TfrmTableAdm::mnuDisplayRecordClick()
{
    if (!QryData->Active() || QryData->IsEmpty()) return;
    // The caption names TblData's table, not the query, even though the record shown comes from
    // QryData.
    TfrmTextDisplay::instance()->ShowRecordText(QStringLiteral("Registro de %1").arg(TblData->TableName()), *QryData);
}

void TfrmTableAdm::Verregistrocomotexto1Click()
{
    if (!QryTotals->Active() || QryTotals->IsEmpty()) return;
    // Shows the current record of the totals grid, under the same TblData table name.
    TfrmTextDisplay::instance()->ShowRecordText(QStringLiteral("Registro Totales de %1").arg(TblData->TableName()),
                                                *QryTotals);
}

// A checkable action flips its checked state before triggered is emitted, so isChecked already
// holds the new choice.
void TfrmTableAdm::mnuColorRecsClick() { dbgrdResult->setEasyRead(procs->mnuColorRecs->isChecked()); }

} // namespace qb
