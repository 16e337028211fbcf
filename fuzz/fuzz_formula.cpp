// Fuzzes the formula language: any text is checked by the pre-pass and, when valid, run on
// muparser over three variables; the result is finite or an error, and formatting it in
// each format never fails on a finite value but an integer beyond 64 bits.
#include "userforms/Formula.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace qb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Formula formula(text, {QStringLiteral("UNITPRICE"), QString::fromUtf8("ПЛОЩА"), QStringLiteral("x")});
    if (!formula.isValid()) {
        if (formula.problem().isEmpty()) abort();
        return 0;
    }
    for (const std::vector<double>& values : {std::vector<double>{18, 36.3, 0}, std::vector<double>{-1, 0, 1e300}}) {
        const auto result = formula.evaluate(values);
        if (!result) continue;
        if (!std::isfinite(*result)) abort();
        if (!formatFormulaResult(*result, QLatin1Char('C')) || !formatFormulaResult(*result, QChar())) abort();
        formatFormulaResult(*result, QLatin1Char('I'));
    }
    return 0;
}
