// Typed access to the current record's values of a data set.
#include "db/TField.h"

#include "db/TDataSet.h"
#include "db/ValueText.h"

#include <QLocale>
#include <cmath>

namespace qb {

TField::TField(TDataSet* dataSet, int index, const FieldDef& def)
    : m_dataSet(dataSet), m_index(index), m_def(def)
{
}

int TField::DisplayWidth() const
{
    // A width set through setDisplayWidth wins; zero or a negative value falls back to the width
    // of the type.
    if (m_displayWidth > 0) return m_displayWidth;
    const int label = int(DisplayLabel().size());
    int w = 10;
    switch (m_def.type) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: w = m_def.size; break;
    case ftSmallint: w = 6; break;
    case ftInteger: case ftAutoInc: case ftWord: w = 11; break;
    case ftLargeint: w = 15; break;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: w = m_def.size > 0 ? m_def.size : 10; break;
    case ftBoolean: w = 9; break;          // "Verdadero"
    case ftDate: w = 10; break;
    case ftTime: w = 8; break;
    case ftDateTime: case ftTimeStamp: w = 19; break; // dd/mm/yyyy hh:mm:ss
    default: w = 10; break;
    }
    // The label can widen the column up to 40 characters: an ftInteger (11) labelled with 15
    // characters gives 15, and a 60-character label gives 40. A zero-size text field with an empty
    // label still gives 1.
    return std::max(1, std::max(w, std::min(label, 40)));
}

int TField::DataSize() const
{
    switch (m_def.type) {
    // Text sizes add one character, and wide text counts two bytes per character, so a wide string
    // of size 10 gives 22.
    case ftString: case ftFixedChar: return m_def.size + 1;
    case ftWideString: return (m_def.size + 1) * 2;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftCurrency: case ftDateTime: return 8;
    case ftTimeStamp: return 16;
    case ftBCD: case ftFMTBcd: return 34;
    case ftBytes: case ftVarBytes: return m_def.size;
    // Memo and binary fields count 8 bytes; any other unlisted type counts 0.
    default: return isMemoType(m_def.type) || isBinaryType(m_def.type) ? 8 : 0;
    }
}

QVariant TField::AsVariant() const { return m_dataSet->fieldValue(m_index); }

bool TField::IsNull() const
{
    const QVariant v = AsVariant();
    // An invalid variant and a null variant both count as null.
    return !v.isValid() || v.isNull();
}

QString TField::AsString() const
{
    return valueToText(AsVariant(), m_def.type);
}

QString TField::DisplayText() const { return displayText(AsVariant(), m_def); }

qint64 TField::AsLargeInt() const
{
    const QVariant v = AsVariant();
    if (!v.isValid() || v.isNull()) return 0;
    // Text is trimmed, parsed as a double and rounded to the nearest integer, with halves away
    // from zero, so " 2.5 " gives 3. Text that does not parse gives 0.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? qint64(std::llround(d)) : 0;
    }
    if (v.typeId() == QMetaType::Double) return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

int TField::AsInteger() const { return int(AsLargeInt()); }

double TField::AsFloat() const
{
    const QVariant v = AsVariant();
    if (!v.isValid() || v.isNull()) return 0.0;
    bool ok = false;
    // Text is trimmed before parsing, and other types use QVariant's conversion; a failed
    // conversion gives 0.0.
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? d : 0.0;
}

bool TField::AsBoolean() const
{
    const QVariant v = AsVariant();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        // Text is true when its first character is T or S in either case, or when it is exactly
        // "1"; empty text, "0", "F" and "N" are false.
        return !t.isEmpty() && (t.at(0).toUpper() == QLatin1Char('T') || t.at(0).toUpper() == QLatin1Char('S') || t == QLatin1String("1"));
    }
    // Any non-text value, null included, goes through QVariant::toBool.
    return v.toBool();
}

QDate TField::AsDate() const
{
    const QVariant v = AsVariant();
    // A date-time value gives its date part, so a column read either way works as a date.
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return v.toDate();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = AsVariant();
    // A date becomes midnight of that day, and a time alone is placed on 30 December 1899.
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

QByteArray TField::AsBytes() const { return AsVariant().toByteArray(); }

// The data set stores the value by field index; each typed setter ends here.
void TField::setAsVariant(const QVariant& value) { m_dataSet->setFieldValue(m_index, value); }

void TField::setAsString(const QString& value) { m_dataSet->setFieldValue(m_index, value); }

} // namespace qb
