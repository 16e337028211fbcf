// ChartSeries: values, labels in one buffer, and the per-width decimation of the drawing.
#include "charts/ChartSeries.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qb::charts {

namespace {
// NaN marks a null value, and in decimated output it marks a gap.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

ChartSeries::ChartSeries(ChartType type, const QString& title, LabelKind labels)
    : m_type(type), m_title(title), m_labelKind(labels)
{
    // Text offsets start with 0, so label i spans offsets[i]..offsets[i+1] and there is always one
    // more offset than values.
    if (m_labelKind == LabelKind::Text) m_textOffsets.push_back(0);
}

void ChartSeries::reserve(qint64 n)
{
    // Only the label storage that this kind uses is reserved; the text buffer is not, since its
    // total length is unknown.
    m_values.reserve(size_t(n));
    if (m_labelKind == LabelKind::Text) m_textOffsets.reserve(size_t(n) + 1);
    else if (m_labelKind != LabelKind::None) m_numLabels.reserve(size_t(n));
}

void ChartSeries::invalidate()
{
    // Any append drops the positive total and both drawing caches. Columns −1 makes the next
    // request with a real width recompute.
    m_totalCache = -1;
    m_decKey.columns = -1;
    m_bucketKey.columns = -1;
}

void ChartSeries::append(double value, double label)
{
    if (m_labelKind == LabelKind::Text) {
        // A number given to a text series is stored as its text; NaN becomes an empty label.
        append(value, std::isnan(label) ? QString() : QString::number(label));
        return;
    }
    m_values.push_back(value);
    if (m_labelKind != LabelKind::None) m_numLabels.push_back(label);
    invalidate();
}

void ChartSeries::append(double value, const QString& label)
{
    if (m_labelKind != LabelKind::Text) {
        append(value, label.toDouble());
        return;
    }
    m_values.push_back(value);
    // The label's UTF-16 units go into the shared buffer, and its end becomes the next offset.
    m_text.insert(m_text.end(), label.utf16(), label.utf16() + label.size());
    m_textOffsets.push_back(quint32(m_text.size()));
    invalidate();
}

void ChartSeries::append(double value)
{
    if (m_labelKind == LabelKind::Text) append(value, QString());
    else append(value, kNaN);
}

QString ChartSeries::labelText(qint64 i, const QLocale& locale) const
{
    if (i < 0 || i >= count()) return {};
    switch (m_labelKind) {
    case LabelKind::None: return {};
    case LabelKind::Text: {
        const quint32 a = m_textOffsets[size_t(i)], b = m_textOffsets[size_t(i) + 1];
        // QChar and char16_t are both 16-bit units, so the buffer slice is read in place as a
        // QString.
        return QString(reinterpret_cast<const QChar*>(m_text.data() + a), qsizetype(b - a));
    }
    default: break;
    }
    const double v = m_numLabels[size_t(i)];
    if (std::isnan(v)) return {};
    switch (m_labelKind) {
    case LabelKind::Number:
        // Whole numbers below 1e15 print as integers (42.0 → "42"); others print with 12
        // significant digits.
        return v == std::floor(v) && std::fabs(v) < 1e15 ? locale.toString(qint64(v)) : locale.toString(v, 'g', 12);
    case LabelKind::Date: return locale.toString(QDate::fromJulianDay(qint64(v)), QLocale::ShortFormat);
    case LabelKind::DateTime:
        return locale.toString(QDateTime::fromMSecsSinceEpoch(qint64(v), Qt::UTC), QLocale::ShortFormat);
    case LabelKind::Time: return locale.toString(QTime::fromMSecsSinceStartOfDay(int(v)), QLocale::ShortFormat);
    default: return {};
    }
}

double ChartSeries::positiveTotal() const
{
    // −1 means "not computed"; a real total is never negative, so the sentinel cannot clash.
    if (m_totalCache < 0) {
        double t = 0;
        for (double v : m_values)
            if (v > 0) t += v;
        m_totalCache = t;
    }
    return m_totalCache;
}

QString ChartSeries::markText(qint64 i, const QLocale& locale) const
{
    if (i < 0 || i >= count()) return {};
    const double total = positiveTotal();
    const double v = value(i);
    // For example, values 30, 10 and −5 give a total of 40, so the first point shows 75 %.
    // Negative and null points show 0 %.
    const double pct = total > 0 && v > 0 ? v * 100.0 / total : 0.0;
    const QString label = labelText(i, locale);
    const QString p = locale.toString(pct, 'f', 0) + QStringLiteral(" %");
    return label.isEmpty() ? p : label + QLatin1Char(' ') + p;
}

bool ChartSeries::valueRange(qint64 from, qint64 to, double& lo, double& hi) const
{
    from = std::max<qint64>(from, 0);
    // After clipping, an empty range skips the loop and returns false with lo = +∞ and hi = −∞.
    to = std::min<qint64>(to, count() - 1);
    bool any = false;
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (qint64 i = from; i <= to; ++i) {
        const double v = m_values[size_t(i)];
        if (std::isnan(v)) continue;
        any = true;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return any;
}

const std::vector<ChartPoint>& ChartSeries::decimated(double x0, double x1, int columns) const
{
    // The cache hits only on exactly equal arguments.
    if (m_decKey.columns == columns && m_decKey.x0 == x0 && m_decKey.x1 == x1) return m_decimated;
    m_decKey = {x0, x1, columns};
    m_decimated.clear();
    const qint64 n = count();
    if (n == 0 || columns <= 0 || !(x1 > x0)) return m_decimated;
    // One point beyond each end, so the line leaves the plot at its edges.
    const qint64 i0 = std::clamp<qint64>(qint64(std::floor(x0)) - 1, 0, n - 1);
    const qint64 i1 = std::clamp<qint64>(qint64(std::ceil(x1)) + 1, 0, n - 1);
    const double perColumn = double(columns) / (x1 - x0);
    int groupColumn = std::numeric_limits<int>::min();
    qint64 first = -1, last = -1, lo = -1, hi = -1;
    // Emits first, min, max and last of the group, with min and max ordered by index. Since first
    // ≤ both ≤ last, skipping consecutive repeats removes every duplicate; a one-point group emits
    // one point.
    auto flush = [&] {
        if (first < 0) return;
        qint64 pts[4] = {first, std::min(lo, hi), std::max(lo, hi), last};
        qint64 prev = -1;
        for (qint64 p : pts)
            if (p != prev) {
                m_decimated.push_back({double(p), m_values[size_t(p)]});
                prev = p;
            }
        first = -1;
    };
    for (qint64 i = i0; i <= i1; ++i) {
        const double v = m_values[size_t(i)];
        if (std::isnan(v)) {
            flush();
            // Only one NaN marker is added per run of nulls, and none before the first point.
            if (!m_decimated.empty() && !std::isnan(m_decimated.back().y)) m_decimated.push_back({double(i), kNaN});
            continue;
        }
        // The extra point before x0 gets a negative column (index 9 with x0 = 10.5), so it forms
        // its own group.
        const int c = int(std::floor((double(i) - x0) * perColumn));
        if (c != groupColumn) {
            flush();
            groupColumn = c;
        }
        if (first < 0) {
            first = last = lo = hi = i;
            continue;
        }
        last = i;
        // Strict comparisons keep the earliest index among equal values.
        if (v < m_values[size_t(lo)]) lo = i;
        if (v > m_values[size_t(hi)]) hi = i;
    }
    flush();
    return m_decimated;
}

const std::vector<ChartSeries::Bucket>& ChartSeries::buckets(double x0, double x1, int columns) const
{
    if (m_bucketKey.columns == columns && m_bucketKey.x0 == x0 && m_bucketKey.x1 == x1) return m_buckets;
    m_bucketKey = {x0, x1, columns};
    // Every column starts empty (NaN) on each recompute.
    m_buckets.assign(size_t(std::max(columns, 0)), Bucket{kNaN, kNaN});
    const qint64 n = count();
    if (n == 0 || columns <= 0 || !(x1 > x0)) return m_buckets;
    // Unlike decimated(), only indices inside [x0, x1] count: x0 = 2.3 and x1 = 7.8 read 3..7. The
    // clamp bounds make the loop empty when the range lies outside the series.
    const qint64 i0 = std::clamp<qint64>(qint64(std::ceil(x0)), 0, n);
    const qint64 i1 = std::clamp<qint64>(qint64(std::floor(x1)), -1, n - 1);
    const double perColumn = double(columns) / (x1 - x0);
    for (qint64 i = i0; i <= i1; ++i) {
        const double v = m_values[size_t(i)];
        if (std::isnan(v)) continue;
        // An index exactly at x1 would land in column `columns`, so it is clamped into the last
        // column.
        const int c = std::clamp(int((double(i) - x0) * perColumn), 0, columns - 1);
        Bucket& b = m_buckets[size_t(c)];
        if (std::isnan(b.lo)) b = {v, v};
        else {
            b.lo = std::min(b.lo, v);
            b.hi = std::max(b.hi, v);
        }
    }
    return m_buckets;
}

qint64 ChartSeries::memoryBytes() const
{
    // Counts capacities rather than sizes, so reserved space is included; the title and colour are
    // not counted.
    return qint64(m_values.capacity() * sizeof(double) + m_numLabels.capacity() * sizeof(double)
                  + m_textOffsets.capacity() * sizeof(quint32) + m_text.capacity() * sizeof(char16_t)
                  + m_decimated.capacity() * sizeof(ChartPoint) + m_buckets.capacity() * sizeof(Bucket));
}

} // namespace qb::charts
