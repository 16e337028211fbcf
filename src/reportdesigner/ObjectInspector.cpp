// Filling the property grid and applying edited values as undo steps.
#include "reportdesigner/ObjectInspector.h"
#include "reportdesigner/ObjectProperties.h"
#include "reportdesigner/ReportDocument.h"
#include "ui/DialogService.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb::reportdesigner {

// Edits in the value column arrive through itemChanged; document changes, including undo, refill
// the grid.
ObjectInspector::ObjectInspector(ReportDocument* document, QWidget* parent) : QWidget(parent), m_document(document)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Propiedades"), this));
    grid = new QTableWidget(0, 2, this);
    grid->setHorizontalHeaderLabels({QStringLiteral("Propiedad"), QStringLiteral("Valor")});
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(grid);
    connect(grid, &QTableWidget::itemChanged, this, &ObjectInspector::cellEdited);
    connect(document, &ReportDocument::changed, this, &ObjectInspector::refresh);
}

void ObjectInspector::showTarget(const QString& name)
{
    m_target = name;
    refresh();
}

void ObjectInspector::refresh()
{
    // A target that is gone (undone) leaves the page's rows.
    if (!m_document->design().findObject(m_target) && !m_document->design().findBand(m_target)) m_target.clear();
    // The grid is filled with the rows for the current target.
    const QList<PropertyRow> rows = propertiesOf(m_document->design(), m_target);
    // setItem emits itemChanged; m_filling makes cellEdited ignore those while the rows are
    // rebuilt.
    m_filling = true;
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* caption = new QTableWidgetItem(rows[i].caption);
        // The caption cell is enabled but not editable, and it carries the property key that
        // cellEdited reads back by row.
        caption->setFlags(Qt::ItemIsEnabled);
        caption->setData(Qt::UserRole, rows[i].key);
        grid->setItem(i, 0, caption);
        grid->setItem(i, 1, new QTableWidgetItem(rows[i].value));
    }
    grid->resizeColumnToContents(0);
    m_filling = false;
}

void ObjectInspector::cellEdited(QTableWidgetItem* item)
{
    if (m_filling || item->column() != 1) return;
    const QString key = grid->item(item->row(), 0)->data(Qt::UserRole).toString();
    const QString value = item->text();
    // Applied after the grid has finished its own edit: the change rebuilds the rows.
    QMetaObject::invokeMethod(this, [this, key, value] { setValue(key, value); }, Qt::QueuedConnection);
}

bool ObjectInspector::setValue(const QString& key, const QString& value)
{
    QString error;
    // The value is tried on a copy, so a refused value leaves the document untouched.
    reports::ReportDesign changed = m_document->design();
    if (!setDesignProperty(changed, m_target, key, value, error)) {
        dialogs().showError(this, error);
        // After the error is shown, refreshing puts the stored value back in the cell.
        refresh();
        return false;
    }
    // A renamed target is followed by its new name.
    if (key == u"name") m_target = value.trimmed();
    // When edit returns false, no changed signal refills the grid, so it is refreshed here; the
    // call still returns true.
    if (!m_document->edit(QStringLiteral("Cambiar propiedad"), [&](reports::ReportDesign& d) { d = changed; })) refresh();
    return true;
}

} // namespace qb::reportdesigner
