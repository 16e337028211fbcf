// Reads one column of values (and one of labels) of a data set into a new chart series,
// through the data set's row access, so the user's current record never moves. The read
// goes in slices, letting events run between them through a ChartReadRun (Esc cancels);
// a null value becomes a gap. Engine errors pass through as EDBEngineError.
#pragma once

#include "charts/ChartSeries.h"

#include <functional>
#include <memory>

namespace qb {
class TDataSet;
}

namespace qb::charts {

class ChartReadRun;

class ChartSeriesReader {
public:
    // `labelField`/`valueField`: field indices (-1: none). `progress` gets the rows read so
    // far after each slice. Answers nullptr when `run` was cancelled.
    static std::unique_ptr<ChartSeries> read(TDataSet& dataSet, int labelField, int valueField, ChartType type,
                                             const QString& title, ChartReadRun* run,
                                             const std::function<void(qint64)>& progress = {});
    // The label kind a field of this type gives.
    static LabelKind labelKindOf(int fieldType);
};

} // namespace qb::charts
