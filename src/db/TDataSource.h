// Binds a data set to grids, navigators and data-aware controls: they listen to the
// source, which forwards its data set's notifications and survives the data set changing.
#pragma once

#include "db/TDataSet.h"

#include <QObject>
#include <QPointer>

namespace qb {

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    TDataSet* DataSet() const { return m_dataSet; }
    void setDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void dataSetChanged();   // another data set was bound, or it opened/closed
    void dataChanged();      // rows added, removed or reordered
    void rowChanged(qint64 row);
    void recordChanged();    // the current record moved
    void stateChanged();

private:
    QPointer<TDataSet> m_dataSet;
    bool m_enabled = true;
};

} // namespace qb
