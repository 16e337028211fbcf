// ChartSeriesReader: values and labels from a data set's rows, in slices.
#include "chartui/ChartSeriesReader.h"

#include "chartui/ChartReadRun.h"
#include "db/FieldType.h"
#include "db/TDataSet.h"
#include "db/TField.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <limits>

namespace qb::charts {

LabelKind ChartSeriesReader::labelKindOf(int fieldType)
{
    // Date, time and date-time types get their own kinds, other numeric types become numbers, and
    // everything else becomes text.
    const auto t = TFieldType(fieldType);
    switch (t) {
    case ftDate: return LabelKind::Date;
    case ftTime: return LabelKind::Time;
    case ftDateTime:
    case ftTimeStamp: return LabelKind::DateTime;
    default: break;
    }
    return isNumericType(t) ? LabelKind::Number : LabelKind::Text;
}

std::unique_ptr<ChartSeries> ChartSeriesReader::read(TDataSet& dataSet, int labelField, int valueField, ChartType type,
                                                     const QString& title, ChartReadRun* run,
                                                     const std::function<void(qint64)>& progress)
{
    // A negative labelField means a series without labels.
    const TField* lf = labelField >= 0 ? dataSet.Fields(labelField) : nullptr;
    const LabelKind kind = lf ? labelKindOf(int(lf->DataType())) : LabelKind::None;
    auto series = std::make_unique<ChartSeries>(type, title, kind);
    // Without a valid value field, an empty series that still carries the label kind is returned.
    if (valueField < 0 || !dataSet.Fields(valueField)) return series; // no value column: no values
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const qint64 rows = dataSet.rowCount();
    series->reserve(rows);
    QElapsedTimer slice;
    slice.start();
    for (qint64 row = 0; row < rows; ++row) {
        const QVariant v = dataSet.rowValue(row, valueField);
        bool ok = false;
        const double value = v.isNull() ? kNaN : v.toDouble(&ok);
        // Null values and values that fail to convert both become NaN gaps.
        const double y = v.isNull() || !ok ? kNaN : value;
        if (kind == LabelKind::Text) {
            series->append(y, dataSet.rowValue(row, labelField).toString());
        } else if (kind == LabelKind::None) {
            series->append(y);
        } else {
            const QVariant l = dataSet.rowValue(row, labelField);
            double label = kNaN;
            if (!l.isNull()) {
                switch (kind) {
                // Stored as a Julian day, the form labelText reads for dates.
                case LabelKind::Date: label = double(l.toDate().toJulianDay()); break;
                case LabelKind::Time: label = double(l.toTime().msecsSinceStartOfDay()); break;
                case LabelKind::DateTime: {
                    const QDateTime dt = l.toDateTime();
                    // The clock reading is relabelled as UTC, so the stored milliseconds keep the
                    // clock time whatever the source's zone; labelText shows it back in UTC.
                    label = double(QDateTime(dt.date(), dt.time(), Qt::UTC).toMSecsSinceEpoch());
                    break;
                }
                default: label = l.toDouble(); break;
                }
            }
            series->append(y, label);
        }
        // The timer is checked only every 4096 rows, and events are pumped only after at least 25
        // ms, so at most about 40 times a second.
        if ((row & 4095) == 4095 && slice.elapsed() >= 25) {
            if (progress) progress(row + 1);
            // When the user cancels, null is returned and the partly read series is discarded.
            if (run && run->poll()) return nullptr;
            slice.restart();
        }
    }
    if (progress) progress(rows);
    // A final poll catches a cancel that arrives during the last slice.
    if (run && run->poll()) return nullptr;
    return series;
}

} // namespace qb::charts
