// One formula of a user form, parsed once on muparser and evaluated per record. Variables
// are the numeric fields (in field order), bound to an array owned here that never
// reallocates. Any problem (parse, unknown name, a floating-point exception while
// evaluating, a non-finite result) is an error, never a value.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

class Formula {
public:
    // text: the formula after "=" (without ";format"); variableNames: the numeric fields.
    Formula(const QString& text, const QStringList& variableNames);
    ~Formula();
    Formula(const Formula&) = delete;
    Formula& operator=(const Formula&) = delete;

    bool isValid() const { return m_valid; }
    const QString& problem() const { return m_problem; }  // why it is not valid

    // Evaluates with values in variable order (missing ones count as 0); nothing on error.
    std::optional<double> evaluate(const std::vector<double>& values);

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    std::vector<double> m_values;  // sized once; muparser keeps pointers into it
    bool m_valid = false;
    QString m_problem;
};

// The text of a formula result by format letter (upper case): 'C' the currency text of the
// value rounded to 4 decimals, 'I' the value rounded to an integer (halves to even; nothing
// beyond 64 bits), otherwise up to 15 significant digits with the locale's decimal
// separator and no thousands separator.
std::optional<QString> formatFormulaResult(double value, QChar format);

} // namespace qb
