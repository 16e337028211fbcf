// Chunked, bounded row cache between a data set and the grids that show it.
#include "db/DataSetModel.h"

#include "db/EDBEngineError.h"
#include "db/GridText.h"
#include "db/ValueText.h"

#include <limits>

namespace qb {

// Serves a data set's rows to Qt views through a cache of fixed-size chunks of field values.
// Chunks are read with rowValue, held in a hash keyed by chunk number and evicted least recently
// used first once the cache is full. The data source's signals drive it: a data set or data change
// resets everything, and a row change drops the chunk holding that row. A state change adds or
// removes a trailing row for a record being inserted, whose values are read live from the data set
// instead of the cache. setData posts any other pending edit, moves the data set to the row and
// puts it in edit before setting the field.
DataSetModel::DataSetModel(TDataSource* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    if (source) {
        connect(source, &TDataSource::dataSetChanged, this, &DataSetModel::reload);
        connect(source, &TDataSource::dataChanged, this, &DataSetModel::reload);
        connect(source, &TDataSource::rowChanged, this, [this](qint64 row) { invalidateRow(row); });
        connect(source, &TDataSource::stateChanged, this, &DataSetModel::followState);
    }
    reload();
}

void DataSetModel::reload()
{
    beginResetModel();
    m_chunks.clear();
    m_lru.clear();
    m_defs.clear();
    m_rowCount = 0;
    m_columns = 0;
    m_insertShown = false;
    TDataSet* ds = dataSet();
    if (ds && ds->Active()) {
        for (int i = 0; i < ds->FieldCount(); ++i) m_defs << ds->Fields(i)->Def();
        m_columns = int(m_defs.size());
        // The count is capped one below the int maximum so that adding the insert row still fits
        // in the int that views use.
        m_rowCount = std::min<qint64>(ds->rowCount(), std::numeric_limits<int>::max() - 1);
        m_insertShown = ds->State() == dsInsert;
        if (m_insertShown) ++m_rowCount;
    }
    endResetModel();
}

TDataSet* DataSetModel::dataSet() const
{
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    // Only an active data set counts; callers treat an inactive one like no data set at all.
    return ds && ds->Active() ? ds : nullptr;
}

int DataSetModel::editingRow() const
{
    TDataSet* ds = dataSet();
    if (!ds) return -1;
    if (ds->State() == dsInsert) return insertRow();
    return ds->State() == dsEdit ? int(ds->editRow()) : -1;
}

void DataSetModel::followState()
{
    // The new record of insert state is shown as the last row while it exists.
    TDataSet* ds = dataSet();
    // Loops with controls disabled are followed once, by the reload that ends them.
    if (ds && ds->ControlsDisabled()) return;
    const bool inserting = ds && ds->State() == dsInsert;
    // With no columns the model was never filled from an active data set, so there is no row to
    // append or remove.
    if (inserting == m_insertShown || m_columns == 0) return;
    if (inserting) {
        beginInsertRows(QModelIndex(), int(m_rowCount), int(m_rowCount));
        ++m_rowCount;
        m_insertShown = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), int(m_rowCount) - 1, int(m_rowCount) - 1);
        --m_rowCount;
        m_insertShown = false;
        endRemoveRows();
    }
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rowCount);
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

const DataSetModel::Chunk& DataSetModel::chunkFor(qint64 row) const
{
    const qint64 key = row / kChunkRows;
    auto it = m_chunks.find(key);
    if (it != m_chunks.end()) {
        // A hit moves the chunk's key to the end of m_lru, the most recently used side; when it is
        // already last, the list is left alone.
        if (!m_lru.isEmpty() && m_lru.last() != key) {
            m_lru.removeOne(key);
            m_lru.append(key);
        }
        return *it;
    }
    // The least recently used chunks, taken from the front of m_lru, are dropped until there is
    // room for one more chunk.
    while (m_chunks.size() >= kMaxChunks && !m_lru.isEmpty())
        m_chunks.remove(m_lru.takeFirst());
    Chunk c;
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    const qint64 first = key * kChunkRows;
    // The insert row is never read from the data set, so the chunk stops before it. For example,
    // with 100-row chunks and 250 rows, chunk 2 holds rows 200 to 249.
    const qint64 last = std::min<qint64>(first + kChunkRows, m_rowCount - (m_insertShown ? 1 : 0));
    c.rows = int(std::max<qint64>(0, last - first));
    c.values.resize(c.rows * m_columns);
    if (ds && ds->Active()) {
        try {
            for (int r = 0; r < c.rows; ++r)
                for (int f = 0; f < m_columns; ++f)
                    c.values[r * m_columns + f] = ds->rowValue(first + r, f);
        } catch (const EDBEngineError& e) {
            // Nothing is kept, so the rows are asked again when next shown.
            static const Chunk none;
            // readFailed is emitted only for the first failure of a run; later failures just
            // update the message until a successful read clears it.
            const bool newFailure = m_readError.isEmpty();
            m_readError = e.message();
            if (newFailure) emit const_cast<DataSetModel*>(this)->readFailed(m_readError);
            return none;
        }
        m_readError.clear();
    }
    m_lru.append(key);
    return *m_chunks.insert(key, std::move(c));
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return QVariant();
    const FieldDef& def = m_defs[index.column()];
    if (role == Qt::TextAlignmentRole)
        return isNumericType(def.type) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                       : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    // The record being inserted is read live from the data set's current field values, since it
    // has no row the data set could return.
    if (index.row() == insertRow()) {
        TDataSet* ds = dataSet();
        const QVariant v = ds ? ds->fieldValue(index.column()) : QVariant();
        return role == Qt::EditRole ? v : QVariant(gridText(v, def));
    }
    const Chunk& c = chunkFor(index.row());
    const int r = index.row() % kChunkRows;
    // A chunk whose read failed has no rows, so every cell in it shows empty until it is read
    // again.
    if (r >= c.rows) return QVariant();
    const QVariant& v = c.values[r * m_columns + index.column()];
    if (role == Qt::EditRole) return v;
    return gridText(v, def);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return QVariant();
    // Row headers are 1-based record numbers, and the insert row is marked with an asterisk.
    if (orientation == Qt::Vertical) return section == insertRow() ? QVariant(QStringLiteral("*")) : QVariant(section + 1);
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    // Column headers come from the live field's DisplayLabel when it exists, and otherwise from
    // the field definition's name cached at reload.
    if (ds && section < ds->FieldCount()) return ds->Fields(section)->DisplayLabel();
    return section < m_defs.size() ? QVariant(m_defs[section].name) : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    // Binary fields are never editable in the grid, whatever the data set allows.
    if (index.isValid() && ds && ds->CanModify() && !isBinaryType(m_defs[index.column()].type))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    m_lastError.clear();
    TDataSet* ds = dataSet();
    if (!index.isValid() || role != Qt::EditRole || !ds || index.row() >= m_rowCount) return false;
    try {
        if (index.row() != editingRow()) {
            // Another record is in edit: it is written before this one is touched.
            if (ds->State() != dsBrowse) {
                ds->Post();
                // Posting can change the row count, for example when the pending record was the
                // insert row, so the row is checked again before it is used.
                if (index.row() >= m_rowCount) return false;
            }
            // setRecNo takes a 1-based record number, hence row + 1.
            ds->setRecNo(index.row() + 1);
            ds->Edit();
        }
        ds->setFieldValue(index.column(), value);
    } catch (const EDBEngineError& e) {
        m_lastError = e.message();
        return false;
    }
    // The insert row is not cached, so only its cell is repainted; a cached row instead drops its
    // chunk so the new value is read back.
    if (index.row() == insertRow())
        emit dataChanged(index, index);
    else
        invalidateRow(index.row());
    return true;
}

void DataSetModel::invalidateRow(qint64 row)
{
    // The whole chunk holding the row is dropped, so its neighbouring rows are read again too the
    // next time they are shown.
    m_chunks.remove(row / kChunkRows);
    m_lru.removeOne(row / kChunkRows);
    if (row >= 0 && row < m_rowCount)
        emit dataChanged(index(int(row), 0), index(int(row), std::max(0, m_columns - 1)));
}

} // namespace qb
