// What a field item shows: a field's value through the record-to-text converters, a host
// variable, the date or time, or a formula's result. One instance per drawing pass or print
// job: formulas are parsed once there and evaluated per record. Never throws: a field that
// cannot be read gives "ERR:<Name>", a formula that fails "ERR_EXPR:<content>".
#pragma once

#include "userforms/FormItem.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace qb {

class Formula;
class TDataSet;

class FieldItemText {
public:
    // dataSet: the main table (may be null or closed); variables: the host variables.
    FieldItemText(TDataSet* dataSet, const QStringList& variables);
    ~FieldItemText();
    FieldItemText(const FieldItemText&) = delete;
    FieldItemText& operator=(const FieldItemText&) = delete;

    // The text of a field item at the data set's current record. screen: drawn in the
    // designer; showFieldNames: its "Desplegar Nombre de Campos" switch.
    QString text(const FormItem& item, bool screen, bool showFieldNames);

private:
    QString formulaText(const QString& content);
    QString fieldText(const QString& content);
    bool hasRecord() const;

    TDataSet* m_dataSet;
    QStringList m_variables;
    QStringList m_numericNames;  // numeric fields in field order
    QList<int> m_numericFields;  // their indexes
    QHash<QString, std::shared_ptr<Formula>> m_formulas;  // by formula text
    QString m_date;  // the "&D" text, taken on first use
};

} // namespace qb
