// The rows of a folder table in the order of some of its text columns, as the virtual table
// hands them to SQLite when a statement orders or groups by those columns (ORDER BY, GROUP BY,
// DISTINCT on the columns themselves, in their own ES collation): SQLite then needs no sorter,
// which would call the collation for every comparison of every row. Each distinct value of a
// column is ranked once (NULL first, numbers next, then texts in Spanish order, as SQLite ranks
// values of a TEXT COLLATE ES column) and the rows are placed by their ranks; rows equal in
// every term keep the order they were added in.
#pragma once

#include "db/RecordScan.h"

#include <memory>
#include <vector>

namespace qb::sql {

struct OrderTerm {
    int column = 0;   // field index
    bool desc = false;
};

class RowOrder {
public:
    explicit RowOrder(std::vector<OrderTerm> terms);
    ~RowOrder();
    RowOrder(const RowOrder&) = delete;
    RowOrder& operator=(const RowOrder&) = delete;

    const std::vector<OrderTerm>& terms() const { return m_terms; }
    // Adds a row: values[k] is the value of terms()[k].column, as the scan gives it.
    void add(qint64 phys, const ScanValue* values);
    // The rows added, in order; the object is empty afterwards.
    std::vector<qint64> finish();

private:
    struct Term;
    std::vector<OrderTerm> m_terms;
    std::vector<std::unique_ptr<Term>> m_groups;   // one per term
    std::vector<qint64> m_rows;
    std::vector<quint32> m_rowGroups;              // per row, the group of each term
    std::string m_key;                             // scratch of add()
};

} // namespace qb::sql
