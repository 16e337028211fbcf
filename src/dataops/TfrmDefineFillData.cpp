// The fill window (see TfrmDefineFillData.h).
#include "dataops/TfrmDefineFillData.h"

#include "dataops/DataOpsGrid.h"
#include "dataops/FillPlan.h"
#include "db/TTable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb {

TfrmDefineFillData::TfrmDefineFillData(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDefineFillData"));
    setWindowTitle(QStringLiteral("Valores a llenar en la tabla"));
    sgrdFillDataValues = makeDataOpsGrid(this, QStringLiteral("sgrdFillDataValues"), {QStringLiteral("CAMPO"), QStringLiteral("LLENAR CON :")});
    Label1 = new QLabel(QStringLiteral("Para clarear un campo escriba  : <CLR>             Para usar el valor de un campo : <Nombre_Campo>"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    btnFillDataOk = new QPushButton(QStringLiteral("&Llenar"), this);
    btnFillDataOk->setObjectName(QStringLiteral("btnFillDataOk"));
    btnFillDataOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // commitGridEdit runs before accept, so text in a cell still being edited counts in fillTexts.
    connect(btnFillDataOk, &QPushButton::clicked, this, [this] { commitGridEdit(sgrdFillDataValues); accept(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnFillDataOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sgrdFillDataValues);
    layout->addWidget(Label1);
    layout->addLayout(bottom);
    // The width follows the hint label so its one line fits, never less than 440.
    resize(qMax(440, Label1->sizeHint().width() + 24), 480);
}

QStringList TfrmDefineFillData::fillTexts() const { return gridColumn(sgrdFillDataValues, 1); }

qint64 TfrmDefineFillData::ShowFillData(TTable& table, const std::function<void(qint64, qint64)>& progress)
{
    // Database and table name together, so a table of the same name in another database starts
    // with blank texts.
    const QString key = table.DatabaseName() + QLatin1Char('|') + table.TableName();
    // Read before setDataOpsGridRows refills the grid.
    const QStringList previous = key == m_tableKey ? fillTexts() : QStringList();
    m_tableKey = key;
    setDataOpsGridRows(sgrdFillDataValues, table);
    // Put back by row index into the rows just rebuilt for the same table.
    for (int i = 0; i < previous.size(); ++i) setGridValue(sgrdFillDataValues, i, 1, previous[i]);
    sgrdFillDataValues->setCurrentCell(0, 1);
    if (exec() != QDialog::Accepted) return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A local guard, so the cursor is restored also when fillTable throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    return FillPlan::fillTable(table, fillTexts(), progress);
}

} // namespace qb
