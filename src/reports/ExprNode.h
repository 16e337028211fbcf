// The parsed form of a report expression: a tree of nodes, each evaluating itself against
// an EvalContext. Built by ExprParser; used only inside the expression code.
#pragma once

#include "reports/Expression.h"

#include <QList>
#include <QVariant>
#include <memory>

namespace qb::reports {

struct ExprNode {
    virtual ~ExprNode() = default;
    virtual QVariant eval(EvalContext& context) const = 0;
    // Visits this node and its children (aggregate lists, TOTALPAGES use).
    virtual void children(QList<const ExprNode*>& out) const { Q_UNUSED(out); }
};

using NodePtr = std::shared_ptr<const ExprNode>;

// Parses a whole expression (ExprError with the position of the fault).
NodePtr parseExpressionTree(const QString& text);

// Nodes the Expression class inspects.
struct TotalPagesNode : ExprNode {
    QVariant eval(EvalContext& context) const override { return context.totalPages(); }
};

struct AggregateNode : ExprNode {
    AggregateCall call;
    QVariant eval(EvalContext& context) const override { return context.aggregate(call); }
    void children(QList<const ExprNode*>& out) const override;
};

} // namespace qb::reports
