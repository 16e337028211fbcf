// The import's and the update's pieces that do not run statements: a file value turned
// into a bound value of its column's type (one decimal mark and no grouping for numbers,
// dates under the data date format, binary values as hex), the column list matched
// against the table's fields ignoring inner blanks, and the padded line numbers of the
// error list.
#pragma once

#include "db/TableDriver.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace qb::transfer {

// One entry of a column list: a field of the target table, a skipped position ("-x"), or
// for the import a field taking the value looked up in another table.
struct ImportColumn {
    bool skipped = false;
    FieldDef field;          // the target field (its own spelling)
    QString refField;        // lookup: the value to take from refTable ...
    QString refTable;
    QString lookField;       // ... of the record whose lookField equals the file value
};

// Parses a column list ("A,-x,B:REF:TABLA:LOOK") against `fields`: names match without
// regard to case or blanks ("NombreCliente" is "Nombre Cliente"). TransferError naming the
// entry for an empty or duplicated entry, an unknown field, or a lookup when `lookups`
// is false.
QVector<ImportColumn> parseColumnList(const QString& list, const QVector<FieldDef>& fields, bool lookups);
// The default list: every field name joined by ",".
QString defaultColumnList(const QVector<FieldDef>& fields);

// A file value as a bound value for `def`: empty or blank text is null. `dateFormat` is
// in the program's date notation (DateText.h). Empty *error when converted; otherwise the
// reason, in the program's texts.
QVariant importValue(const QString& text, const FieldDef& def, const QString& dateFormat, QString* error);

// What the quick conversion below needs of a run, worked out once from the data date format
// and the locale's date separator.
struct QuickDates {
    explicit QuickDates(const QString& dateFormat);
    QChar separator;
    int day = 0, month = 1, year = 2;   // positions of the three numbers in a date
};

// The value the import stores in a folder table's field (TableFileRun::storedValue of
// importValue's result) for the plain cases, without a QString on the way for numbers,
// dates and logical values: blank text, text of text fields, numbers of digits with at most
// one decimal mark between digits, dates of three numbers with a year of three or four
// digits, the usual logical words. False, *out untouched, for anything else (errors
// included): the caller goes the general way then, so the result is always the same.
bool quickStoredValue(QStringView text, const FieldDef& def, const QuickDates& dates, QVariant* out);

// "0007" for 7: the line numbers of the error and notice lists.
QString paddedLine(qint64 line);

} // namespace qb::transfer
