// The filter window (see TfrmDefineFilter.h).
#include "dataops/TfrmDefineFilter.h"

#include "dataops/DataOpsGrid.h"
#include "dataops/FilterText.h"
#include "db/TTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb {

TfrmDefineFilter::TfrmDefineFilter(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDefineFilter"));
    setWindowTitle(QStringLiteral("Definición de filtro"));
    sgrdFilterValues = makeDataOpsGrid(this, QStringLiteral("sgrdFilterValues"),
                                       {QStringLiteral("CAMPO"), QStringLiteral("Igual a"), QStringLiteral("Mayor o igual a"),
                                        QStringLiteral("Menor o igual a")});
    sgrdFilterValues->setToolTip(QStringLiteral("Doble Click para clarear entradas"));
    // Moving a vertical header section changes only the visual order; the item rows, and so their
    // fields, stay where they were.
    sgrdFilterValues->verticalHeader()->setSectionsMovable(true);
    // DoubleClicked is not an edit trigger, so a double click reaches the clearing handler instead
    // of opening an editor.
    sgrdFilterValues->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                      | QAbstractItemView::AnyKeyPressed);
    sgrdFilterValues->horizontalHeader()->setStretchLastSection(false);
    for (int c = 1; c < 4; ++c) sgrdFilterValues->setColumnWidth(c, 110);
    // Clears the three value columns of every row, not only the clicked cell.
    connect(sgrdFilterValues, &QTableWidget::cellDoubleClicked, this, [this] { clearValues(); });
    chkCaseSensitive = new QCheckBox(QStringLiteral("&Diferenciar Mayúsculas de Minúsculas"), this);
    chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    chkExactFilter = new QCheckBox(QStringLiteral("Valores &Exactos"), this);
    chkExactFilter->setObjectName(QStringLiteral("chkExactFilter"));
    chkExactFilter->setToolTip(QStringLiteral("Determina si se procesan valores parciales o no"));
    btnFilterOk = new QPushButton(QStringLiteral("&Filtrar"), this);
    btnFilterOk->setObjectName(QStringLiteral("btnFilterOk"));
    btnFilterOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Commits a cell still being edited before accepting, so buildFilter reads its text.
    connect(btnFilterOk, &QPushButton::clicked, this, [this] { commitGridEdit(sgrdFilterValues); accept(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(chkCaseSensitive);
    boxes->addWidget(chkExactFilter);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(boxes);
    bottom->addStretch();
    bottom->addWidget(btnFilterOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sgrdFilterValues);
    layout->addLayout(bottom);
    resize(520, 480);
}

void TfrmDefineFilter::clearValues()
{
    for (int r = 0; r < sgrdFilterValues->rowCount(); ++r)
        for (int c = 1; c < 4; ++c)
            if (QTableWidgetItem* it = sgrdFilterValues->item(r, c)) it->setText(QString());
}

bool TfrmDefineFilter::ShowFilter(TTable& table, QStringList& definitions, QString& filterText, TFilterOptions& options)
{
    filterText.clear();
    // Kept for buildFilter, which matches grid rows to fields by position.
    m_fieldNames.clear();
    for (int i = 0; i < table.FieldCount(); ++i) m_fieldNames << table.Fields(i)->FieldName();
    setDataOpsGridRows(sgrdFilterValues, table);
    // Steps through groups of four; an incomplete trailing group is ignored.
    for (int g = 0; g + 3 < definitions.size(); g += 4) {
        // The field name must match exactly, case included; a definition for any other name is
        // skipped.
        const int field = int(m_fieldNames.indexOf(definitions[g]));
        if (field < 0) continue; // a field this table lacks
        for (int c = 1; c < 4; ++c) setGridValue(sgrdFilterValues, field, c, definitions[g + c]);
    }
    // The box is checked when foCaseInsensitive is absent.
    chkCaseSensitive->setChecked(!options.testFlag(foCaseInsensitive));
    chkExactFilter->setChecked(options.testFlag(foNoPartialCompare));
    sgrdFilterValues->setCurrentCell(0, 1);
    if (exec() != QDialog::Accepted) return false;
    filterText = buildFilter(&definitions, &options);
    return true;
}

QString TfrmDefineFilter::buildFilter(QStringList* definitions, TFilterOptions* options) const
{
    // Each value column is read once; value(f) gives empty text for a row the column lacks.
    const QStringList columns[3] = {gridColumn(sgrdFilterValues, 1), gridColumn(sgrdFilterValues, 2), gridColumn(sgrdFilterValues, 3)};
    QVector<FilterRow> rows;
    QStringList list;
    for (int f = 0; f < m_fieldNames.size(); ++f) {
        const FilterRow r{m_fieldNames[f], columns[0].value(f).trimmed(), columns[1].value(f).trimmed(), columns[2].value(f).trimmed()};
        // A field with all three values blank after trimming stays out of both the expression and
        // the saved list, so the list holds only fields that were used.
        if (r.equal.isEmpty() && r.atLeast.isEmpty() && r.atMost.isEmpty()) continue;
        rows << r;
        list << r.field << r.equal << r.atLeast << r.atMost;
    }
    // Either pointer may be null, for callers that only want the expression.
    if (definitions) *definitions = list;
    if (options) {
        // The options are rebuilt from the two boxes alone; any other flag the previous options
        // held is dropped.
        TFilterOptions o;
        if (!chkCaseSensitive->isChecked()) o |= foCaseInsensitive;
        if (chkExactFilter->isChecked()) o |= foNoPartialCompare;
        *options = o;
    }
    return buildFilterText(rows);
}

} // namespace qb
