// Forwarding of data set notifications to the controls bound to a data source.
#include "db/TDataSource.h"

namespace qb {

// Starts enabled with no data set bound.
TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

void TDataSource::setDataSet(TDataSet* dataSet)
{
    // Rebinding the same data set returns at once, so connections are not duplicated and
    // dataSetChanged is not emitted again.
    if (m_dataSet == dataSet) return;
    // Removes every connection from the old data set to this source, including the ones made
    // below.
    if (m_dataSet) disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        // These four forwards are muted while the source is disabled; the open, close and destroy
        // notifications below always reach the controls.
        connect(m_dataSet, &TDataSet::dataChanged, this, [this] { if (m_enabled) emit dataChanged(); });
        connect(m_dataSet, &TDataSet::rowChanged, this, [this](qint64 r) { if (m_enabled) emit rowChanged(r); });
        connect(m_dataSet, &TDataSet::afterScroll, this, [this] { if (m_enabled) emit recordChanged(); });
        connect(m_dataSet, &TDataSet::stateChanged, this, [this] { if (m_enabled) emit stateChanged(); });
        connect(m_dataSet, &TDataSet::afterOpen, this, &TDataSource::dataSetChanged);
        connect(m_dataSet, &TDataSet::beforeClose, this, &TDataSource::dataSetChanged);
        connect(m_dataSet, &QObject::destroyed, this, &TDataSource::dataSetChanged);
    }
    emit dataSetChanged();
}

void TDataSource::setEnabled(bool enabled)
{
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Re-enabling emits dataChanged once, so controls redraw after the notifications they missed;
    // disabling emits nothing.
    if (enabled) emit dataChanged();
}

} // namespace qb
