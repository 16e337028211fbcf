// A field value written into the text of a word-processor XML part: escaped for XML, with
// characters XML cannot hold dropped, and line breaks, tabs and (OpenDocument) repeated
// blanks as the elements of each format.
#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

// WordprocessingML, inside a <w:t xml:space="preserve">: a line break closes the text and
// adds <w:br/>, a tab <w:tab/>, each followed by a new preserved <w:t>.
QByteArray DocxValueText(const QString& value);
// OpenDocument paragraph text: <text:line-break/>, <text:tab/>, and each run of blanks as
// one blank followed by <text:s/> (or <text:s text:c="n"/>) for the rest.
QByteArray OdtValueText(const QString& value);

} // namespace qb
