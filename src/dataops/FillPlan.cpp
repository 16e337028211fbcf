// The fill texts turned into steps once, and applied to each record's copy in field order.
#include "dataops/FillPlan.h"

#include "db/EDBEngineError.h"
#include "db/FieldType.h"
#include "db/TTable.h"
#include "db/ValueText.h"

namespace qb {

namespace {

// A value that the field cannot hold whole, or an empty text when it fits. Text is counted
// in characters; dBASE numbers (N, F) by the width of their text.
QString doesNotFit(const QVariant& v, const FieldDef& def)
{
    // Missing or null values, and fields with no positive size, are treated as fitting.
    if (!v.isValid() || v.isNull() || def.size <= 0) return QString();
    // Text is measured in characters. A 12-character value does not fit a 10-character field.
    if (isStringType(def.type) && v.toString().size() > def.size)
        return QStringLiteral("el valor '%1' no cabe en el campo %2 (%3 caracteres)").arg(v.toString(), def.name).arg(def.size);
    if ((def.nativeType == QLatin1String("N") || def.nativeType == QLatin1String("F")) && isNumericType(def.type)) {
        // The number is written with the field's decimals and measured as text, sign included. For
        // example, 123.456 with 2 decimals gives "123.46", which is 6 positions and fails a size
        // of 5.
        const QString text = QString::number(v.toDouble(), 'f', def.decimals);
        if (text.size() > def.size)
            return QStringLiteral("el valor %1 no cabe en el campo %2 (%3 posiciones)").arg(text, def.name).arg(def.size);
    }
    return QString();
}

QVariant converted(const QString& text, const FieldDef& def, QString* error)
{
    bool ok = true;
    const QVariant v = coerceValue(text, def.type, &ok);
    // When conversion fails, the caller gets an invalid QVariant with the error set. Otherwise
    // `error` holds the fit check's text, which is empty when the value fits.
    if (!ok) {
        *error = QStringLiteral("'%1' no es un valor válido para el campo %2").arg(text, def.name);
        return QVariant();
    }
    *error = doesNotFit(v, def);
    return v;
}

} // namespace

bool FillPlan::build(const QVector<FieldDef>& fields, const QStringList& texts, QString* error)
{
    // The field definitions are kept because apply and batch index them by the step's field and
    // source.
    m_fields = fields;
    m_steps.clear();
    // Only as many fields as there are texts are looked at. Fields beyond the texts, and blank
    // texts, get no step.
    for (int f = 0; f < fields.size() && f < texts.size(); ++f) {
        const QString text = texts[f];
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) continue;
        Step step{f, Kind::Constant, QVariant()};
        QString problem;
        if (trimmed.compare(QLatin1String("<CLR>"), Qt::CaseInsensitive) == 0) {
            step.kind = Kind::Clear;
            // A clear stores what the field's type makes of an empty text; it is checked like any
            // constant.
            step.value = converted(QString(), fields[f], &problem);
        } else if (trimmed.startsWith(QLatin1Char('<'))) {
            step.kind = Kind::Reference;
            // Drops the first and last characters, so "<Precio>" names "Precio". The first field
            // with that name, compared without regard to case, becomes the source.
            const QString name = trimmed.mid(1, trimmed.size() - 2);
            for (int s = 0; s < fields.size() && step.source < 0; ++s)
                if (fields[s].name.compare(name, Qt::CaseInsensitive) == 0) step.source = s;
            if (step.source < 0) problem = QStringLiteral("el campo %1 no existe en la tabla").arg(name);
        } else {
            // The constant is converted from the untrimmed text, once for all records.
            step.value = converted(text, fields[f], &problem);
        }
        if (!problem.isEmpty()) {
            if (error) *error = QStringLiteral("Fila %1 (%2): %3").arg(f + 1).arg(fields[f].name, problem);
            // Any problem leaves the plan with no steps, so a failed build never writes partially.
            m_steps.clear();
            return false;
        }
        m_steps.push_back(step);
    }
    return true;
}

void FillPlan::apply(RecordValues& values) const
{
    for (const Step& s : m_steps) {
        if (s.kind != Kind::Reference) {
            // Clear and constant steps copy the value prepared at build time.
            values[s.field] = s.value;
            continue;
        }
        const FieldDef& to = m_fields[s.field];
        const FieldDef& from = m_fields[s.source];
        // The source is read from the record copy being changed. Steps run in field order, so a
        // source filled earlier is seen with its new value.
        const QVariant& v = values[s.source];
        QVariant out;
        // When the types are the same, the value is copied as is. Otherwise it goes through text
        // and is converted to the target type, and this throws if that fails.
        if (from.type == to.type) {
            out = v;
        } else {
            const QString text = valueToText(v, from.type);
            bool ok = true;
            out = coerceValue(text, to.type, &ok);
            if (!ok) throw EDBEngineError(QStringLiteral("'%1' no es un valor válido para el campo %2").arg(text, to.name));
        }
        // Referenced values are checked for fit on each record, because they are only known then.
        const QString problem = doesNotFit(out, to);
        if (!problem.isEmpty()) throw EDBEngineError(problem);
        values[s.field] = out;
    }
}

RecordBatch FillPlan::batch() const
{
    RecordBatch b;
    // The read and write flags have one entry per field; ChangeRecords uses them to know which
    // columns to load and save.
    b.reads.assign(size_t(m_fields.size()), false);
    b.writes.assign(size_t(m_fields.size()), false);
    for (const Step& s : m_steps) {
        // A field referenced before it is filled is read; after, the copy holds its new value.
        if (s.kind == Kind::Reference && !b.writes[size_t(s.source)]) b.reads[size_t(s.source)] = true;
        b.writes[size_t(s.field)] = true;
    }
    // The callback captures `this`, so the plan must outlive the ChangeRecords call that runs it.
    b.change = [this](qint64, RecordValues& values) { apply(values); };
    return b;
}

qint64 FillPlan::fillTable(TTable& table, const QStringList& texts, const std::function<void(qint64, qint64)>& progress)
{
    // This throws when no table is open or the table has no driver to give the field definitions.
    if (!table.Active() || !table.Driver()) throw EDBEngineError(QStringLiteral("No hay ninguna tabla abierta"));
    FillPlan plan;
    QString error;
    if (!plan.build(table.Driver()->fieldDefs(), texts, &error)) throw EDBEngineError(error);
    // All-blank texts return 0 without calling ChangeRecords.
    if (plan.isEmpty()) return 0;
    RecordBatch b = plan.batch();
    b.progress = progress;
    // The local plan lives until ChangeRecords returns, so the batch's captured `this` stays valid
    // for the whole change.
    return table.ChangeRecords(b);
}

} // namespace qb
