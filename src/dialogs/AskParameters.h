// Parameters of SQL texts: "&1&", "&2&" ... stand for values the caller knows, every other
// "&definition line&" is asked in one input dialog, and each answer is put in where it
// can stand safely.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qb {

class TQuery;

// The result of AskParameters: the expanded text ("" when the user cancelled or an answer
// could not be placed safely), the dialog's values summary, and whether the statement is
// not to run at all (cancelled, or an answer refused): callers then leave everything as it was.
struct TParametersAnswer {
    QString text;
    QString summary;
    bool cancelled = false;
};

// Replaces "&1&", "&2&" ... by numberedValues, then asks for every remaining "&spec&"
// placeholder in one dialog (options ioLabelsAbove) and puts each answer in, upper-cased.
// A final "&" with no partner opens no placeholder and stays as written. The answer of a
// numeric entry (an edit with a range) goes in as an SQL number, "." as decimal mark, and
// a date in the SQL date format in force (SQLDateFormat).
// A value placed inside a quoted SQL literal has its quotes doubled; one placed outside a
// literal must be a plain token (letters, digits and . , : / + - _, no "--"), otherwise
// the statement is refused with a message and the text is "". Numbered values are placed
// by the same rule.
TParametersAnswer AskParameters(const QString& text, const QString& caption, const QStringList& numberedValues = {},
                                TQuery* dataset = nullptr, QWidget* owner = nullptr);

} // namespace qb
