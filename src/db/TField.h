// A column of an open data set: its definition and typed access to the value of the data
// set's current record (or of its edit buffer while editing). Owned by its TDataSet.
#pragma once

#include "db/TableDriver.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace qb {

class TDataSet;

class TField {
public:
    TField(TDataSet* dataSet, int index, const FieldDef& def);

    TDataSet* DataSet() const { return m_dataSet; }
    const FieldDef& Def() const { return m_def; }
    QString FieldName() const { return m_def.name; }
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_def.name : m_displayLabel; }
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    int DisplayWidth() const;             // characters
    void setDisplayWidth(int width) { m_displayWidth = width; }
    TFieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }       // characters for text; digits for numbers
    int Decimals() const { return m_def.decimals; }
    int DataSize() const;                 // bytes of the value in a record buffer
    int Index() const { return m_index; } // 0-based position among the fields
    bool IsNull() const;
    bool Required() const { return m_def.required; }

    QVariant AsVariant() const;
    QString AsString() const;             // text, no formatting ('.' decimal point, ISO dates)
    QString DisplayText() const;          // as shown in a grid (locale formats, "(MEMO)")
    int AsInteger() const;                // 0 when null or not a number
    qint64 AsLargeInt() const;
    double AsFloat() const;               // 0 when null or not a number
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    QDate AsDate() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

    // Writing: only while the data set is in edit or insert state (else EDBEngineError).
    // A text that does not convert to the field's type raises EDBEngineError.
    void setAsVariant(const QVariant& value);
    void setAsString(const QString& value);
    void setAsInteger(int value) { setAsVariant(value); }
    void setAsFloat(double value) { setAsVariant(value); }
    void setAsBoolean(bool value) { setAsVariant(value); }
    void setAsDateTime(const QDateTime& value) { setAsVariant(value); }
    void Clear() { setAsVariant(QVariant()); }

private:
    friend class TDataSet; // updates m_def of fields typed while rows arrive
    TDataSet* m_dataSet;
    int m_index;
    FieldDef m_def;
    QString m_displayLabel;
    int m_displayWidth = 0;
};

} // namespace qb
