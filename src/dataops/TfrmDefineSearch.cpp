// The search window (see TfrmDefineSearch.h); the search itself is searchRecord.
#include "dataops/TfrmDefineSearch.h"

#include "dataops/DataOpsGrid.h"
#include "dataops/RecordSearch.h"
#include "db/TTable.h"
#include "ui/DialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb {

TfrmDefineSearch::TfrmDefineSearch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDefineSearch"));
    setWindowTitle(QStringLiteral("Definición de busqueda"));
    sgrdSearchValues = makeDataOpsGrid(this, QStringLiteral("sgrdSearchValues"), {QStringLiteral("CAMPO"), QStringLiteral("VALOR")});
    chkExactSearch = new QCheckBox(QStringLiteral("Valores exactos"), this);
    chkExactSearch->setObjectName(QStringLiteral("chkExactSearch"));
    btnSearchOk = new QPushButton(QStringLiteral("&Buscar"), this);
    btnSearchOk->setObjectName(QStringLiteral("btnSearchOk"));
    btnSearchOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnSearchOk, &QPushButton::clicked, this, [this] { commitGridEdit(sgrdSearchValues); accept(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkExactSearch);
    buttons->addStretch();
    buttons->addWidget(btnSearchOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sgrdSearchValues);
    layout->addLayout(buttons);
    resize(420, 460);
}

void TfrmDefineSearch::fillGrid(TTable& table, const QStringList& values)
{
    // Database and table name together, so the same table name in another database does not reuse
    // typed values.
    const QString key = table.DatabaseName() + QLatin1Char('|') + table.TableName();
    // Read before setDataOpsGridRows refills the grid.
    const QStringList previous = key == m_tableKey ? gridValues() : QStringList();
    m_tableKey = key;
    setDataOpsGridRows(sgrdSearchValues, table);
    for (int i = 0; i < table.FieldCount(); ++i)
        setGridValue(sgrdSearchValues, i, 1, i < values.size() ? values[i] : previous.value(i));
}

QStringList TfrmDefineSearch::gridValues() const { return gridColumn(sgrdSearchValues, 1); }

bool TfrmDefineSearch::ShowSearch(TTable& table, QStringList& values, bool& exact)
{
    fillGrid(table, values);
    sgrdSearchValues->setCurrentCell(0, 1);
    if (exec() != QDialog::Accepted) return false;
    // The typed values are read once and used both for the search and for the caller's list.
    const QStringList typed = gridValues();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString reason;
    const SearchOutcome outcome = searchRecord(table, typed, chkExactSearch->isChecked(), &reason);
    // The cursor is restored before any message box appears.
    QApplication::restoreOverrideCursor();
    // Nothing was typed: no message is shown, and values and exact stay as they were.
    if (outcome == SearchOutcome::NoValues) return false;
    // BadParameters shows the error box and then also the not-found message below.
    if (outcome == SearchOutcome::BadParameters)
        dialogs().showError(this, QStringLiteral("Error en los parametros de busqueda"));
    if (outcome != SearchOutcome::Found)
        dialogs().showInfo(this, QStringLiteral("Registro Inexistente ..."));
    // Values and the box state are handed back also when not found, so the next call shows them
    // again.
    values = typed;
    exact = chkExactSearch->isChecked();
    return outcome == SearchOutcome::Found;
}

} // namespace qb
