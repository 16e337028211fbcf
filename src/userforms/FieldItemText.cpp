// Field item texts. Formula variables are the numeric fields (ftBCD and ftFMTBcd too, as
// this engine types server NUMERIC and Paradox BCD columns); a null number counts as 0.
#include "userforms/FieldItemText.h"
#include "userforms/Formula.h"
#include "dataops/DataSetText.h"
#include "db/TDataSet.h"
#include "db/TField.h"
#include "util/ApplicationClock.h"
#include "util/CurrencyText.h"
#include "util/QuillbrookError.h"
#include "util/TextEdit.h"

#include <QLocale>
#include <QTime>
#include <exception>

namespace qb {

// The names and the indexes are collected in the same order, so the values built for a formula
// line up with the names it was parsed with; with no record both lists stay empty.
FieldItemText::FieldItemText(TDataSet* dataSet, const QStringList& variables)
    : m_dataSet(dataSet), m_variables(variables)
{
    if (!hasRecord()) return;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
        const TField* f = m_dataSet->Fields(i);
        if (f && isNumericType(f->DataType())) {
            m_numericNames << f->FieldName();
            m_numericFields << i;
        }
    }
}

FieldItemText::~FieldItemText() = default;

// An exception from the data set counts as having no record.
bool FieldItemText::hasRecord() const
{
    try {
        return m_dataSet && m_dataSet->Active() && !m_dataSet->IsEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

QString FieldItemText::text(const FormItem& item, bool screen, bool showFieldNames)
{
    const QString& content = item[cellContent];
    // The screen with field names shown takes precedence over the "&" codes, formulas and fields
    // that follow.
    if (screen && showFieldNames) return QLatin1Char('<') + ProperIdentifier(content) + QLatin1Char('>');
    if (content.startsWith(QLatin1Char('&'))) {
        // The code letter is uppercased, so "&d" works as "&D"; a lone "&" gives a null code and
        // an empty text.
        const QChar code = content.size() > 1 ? content[1].toUpper() : QChar();
        if (code >= QLatin1Char('0') && code <= QLatin1Char('9')) {
            const int d = code.digitValue();
            // For example, "&2" with two variables is out of range: it shows "<<Var_2>>" on screen
            // and prints as empty.
            if (d < m_variables.size()) return m_variables[d];
            return screen ? QStringLiteral("<<Var_%1>>").arg(d) : QString();
        }
        if (code == QLatin1Char('D')) {
            // Once per instance: a job's copies show one date, and the clock is not asked
            // (a look at the time zone file) for every record.
            if (m_date.isNull()) m_date = QLocale().toString(Today(), QLocale::ShortFormat);
            return m_date;
        }
        // Unlike the date, the time is read anew on each call.
        if (code == QLatin1Char('T')) return QLocale().toString(QTime::currentTime(), QLocale::LongFormat);
        return QString();
    }
    if (content.startsWith(QLatin1Char('='))) return formulaText(content);
    return fieldText(content);
}

QString FieldItemText::formulaText(const QString& content)
{
    const QString error = QStringLiteral("ERR_EXPR:<%1>").arg(content);
    QString formula = content.mid(1);
    QChar format;
    // For example, "=A+B;x" gives the formula "A+B" and the format 'X'; a ";" at the end gives a
    // null format.
    if (const qsizetype semicolon = formula.indexOf(QLatin1Char(';')); semicolon >= 0) {
        format = semicolon + 1 < formula.size() ? formula[semicolon + 1].toUpper() : QChar();
        formula.truncate(semicolon);
    }
    // Parsed formulas are cached by their text, so each formula is parsed once per instance; an
    // invalid one stays cached and gives the error each time.
    std::shared_ptr<Formula>& parsed = m_formulas[formula];
    if (!parsed) parsed = std::make_shared<Formula>(formula, m_numericNames);
    if (!parsed->isValid()) return error;
    std::vector<double> values;
    values.reserve(size_t(m_numericFields.size()));
    try {
        for (int index : m_numericFields) {
            const TField* f = m_dataSet->Fields(index);
            values.push_back(f && !f->IsNull() ? f->AsFloat() : 0.0);
        }
    } catch (const std::exception&) {
        return error;
    }
    const auto value = parsed->evaluate(values);
    if (!value) return error;
    // When the result cannot be formatted, the text is the same error as for a bad expression.
    return formatFormulaResult(*value, format).value_or(error);
}

QString FieldItemText::fieldText(const QString& content)
{
    // A missing record or a missing field gives this error text in place of a value.
    const QString error = QStringLiteral("ERR:<%1>").arg(ProperIdentifier(content));
    if (!hasRecord()) return error;
    try {
        const TField* f = m_dataSet->FindField(content);
        if (!f) return error;
        // Currency fields are handled before FieldText: a null currency gives an empty text and
        // any other value goes through CurrencyText.
        if (f->DataType() == ftCurrency) return f->IsNull() ? QString() : CurrencyText(f->AsCurrency());
        return FieldText(*f);
    } catch (const std::exception&) {
        return error;
    }
}

} // namespace qb
