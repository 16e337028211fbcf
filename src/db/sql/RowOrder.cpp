// Rows placed by the ranks of their values (see RowOrder.h).
#include "db/sql/RowOrder.h"

#include "db/SpanishCollation.h"

#include <QDate>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

namespace qb::sql {

namespace {

// A value as a key: one class byte (the order SQLite gives the storage classes) and what is
// compared within the class. The text is what the virtual table gives SQLite for the value.
enum : char { kNull = 0, kNumber = 1, kText = 2 };

void keyOf(const ScanValue& v, std::string& key)
{
    key.clear();
    auto number = [&key](double d) {
        key.push_back(kNumber);
        key.append(reinterpret_cast<const char*>(&d), sizeof d);
    };
    auto text = [&key](const char* data, size_t size) {
        key.push_back(kText);
        key.append(data, size);
    };
    switch (v.kind) {
    case ScanValue::Null: key.push_back(kNull); return;
    case ScanValue::Int: case ScanValue::LargeInt: case ScanValue::Bool: number(double(v.i)); return;
    case ScanValue::Real: number(v.d); return;
    case ScanValue::Text: case ScanValue::Bytes: text(v.data, size_t(v.size)); return;
    case ScanValue::Date: {
        const QByteArray iso = QDate::fromJulianDay(v.i).toString(Qt::ISODate).toUtf8();
        text(iso.constData(), size_t(iso.size()));
        return;
    }
    default: {
        // Kinds a text column does not give; as their text.
        const QByteArray u = v.toVariant().toString().toUtf8();
        text(u.constData(), size_t(u.size()));
        return;
    }
    }
}

int compareKeys(std::string_view a, std::string_view b)
{
    if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
    if (a[0] == kNull) return 0;
    if (a[0] == kNumber) {
        double x, y;
        std::memcpy(&x, a.data() + 1, sizeof x);
        std::memcpy(&y, b.data() + 1, sizeof y);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return compareSpanish(a.data() + 1, qsizetype(a.size() - 1), b.data() + 1, qsizetype(b.size() - 1));
}

} // namespace

// The distinct values of one term, numbered as they first appear: their keys back to back in
// one buffer and an open-addressing table of their numbers (a few bytes beside each key, so
// that a million distinct values stay within tens of megabytes).
struct RowOrder::Term {
    std::string bytes;
    std::vector<size_t> starts{0};   // key g is bytes[starts[g], starts[g + 1])
    std::vector<quint32> hashes;     // by group number
    std::vector<quint32> buckets = std::vector<quint32>(64, 0); // group number + 1, 0 when free

    size_t size() const { return hashes.size(); }
    std::string_view key(quint32 g) const { return std::string_view(bytes).substr(starts[g], starts[g + 1] - starts[g]); }

    quint32 groupOf(const std::string& k)
    {
        const auto h = quint32(std::hash<std::string_view>()(k));
        size_t mask = buckets.size() - 1;
        size_t at = h & mask;
        for (; buckets[at] != 0; at = (at + 1) & mask) {
            const quint32 g = buckets[at] - 1;
            if (hashes[g] == h && key(g) == k) return g;
        }
        const auto g = quint32(size());
        bytes += k;
        starts.push_back(bytes.size());
        hashes.push_back(h);
        buckets[at] = g + 1;
        if (size() * 2 > buckets.size()) {
            buckets.assign(buckets.size() * 2, 0);
            mask = buckets.size() - 1;
            for (quint32 i = 0; i < size(); ++i) {
                size_t to = hashes[i] & mask;
                while (buckets[to] != 0) to = (to + 1) & mask;
                buckets[to] = i + 1;
            }
        }
        return g;
    }
};

RowOrder::RowOrder(std::vector<OrderTerm> terms) : m_terms(std::move(terms))
{
    for (size_t k = 0; k < m_terms.size(); ++k) m_groups.push_back(std::make_unique<Term>());
}

RowOrder::~RowOrder() = default;

void RowOrder::add(qint64 phys, const ScanValue* values)
{
    m_rows.push_back(phys);
    for (size_t k = 0; k < m_terms.size(); ++k) {
        keyOf(values[k], m_key);
        m_rowGroups.push_back(m_groups[k]->groupOf(m_key));
    }
}

std::vector<qint64> RowOrder::finish()
{
    const size_t nTerms = m_terms.size();
    const size_t nRows = m_rows.size();
    // Each group's rank: equal values (1 and 1.0) share one; descending terms count down.
    std::vector<std::vector<quint32>> ranks(nTerms);
    std::vector<quint32> counts;
    for (size_t k = 0; k < nTerms; ++k) {
        const Term& t = *m_groups[k];
        std::vector<quint32> byKey(t.size());
        std::iota(byKey.begin(), byKey.end(), 0u);
        std::sort(byKey.begin(), byKey.end(), [&t](quint32 a, quint32 b) { return compareKeys(t.key(a), t.key(b)) < 0; });
        std::vector<quint32>& rank = ranks[k];
        rank.assign(byKey.size(), 0);
        quint32 r = 0;
        for (size_t i = 1; i < byKey.size(); ++i) {
            if (compareKeys(t.key(byKey[i - 1]), t.key(byKey[i])) != 0) ++r;
            rank[byKey[i]] = r;
        }
        if (m_terms[k].desc)
            for (quint32& x : rank) x = r - x;
        if (k == 0) counts.assign(size_t(r) + 1, 0);
    }
    m_groups.clear();

    std::vector<qint64> out(nRows);
    if (nTerms == 1) {
        // Counting sort by the one rank: stable, linear.
        const std::vector<quint32>& rank = ranks[0];
        for (size_t i = 0; i < nRows; ++i) ++counts[rank[m_rowGroups[i]]];
        quint64 start = 0;
        for (quint32& c : counts) {
            const quint64 n = c;
            c = quint32(start);
            start += n;
        }
        for (size_t i = 0; i < nRows; ++i) out[counts[rank[m_rowGroups[i]]]++] = m_rows[i];
    } else {
        std::vector<quint32> rowRanks(m_rowGroups.size());
        for (size_t i = 0; i < nRows; ++i)
            for (size_t k = 0; k < nTerms; ++k) rowRanks[i * nTerms + k] = ranks[k][m_rowGroups[i * nTerms + k]];
        std::vector<size_t> idx(nRows);
        std::iota(idx.begin(), idx.end(), size_t(0));
        std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
            return std::lexicographical_compare(rowRanks.begin() + qsizetype(a * nTerms), rowRanks.begin() + qsizetype((a + 1) * nTerms),
                                                rowRanks.begin() + qsizetype(b * nTerms), rowRanks.begin() + qsizetype((b + 1) * nTerms));
        });
        for (size_t i = 0; i < nRows; ++i) out[i] = m_rows[idx[i]];
    }
    m_rows.clear();
    m_rowGroups.clear();
    for (size_t k = 0; k < nTerms; ++k) m_groups.push_back(std::make_unique<Term>());
    return out;
}

} // namespace qb::sql
