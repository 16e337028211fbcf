// A read-only data set for the chart window's tests: fields as given, values from a
// function of (row, field), so a million rows cost no memory and a read can be made to fail.
#pragma once

#include "db/EDBEngineError.h"
#include "db/TDataSet.h"

#include <functional>

class MemoryDataSet : public qb::TDataSet {
public:
    using Values = std::function<QVariant(qint64 row, int field)>;
    MemoryDataSet(QVector<qb::FieldDef> fields, qint64 rows, Values values)
        : m_fields(std::move(fields)), m_rows(rows), m_values(std::move(values)) {}
    ~MemoryDataSet() override { Close(); }
    qint64 valuesRead = 0;

protected:
    void internalOpen(QVector<qb::FieldDef>& fields) override { fields = m_fields; }
    void internalClose() override {}
    qint64 internalRowCount() override { return m_rows; }
    QVariant internalValue(qint64 row, int field) override
    {
        ++valuesRead;
        return m_values(row, field);
    }
    bool internalCanModify(QString* reason) const override
    {
        if (reason) *reason = QStringLiteral("solo lectura");
        return false;
    }
    qint64 internalPost(qint64, const qb::RecordValues&) override { return -1; }
    void internalDelete(qint64) override {}
    qb::TBookmark internalBookmark(qint64 row) const override { return row; }
    qint64 internalRowOfBookmark(qb::TBookmark b) override { return b < m_rows ? b : -1; }

private:
    QVector<qb::FieldDef> m_fields;
    qint64 m_rows;
    Values m_values;
};
