// muparser behind the formula language: the pre-pass of FormulaTranslator makes sure only
// the language reaches it; the optimizer is off so constant folding cannot hide a division
// by zero, and the floating-point exception flags decide whether a result stands.
#include "userforms/Formula.h"
#include "userforms/FormulaTranslator.h"
#include "util/CurrencyText.h"

#include <QLocale>
#include <cfenv>
#include <cmath>
#include <muParser.h>

namespace qb {

namespace {

// A zero sine yields an infinite quotient and raises FE_DIVBYZERO, which evaluate treats as an
// error rather than a value.
double cotangent(double x) { return std::cos(x) / std::sin(x); }
double hyperbolicCotangent(double x) { return std::cosh(x) / std::sinh(x); }
// Gives results in (0, π): arcctg(0) is π/2 and arcctg(1) is π/4.
double arcCotangent(double x) { return M_PI / 2 - std::atan(x); }
// A zero argument counts as non-negative, so h(0) is 1 and h(-0.001) is 0.
double heaviside(double x) { return x < 0 ? 0.0 : 1.0; }

} // namespace

struct Formula::Engine {
    mu::Parser parser;
};

Formula::Formula(const QString& text, const QStringList& variableNames)
    : m_values(size_t(variableNames.size()), 0.0)
{
    const FormulaTranslation t = translateFormula(text, variableNames);
    if (!t.ok) {
        m_problem = QStringLiteral("posición %1: %2").arg(t.position).arg(t.problem);
        return;
    }
    try {
        m_engine = std::make_unique<Engine>();
        mu::Parser& p = m_engine->parser;
        p.EnableOptimizer(false);
        p.DefineFun("qb_ctg", cotangent, false);
        p.DefineFun("qb_cth", hyperbolicCotangent, false);
        p.DefineFun("qb_arcctg", arcCotangent, false);
        p.DefineFun("qb_h", heaviside, false);
        // Variables are named qbv0, qbv1, … in field order, and muparser holds the address of each
        // element, so m_values must never be resized after this loop.
        for (size_t i = 0; i < m_values.size(); ++i) p.DefineVar(formulaVariableName(int(i)), &m_values[i]);
        p.SetExpr(t.expression);
        feclearexcept(FE_ALL_EXCEPT);
        p.Eval();  // parses now, so errors show here and not per record
        m_valid = p.GetNumResults() == 1;
        if (!m_valid) m_problem = QStringLiteral("la fórmula da más de un resultado");
    } catch (const mu::Parser::exception_type& e) {
        // With the engine dropped, m_valid stays false and evaluate returns nothing without
        // touching the parser.
        m_engine.reset();
        m_problem = QString::fromStdString(e.GetMsg());
    }
}

Formula::~Formula() = default;

std::optional<double> Formula::evaluate(const std::vector<double>& values)
{
    if (!m_valid) return std::nullopt;
    // Missing values count as 0 and extra values are ignored, so a short vector still evaluates.
    for (size_t i = 0; i < m_values.size(); ++i) m_values[i] = i < values.size() ? values[i] : 0.0;
    try {
        // Flags left over from earlier code would otherwise fail a correct result.
        feclearexcept(FE_ALL_EXCEPT);
        int results = 0;
        const double* r = m_engine->parser.Eval(results);
        // Only these three flags mean failure; inexact or underflow results such as 1/3 still
        // stand.
        const bool raised = fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) != 0;
        // Clearing again keeps this evaluation's flags from reaching the caller.
        feclearexcept(FE_ALL_EXCEPT);
        if (results != 1 || raised || !std::isfinite(r[0])) return std::nullopt;
        return r[0];
    } catch (const mu::Parser::exception_type&) {
        return std::nullopt;
    }
}

std::optional<QString> formatFormulaResult(double value, QChar format)
{
    if (!std::isfinite(value)) return std::nullopt;
    // Rounds to 4 decimals: 2.34567 becomes 23456.7, then 23457, then 2.3457.
    if (format == QLatin1Char('C')) return CurrencyText(std::nearbyint(value * 10000.0) / 10000.0);
    if (format == QLatin1Char('I')) {
        const double rounded = std::nearbyint(value);
        // The bounds are ±2^63, with the upper one excluded because it does not fit in qint64, so
        // 1e19 gives nothing.
        if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return std::nullopt;
        return QString::number(qint64(rounded));
    }
    QLocale locale;
    // This replaces the locale's default number options, so only the decimal separator stays
    // local; with 15 digits, 0.1+0.2 shows as 0.3.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

} // namespace qb
