// "Comprobar" of the memo editor: a memo text (literal text with [expressions]) parsed by
// the report engine, and the names the editor offers (fields, variables, functions).
#pragma once

#include "reports/ReportModel.h"

#include <QString>
#include <QStringList>

namespace qb::reportdesigner {

struct MemoCheckResult {
    bool ok = true;
    int position = -1;   // 0-based character index of the fault in the text
    int line = 0;        // 1-based line and column of that position
    int column = 0;
    QString message;     // the text shown to the user
};

MemoCheckResult checkMemoText(const QString& text);

// System variables the engine knows, the report's own variables after them.
QStringList variableNames(const reports::ReportDesign& design);
// The engine's functions (as call templates, "ROUND(x)"), then `userFunctions`.
QStringList functionNames(const QStringList& userFunctions);

} // namespace qb::reportdesigner
