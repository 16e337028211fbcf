// The record-to-text converters. Values are read through TField: memos give their text,
// other fields the text a grid shows (locale number and date formats). Loops over records
// hold back grid notifications while they move the cursor.
#include "dataops/DataSetText.h"

#include "db/FieldType.h"
#include "db/TDataSet.h"
#include "util/Windows1252.h"

namespace qb {

namespace {

// The line break that binary and memo values are wrapped in and indented by.
const QString kCrLf = QStringLiteral("\r\n");

// Restores grid notifications however the loop ends.
class ControlsHeld {
public:
    // Disables grid notifications on construction and re-enables them in the destructor, so a
    // throw inside a record loop still re-enables them.
    explicit ControlsHeld(TDataSet& dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~ControlsHeld() { m_dataSet.EnableControls(); }
    // Not copyable, so each DisableControls call is matched by exactly one EnableControls call.
    ControlsHeld(const ControlsHeld&) = delete;
    ControlsHeld& operator=(const ControlsHeld&) = delete;

private:
    TDataSet& m_dataSet;
};

QList<TField*> namedFields(TDataSet& dataSet, const QString& fieldNames)
{
    QList<TField*> fields;
    // A list that is empty or only blanks selects every field, in the data set's order.
    if (fieldNames.trimmed().isEmpty()) {
        for (int i = 0; i < dataSet.FieldCount(); ++i) fields << dataSet.Fields(i);
        return fields;
    }
    // Keeps the order of the list, repeats included. Empty pieces are skipped, so "A,,B" gives A
    // and B.
    for (const QString& name : fieldNames.split(QLatin1Char(','))) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty()) fields << dataSet.FieldByName(trimmed);
    }
    return fields;
}

bool isLargeBinary(TFieldType type)
{
    // ftGraphic is not in this set; RecordToText handles it on its own branch.
    return type == ftBlob || type == ftParadoxOle || type == ftDBaseOle || type == ftTypedBinary ||
           type == ftOraBlob;
}

} // namespace

QString FieldText(const TField& field)
{
    // The null test comes first, so a null field gives an empty text and never its display text.
    if (field.IsNull()) return QString();
    if (isMemoType(field.DataType())) return field.AsString();
    return field.DisplayText();
}

void DataSetToStrings(TDataSet& dataSet, QStringList& list, const QString& fieldNames,
                      const QString& nameSeparator, bool withNames, int maxLength,
                      const QString& objectField, const QString& separator, QList<int>* objects)
{
    // Both outputs are cleared before any field lookup, so a failed lookup leaves them empty.
    list.clear();
    if (objects) objects->clear();
    const QList<TField*> fields = namedFields(dataSet, fieldNames);
    // The object field is looked up by its trimmed name; a blank name means no object values are
    // collected.
    TField* object = objectField.trimmed().isEmpty() ? nullptr : dataSet.FieldByName(objectField.trimmed());
    // Notifications are held only after all lookups, so a bad name fails before the cursor moves.
    ControlsHeld held(dataSet);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList pieces;
        for (const TField* field : fields) {
            QString text = FieldText(*field).trimmed();
            // The cut is made after trimming. With maxLength 3, " Madrid " becomes "Mad".
            if (maxLength > 0 && text.size() > maxLength) text.truncate(maxLength);
            pieces << (withNames ? field->FieldName() + nameSeparator + text : text);
        }
        list << pieces.join(separator);
        // An entry is added only when an object field was named and `objects` was given. In that
        // case `objects` stays index-aligned with `list`.
        if (object && objects) objects->append(object->AsInteger());
    }
}

QString RecordToText(TDataSet& dataSet, const QString& separator, bool withNames, bool memoIndent,
                     const QString& nameSeparator, bool stripSeparator, const QString& labels,
                     const QString& fieldNames)
{
    const QList<TField*> fields = namedFields(dataSet, fieldNames);
    QStringList labelList;
    if (!labels.isEmpty())
        for (const QString& label : labels.split(QLatin1Char(','))) labelList << label.trimmed();

    QString out;
    int nextLabel = 0;
    for (const TField* field : fields) {
        QString prefix;
        if (withNames) {
            const QString name = nextLabel < labelList.size() ? labelList[nextLabel++] : field->FieldName();
            prefix = name + nameSeparator;
        }
        const TFieldType type = field->DataType();
        QString value;
        const bool large = isLargeBinary(type);
        if (large) {
            const QByteArray bytes = field->AsBytes();
            // Non-empty binary content is decoded as Windows-1252 text and set on lines of its
            // own.
            if (!field->IsNull() && !bytes.isEmpty()) value = kCrLf + cp1252::decode(bytes) + kCrLf;
        } else if (isMemoType(type)) {
            const QString text = field->IsNull() ? QString() : field->AsString();
            if (!text.isEmpty()) {
                if (memoIndent) {
                    value = kCrLf + text + kCrLf;
                    // Each CR LF is replaced by CR LF plus five blanks. For example, "a\r\nb"
                    // becomes "\r\n     a\r\n     b\r\n     ". Lines broken by LF alone are not
                    // indented.
                    value.replace(kCrLf, kCrLf + QStringLiteral("     "));
                } else {
                    value = text;
                }
            }
        } else if (type == ftGraphic) {
            if (!field->IsNull() && !field->AsBytes().isEmpty()) value = QStringLiteral("< Binary >");
        } else {
            value = FieldText(*field);
        }
        // Large binary values keep any separator they contain, as do all values when the separator
        // is empty.
        if (stripSeparator && !large && !separator.isEmpty()) value.remove(separator);
        out += prefix + value + separator;
    }
    // Only the trailing separator is removed. With no fields, the result is an empty text.
    if (!fields.isEmpty()) out.chop(separator.size());
    return out;
}

QString DataSetToText(TDataSet& dataSet, const QString& recordSeparator, const QString& fieldSeparator,
                      bool strip, const QString& fieldNames, const QString& labels, bool withNames)
{
    // Looks the names up once before the loop, so a name the data set lacks fails before the
    // cursor moves or notifications are held.
    namedFields(dataSet, fieldNames);
    QString out;
    ControlsHeld held(dataSet);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        // RecordToText looks up the fields again for each record, always with memo indent on and
        // ": " between name and value.
        QString record = RecordToText(dataSet, fieldSeparator, withNames, true, QStringLiteral(": "), strip,
                                      labels, fieldNames);
        // Stripping the record separator from the record text keeps one record's text from looking
        // like two.
        if (strip && !recordSeparator.isEmpty()) record.remove(recordSeparator);
        out += record + recordSeparator;
    }
    return out;
}

QString FieldNameList(TDataSet& dataSet, const QString& separator)
{
    return dataSet.FieldNames().join(separator);
}

int FieldIndexByName(const QString& name, TDataSet& dataSet)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields(i)->FieldName().trimmed() == name) return i;
    return -1;
}

QString FieldNameByLabel(const QString& label, TDataSet& dataSet)
{
    // The label and each display label are trimmed and upper-cased with the Windows-1252 helper
    // before the two are compared.
    const QString wanted = cp1252::toUpper(label.trimmed());
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField* field = dataSet.Fields(i);
        if (cp1252::toUpper(field->DisplayLabel().trimmed()) == wanted) return field->FieldName();
    }
    return QString();
}

} // namespace qb
