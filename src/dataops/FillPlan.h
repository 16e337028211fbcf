// What "Llenar" writes into each record, worked out from the fill texts before any write:
// per field nothing (blank text), a clear ("<CLR>" in any case), a reference to another field
// of the same record ("<Nombre_Campo>", any case, read after the fields before it in that
// record were filled) or a constant converted to the field's type once.
#pragma once

#include "db/RecordBatch.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace qb {

class TTable;

class FillPlan {
public:
    // One fill text per field in field order (missing ones are blank). Answers false with
    // `error` naming the grid row (1-based, as the grid shows it) when a reference names no
    // field or a constant does not convert or fit.
    bool build(const QVector<FieldDef>& fields, const QStringList& texts, QString* error);
    // True when every text was blank: nothing is to be written.
    bool isEmpty() const { return m_steps.empty(); }
    // The batch for TTable::ChangeRecords (valid while this plan lives).
    RecordBatch batch() const;

    // Fills the records `table` shows with `texts` (checked first, then one batch change:
    // all records or none). Returns the records changed, 0 when every text is blank.
    // EDBEngineError naming the grid row, or the record and field, when it cannot.
    static qint64 fillTable(TTable& table, const QStringList& texts,
                            const std::function<void(qint64 done, qint64 total)>& progress = {});

private:
    enum class Kind { Clear, Constant, Reference };
    struct Step {
        int field;
        Kind kind;
        QVariant value; // Constant
        int source = -1; // Reference
    };
    void apply(RecordValues& values) const;

    QVector<FieldDef> m_fields;
    std::vector<Step> m_steps; // in field order
};

} // namespace qb
