// Field values of letters.
#include "printing/TemplateFieldText.h"
#include "dataops/DataSetText.h"
#include "db/TDataSet.h"
#include "db/TField.h"
#include "util/CurrencyText.h"

namespace qb {

QString TemplateFieldText(const TField& field)
{
    // A null currency field skips CurrencyText and gets FieldText like any other field.
    if (field.DataType() == ftCurrency && !field.IsNull()) return CurrencyText(field.AsCurrency()).trimmed();
    return FieldText(field).trimmed();
}

// Value i belongs to field i, so callers look values up by field position.
QStringList letterValues(const TDataSet& dataSet, bool templateRule)
{
    QStringList values;
    values.reserve(dataSet.FieldCount());
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField& field = *dataSet.Fields(i);
        // Without templateRule the text is left untrimmed, and currency fields get no special
        // form.
        values.append(templateRule ? TemplateFieldText(field) : FieldText(field));
    }
    return values;
}

} // namespace qb
