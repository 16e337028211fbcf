// Reading what a user typed into a grid cell: the text becomes the field's value exactly as
// written, or a Spanish message saying why it cannot (not a number, two decimal marks, more
// decimals or digits than the field declares, an impossible date, a text longer than the
// field's bytes in the table's code page). Nothing is rounded, cut or guessed.
#pragma once

#include "db/TableDriver.h"

#include <QLocale>
#include <QString>
#include <QVariant>

namespace qb {

class CodePage;

struct FieldInput {
    QVariant value;   // the field's value (null for an empty text) when error is empty
    QString error;    // why the text was refused; empty when accepted
    bool ok() const { return error.isEmpty(); }
};

// Two-digit years: 00-49 are 2000-2049 and 50-99 are 1950-1999.
constexpr int kTwoDigitYearPivot = 50;

// The text typed into a cell of field `def`. `locale` gives the decimal mark and the order
// of day, month and year; `codePage` (may be null: characters are counted instead) the
// bytes a text takes in the table.
FieldInput parseFieldInput(const QString& text, const FieldDef& def, const QLocale& locale,
                           const CodePage* codePage);

// A number typed with one decimal mark: the locale's, or the other one ('.' or ',') when it
// is the only separator; no grouping, no exponent. On success answers true and sets
// `canonical` to the number in C form ("-1234.56", no superfluous signs).
bool readTypedNumber(const QString& text, const QLocale& locale, QString* canonical);

// A date typed as three numbers in the locale's order (any of "/", "-", "." or a blank
// between them), or ISO yyyy-mm-dd. An invalid QDate when it is not a real date.
QDate readTypedDate(const QString& text, const QLocale& locale);

// Number of bytes `text` takes in the code page (characters when codePage is null).
int textBytes(const QString& text, const CodePage* codePage);

} // namespace qb
