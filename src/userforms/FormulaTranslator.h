// The formula language of user forms checked and rewritten for muparser, in one pass over
// tokens (no recursion). Lower-cases, checks the grammar (a position on error), and gives
// muparser's text: function names to muparser's or the program's own, numeric field names
// (any letters) to generated ASCII variables, "," or "." decimals to ".". docs/formula-language.md.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace qb {

struct FormulaTranslation {
    bool ok = false;
    std::string expression;  // muparser's text; variables are qbv<index into the names>
    int position = 0;        // 1-based character of the formula where a problem was found
    QString problem;         // Spanish text of the problem
};

// The muparser name of variable i.
std::string formulaVariableName(int index);

// formula: the text after "=" (and before any ";"). variableNames: the numeric fields'
// names in field order; compared with the formula after lower-casing both (first wins).
FormulaTranslation translateFormula(const QString& formula, const QStringList& variableNames);

} // namespace qb
