// The texts a record gives a letter: one value per field, in field order.
#pragma once

#include <QString>
#include <QStringList>

namespace qb {

class TDataSet;
class TField;

// Value text of a field for "Imprimir Formato MS-Word": a currency field's currency text (the
// system's currency decimals), any other field's text as the record converters give it
// (locale dates); both trimmed of surrounding blanks.
QString TemplateFieldText(const TField& field);

// The current record's values: with templateRule, TemplateFieldText of every field; without
// (the all-records merge), each field's text untrimmed, currency fields as plain text too.
QStringList letterValues(const TDataSet& dataSet, bool templateRule);

} // namespace qb
