// Report expressions: parsed once (Expression::parse), evaluated per record against an
// EvalContext. Values are QVariant: null (invalid), bool, qint64, double, QString, QDate,
// QDateTime. The language is described in docs/formats/report-expressions.md.
#pragma once

#include "reports/EvalContext.h"
#include "reports/ExprError.h"

#include <QList>
#include <QString>
#include <QLocale>
#include <functional>
#include <memory>

namespace qb::reports {

struct ExprNode;

class Expression {
public:
    Expression() = default;   // empty: evaluates to null
    // Parses `text`; ExprError with the 0-based position of the fault on a syntax error.
    static Expression parse(const QString& text);

    // Throws ExprError (unknown name, division by zero, wrong arguments, user function failure).
    QVariant evaluate(EvalContext& context) const;

    bool isEmpty() const { return !m_root; }
    const QString& text() const { return m_text; }
    bool usesTotalPages() const;
    // Every SUM/COUNT/AVG/MIN/MAX call in the expression, outermost first; owned by it.
    QList<const AggregateCall*> aggregates() const;
    const ExprNode* root() const { return m_root.get(); }

private:
    QString m_text;
    std::shared_ptr<const ExprNode> m_root;
};

// An aggregate call in an expression. `id` is unique in the program run, so a context can
// keep one accumulator per call.
struct AggregateCall {
    enum Kind { Sum, Count, Avg, Min, Max };
    Kind kind = Sum;
    Expression argument;   // empty for COUNT()
    QString band;          // the optional second argument: the data band whose records count
    int id = 0;
};

// Runs one "before print" line: `Name := expr` sets the variable through `assign`; any
// other line is evaluated for its effect.
void runStatement(const QString& line, EvalContext& context,
                  const std::function<void(const QString& name, const QVariant& value)>& assign);

// Texts of values as the report prints them, in the locale's separators when `format` is empty.
QString valueToText(const QVariant& value, const QLocale& locale);
// A value in a display format: number masks for numbers, date masks for dates and times.
QString formatValue(const QVariant& value, const QString& format, const QLocale& locale);
// A number in a mask of 0 # , . with ';' sections (positive;negative;zero) and literal text
// (quoted or plain, e.g. "$ #,##0.00"), using the locale's separators.
QString formatFloat(const QString& mask, double value, const QLocale& locale);

// Literal text with expressions in [ ] (a bracket inside quotes or nested brackets belongs
// to the expression), parsed once; each expression's value is shown in `format`.
class MemoText {
public:
    static MemoText parse(const QString& text);   // ExprError with the position in `text`
    QString evaluate(EvalContext& context, const QString& format, const QLocale& locale) const;
    bool usesTotalPages() const;
    QList<const AggregateCall*> aggregates() const;
    bool isConstant() const { return m_parts.size() <= 1 && (m_parts.empty() || m_parts[0].literal); }

private:
    struct Part {
        bool literal = true;
        QString text;
        Expression expr;
    };
    QList<Part> m_parts;
};

} // namespace qb::reports
