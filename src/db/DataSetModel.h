// Item model over any data set for grids: rows are read on demand in chunks through a
// bounded cache, so a table of millions of records shows at once in constant memory.
// Editable when the data set is: a cell edit puts the record in edit state and goes into
// the data set's edit buffer (the owner posts or cancels it); a record in insert state
// shows as an extra last row.
#pragma once

#include "db/TDataSource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>

namespace qb {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(TDataSource* source, QObject* parent = nullptr);

    static constexpr int kChunkRows = 256;
    static constexpr int kMaxChunks = 64;  // at most kChunkRows * kMaxChunks rows cached

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Rows currently held in the cache (for tests and benchmarks).
    int cachedRows() const { return int(m_chunks.size()) * kChunkRows; }
    // Last edit error, empty when the last setData succeeded.
    QString lastError() const { return m_lastError; }
    // The field shown in a column (nullptr when none).
    const FieldDef* fieldDef(int column) const { return column >= 0 && column < m_defs.size() ? &m_defs[column] : nullptr; }
    // The row of the record in insert state (the last row), -1 when none.
    int insertRow() const { return m_insertShown ? int(m_rowCount) - 1 : -1; }
    // The row whose record is in edit or insert state, -1 when none.
    int editingRow() const;

    // The message of the last failed read of rows (a server's connection lost ...), empty
    // after a read that worked. Cells that could not be read show empty.
    QString readError() const { return m_readError; }

public slots:
    void reload();

signals:
    // Rows could not be read; sent once, then again only after a read worked in between.
    void readFailed(const QString& message);

private:
    struct Chunk { QVector<QVariant> values; int rows = 0; };
    const Chunk& chunkFor(qint64 row) const;
    void invalidateRow(qint64 row);
    void followState();
    TDataSet* dataSet() const;

    QPointer<TDataSource> m_source;
    qint64 m_rowCount = 0;
    int m_columns = 0;
    QVector<FieldDef> m_defs;
    mutable QHash<qint64, Chunk> m_chunks;
    mutable QList<qint64> m_lru;
    QString m_lastError;
    mutable QString m_readError;
    bool m_insertShown = false;
};

} // namespace qb
