// Expressions, memo texts with [ ] and "before print" statements on top of the parsed tree.
#include "reports/Expression.h"
#include "reports/ExprNode.h"

#include <QRegularExpression>

namespace qb::reports {

namespace {

void collect(const ExprNode* node, QList<const ExprNode*>& out)
{
    // A pre-order, depth-first walk. Aggregate argument trees are included through
    // AggregateNode::children. A null root gives an empty list.
    if (!node) return;
    out << node;
    QList<const ExprNode*> kids;
    node->children(kids);
    for (const ExprNode* k : kids) collect(k, out);
}

} // namespace

Expression Expression::parse(const QString& text)
{
    Expression e;
    e.m_text = text;
    // A syntax error leaves as an ExprError, so no partly built Expression is ever returned.
    e.m_root = parseExpressionTree(text);
    return e;
}

QVariant Expression::evaluate(EvalContext& context) const
{
    // An Expression without a root evaluates to null.
    return m_root ? m_root->eval(context) : QVariant();
}

bool Expression::usesTotalPages() const
{
    QList<const ExprNode*> all;
    collect(m_root.get(), all);
    // TOTALPAGES inside an aggregate's argument also counts, because collect walks those trees
    // too.
    for (const ExprNode* n : all)
        if (dynamic_cast<const TotalPagesNode*>(n)) return true;
    return false;
}

QList<const AggregateCall*> Expression::aggregates() const
{
    QList<const ExprNode*> all;
    collect(m_root.get(), all);
    QList<const AggregateCall*> out;
    for (const ExprNode* n : all)
        if (const auto* a = dynamic_cast<const AggregateNode*>(n)) out << &a->call;
    return out;
}

void runStatement(const QString& line, EvalContext& context,
                  const std::function<void(const QString& name, const QVariant& value)>& assign)
{
    // The first ':=' splits the line. A line without one is evaluated and its result discarded;
    // blank lines are skipped.
    const int at = int(line.indexOf(QLatin1String(":=")));
    if (at < 0) {
        if (!line.trimmed().isEmpty()) Expression::parse(line).evaluate(context);
        return;
    }
    const QString name = line.left(at).trimmed();
    // The target must be one word of letters, digits, '_' or '#', such as "Total#". Spaces around
    // it are trimmed.
    static const QRegularExpression nameRx(QStringLiteral("^[\\w#]+$"), QRegularExpression::UseUnicodePropertiesOption);
    if (!nameRx.match(name).hasMatch()) throw ExprError(QStringLiteral("Falta el nombre de la variable antes de ':='"), 0);
    const QString rhs = line.mid(at + 2);
    QVariant value;
    try {
        value = Expression::parse(rhs).evaluate(context);
    } catch (const ExprError& e) {
        // Positions in the right-hand side are shifted to the whole line: with ':=' at 2, an error
        // at 3 of the rhs is reported at 7.
        throw ExprError(e.message(), e.position() < 0 ? -1 : e.position() + at + 2);
    }
    assign(name, value);
}

MemoText MemoText::parse(const QString& text)
{
    // Text outside brackets gathers into literal parts, and each [...] becomes an expression part,
    // in order of appearance.
    MemoText m;
    QString literal;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        if (text[i] != u'[') {
            literal += text[i++];
            continue;
        }
        // Find the matching ']': nested brackets and quoted texts belong to the expression.
        int depth = 1;
        int j = i + 1;
        while (j < n && depth > 0) {
            const QChar c = text[j];
            if (c == u'\'' || c == u'"') {
                int k = j + 1;
                while (k < n && text[k] != c) ++k;
                j = k + 1;
                continue;
            }
            if (c == u'[') ++depth;
            else if (c == u']') --depth;
            ++j;
        }
        if (depth > 0) throw ExprError(QStringLiteral("Falta ']'"), i);
        if (!literal.isEmpty()) {
            m.m_parts.append({true, literal, {}});
            literal.clear();
        }
        // Both brackets are excluded: for "[a]" at i = 0, j ends at 3 and inner is mid(1, 1),
        // which is "a".
        const QString inner = text.mid(i + 1, j - i - 2);
        try {
            m.m_parts.append({false, inner, Expression::parse(inner)});
        } catch (const ExprError& e) {
            // Positions are shifted by i + 1 so they refer to the whole memo text.
            throw ExprError(e.message(), i + 1 + qMax(0, e.position()));
        }
        i = j;
    }
    if (!literal.isEmpty()) m.m_parts.append({true, literal, {}});
    return m;
}

QString MemoText::evaluate(EvalContext& context, const QString& format, const QLocale& locale) const
{
    QString out;
    // Every expression part is formatted with the same format and locale.
    for (const Part& p : m_parts) {
        if (p.literal) out += p.text;
        else out += formatValue(p.expr.evaluate(context), format, locale);
    }
    return out;
}

bool MemoText::usesTotalPages() const
{
    for (const Part& p : m_parts)
        if (!p.literal && p.expr.usesTotalPages()) return true;
    return false;
}

QList<const AggregateCall*> MemoText::aggregates() const
{
    QList<const AggregateCall*> out;
    for (const Part& p : m_parts)
        if (!p.literal) out += p.expr.aggregates();
    return out;
}

} // namespace qb::reports
