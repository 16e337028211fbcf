// Records as text: item lines of every record (DataSetToStrings), readable text of one
// record or of all (RecordToText, DataSetToText), and field lookups by name or label.
// Field lists are comma-separated names, each trimmed; an empty list means every field.
// A name the data set does not have raises EDBEngineError.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qb {

class TDataSet;
class TField;

// A field's value as text: empty when null, a memo's own text, else the text a grid shows.
QString FieldText(const TField& field);

// Clears list (and objects), then adds one line per record from the first: each field's
// text, trimmed, cut to maxLength characters when maxLength > 0, preceded by its name and
// nameSeparator when withNames; pieces joined by separator. With an objectField, objects
// (when given) receives that field's integer value of each line. The data set is left
// after its last record.
void DataSetToStrings(TDataSet& dataSet, QStringList& list, const QString& fieldNames,
                      const QString& nameSeparator, bool withNames, int maxLength,
                      const QString& objectField, const QString& separator,
                      QList<int>* objects = nullptr);

// The current record as text. Each piece is a prefix (withNames: the field's name, or the
// next of the comma-separated labels while there are labels, then nameSeparator), the
// value and separator; the last separator is dropped. Values: binary large objects empty
// when null, else CR LF + their text + CR LF; memos empty when null, else with memoIndent
// CR LF + text + CR LF with every CR LF followed by five blanks, without it the plain text;
// graphics empty when null, else "< Binary >"; other fields their text. With
// stripSeparator, every occurrence of separator is removed from values (not from binary
// large objects).
QString RecordToText(TDataSet& dataSet, const QString& separator, bool withNames, bool memoIndent,
                     const QString& nameSeparator, bool stripSeparator, const QString& labels,
                     const QString& fieldNames);

// Every record from the first: RecordToText(fieldSeparator, withNames, memo indent on,
// ": ", strip, labels, fieldNames), with recordSeparator removed from it when strip,
// followed by recordSeparator (after the last record too).
QString DataSetToText(TDataSet& dataSet, const QString& recordSeparator, const QString& fieldSeparator,
                      bool strip, const QString& fieldNames, const QString& labels, bool withNames);

// Every field name in field order, joined by separator.
QString FieldNameList(TDataSet& dataSet, const QString& separator);
// Index of the first field whose trimmed name is exactly name (case-sensitive); -1 if none.
int FieldIndexByName(const QString& name, TDataSet& dataSet);
// Name of the first field whose display label equals label, both trimmed and compared
// without regard to case; empty if none.
QString FieldNameByLabel(const QString& label, TDataSet& dataSet);

} // namespace qb
