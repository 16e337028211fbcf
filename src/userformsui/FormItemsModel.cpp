// The item table model of the designer's text view.
#include "userformsui/FormItemsModel.h"

#include <utility>

namespace qb {

FormItemsModel::FormItemsModel(const UserForm& form, Edit edit, QObject* parent)
    : QAbstractTableModel(parent), m_form(form), m_edit(std::move(edit))
{
}

int FormItemsModel::rowCount(const QModelIndex& parent) const
{
    // Uses m_rows, the count last announced to views, and not the form's live count, so views and
    // model stay in step until reload.
    return parent.isValid() ? 0 : m_rows;
}

int FormItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kItemCellCount;
}

QVariant FormItemsModel::data(const QModelIndex& index, int role) const
{
    // Guards the gap between a change to the form and the next reload, when m_rows may exceed the
    // real item count.
    if (!index.isValid() || index.row() >= m_form.itemCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return m_form.item(index.row() + 1)[index.column()];
    return {};
}

QVariant FormItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return itemCellTitle(section);
    // Rows are labelled with item numbers, from 1.
    return section + 1;
}

Qt::ItemFlags FormItemsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The kind column stays read-only; setData refuses it as well.
    if (index.isValid() && index.column() != cellKind) f |= Qt::ItemIsEditable;
    return f;
}

bool FormItemsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() == cellKind) return false;
    if (index.row() >= m_form.itemCount()) return false;
    const QString text = value.toString();
    // Committing unchanged text returns false and makes no edit call, so no undo step is recorded.
    if (m_form.item(index.row() + 1)[index.column()] == text) return false;
    // The model never writes the form itself; the callback does, and the views see the result
    // after reload.
    m_edit(index.row() + 1, index.column(), text);
    return true;
}

void FormItemsModel::reload()
{
    // Same rows: a change of values, safe while a cell's editor is committing.
    if (m_rows == m_form.itemCount()) {
        if (m_rows > 0) emit dataChanged(index(0, 0), index(m_rows - 1, kItemCellCount - 1));
        return;
    }
    // A different row count needs a reset, since the views' row structure no longer matches.
    beginResetModel();
    m_rows = m_form.itemCount();
    endResetModel();
}

} // namespace qb
