// One data series of a chart. It owns its values (NaN marks a null value, drawn as a gap) and
// its point labels: numbers and dates as doubles, texts in one shared buffer with offsets, so
// a million points cost no million QStrings. Also keeps the decimation cache of its drawing.
#pragma once

#include "charts/ChartType.h"

#include <QColor>
#include <QLocale>
#include <QString>
#include <vector>

namespace qb::charts {

// One point of a decimated line: its index in the series and its value.
struct ChartPoint {
    double x = 0; // the point index
    double y = 0;
};

class ChartSeries {
public:
    ChartSeries(ChartType type, const QString& title, LabelKind labels = LabelKind::None);

    ChartType type() const { return m_type; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    bool marksVisible() const { return m_marks; }
    void setMarksVisible(bool on) { m_marks = on; }
    LabelKind labelKind() const { return m_labelKind; }

    void reserve(qint64 n);
    // Appends a point. `value` NaN is a null (a gap). The label goes with the label kind:
    // appendNumberLabel for numbers/dates/times, appendTextLabel for texts.
    void append(double value, double label);
    void append(double value, const QString& label);
    void append(double value); // no label

    qint64 count() const { return qint64(m_values.size()); }
    double value(qint64 i) const { return m_values[size_t(i)]; }
    const std::vector<double>& values() const { return m_values; }
    // The label text of point i in `locale` (short date formats, locale numbers); empty
    // without labels.
    QString labelText(qint64 i, const QLocale& locale = QLocale::system()) const;
    // Sum of the positive values (nulls, zeros and negatives left out).
    double positiveTotal() const;
    // "label pct %" of point i, the percentage of the positive total (0 when that is 0).
    QString markText(qint64 i, const QLocale& locale = QLocale::system()) const;
    // Smallest and largest non-null value over the index range [from, to] (inclusive,
    // clipped); false when there is none.
    bool valueRange(qint64 from, qint64 to, double& lo, double& hi) const;

    // Decimated drawing of indices in [x0, x1] over `columns` pixel columns: first, min, max
    // and last of each column in index order; a NaN point marks a gap. Cached per width and
    // range until the next call with other arguments or an append.
    const std::vector<ChartPoint>& decimated(double x0, double x1, int columns) const;
    // Bars bucketed per pixel column: for each column the smallest and largest value
    // (x = column index); NaN for an empty column.
    struct Bucket { double lo, hi; };
    const std::vector<Bucket>& buckets(double x0, double x1, int columns) const;

    qint64 memoryBytes() const;

private:
    ChartType m_type;
    QString m_title;
    QColor m_color;
    bool m_marks = false;
    LabelKind m_labelKind;
    std::vector<double> m_values;
    std::vector<double> m_numLabels;
    std::vector<quint32> m_textOffsets; // start of label i; one extra entry at the end
    std::vector<char16_t> m_text;
    mutable double m_totalCache = -1;

    struct Cache { double x0 = 0, x1 = -1; int columns = -1; };
    mutable Cache m_decKey, m_bucketKey;
    mutable std::vector<ChartPoint> m_decimated;
    mutable std::vector<Bucket> m_buckets;
    void invalidate();
};

} // namespace qb::charts
