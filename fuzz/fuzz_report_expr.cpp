// Fuzzes the report expression parser and evaluator: any text parses or gives a syntax
// error with a position inside it; a parsed expression (and the text as a memo) evaluates
// to a value or an ExprError against a context whose names all exist, never a crash.
#include "reports/Expression.h"

#include <QByteArray>
#include <QDate>
#include <cstdint>
#include <cstdlib>

using namespace qb::reports;

namespace {

class AnyContext : public EvalContext {
public:
    bool variable(const QString& name, QVariant& value) override
    {
        value = name.size() % 3 == 0 ? QVariant(qint64(name.size())) : name.size() % 3 == 1 ? QVariant(name) : QVariant();
        return name.size() % 5 != 0;
    }
    bool field(const QString&, const QString& name, QVariant& value) override
    {
        value = QDate(2024, 1, 1).addDays(name.size());
        return true;
    }
    QVariant aggregate(const AggregateCall& call) override { return qint64(call.id); }
    bool userFunction(const QString& name, const QStringList& args, QVariant& result) override
    {
        if (args.size() > 3) abort();   // the parser refuses a fourth argument
        if (++m_depth > 4) {            // arguments evaluated here, as a handler does
            --m_depth;
            return false;
        }
        for (const QString& a : args) {
            try {
                result = Expression::parse(a).evaluate(*this);
            } catch (const ExprError&) {
            }
        }
        --m_depth;
        return name.size() % 2 == 0;
    }

private:
    int m_depth = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    AnyContext ctx;
    try {
        const Expression e = Expression::parse(text);
        try {
            e.evaluate(ctx);
        } catch (const ExprError& err) {
            if (err.message().isEmpty()) abort();
        }
    } catch (const ExprError& err) {
        if (err.position() < 0 || err.position() > text.size() || err.message().isEmpty()) abort();
    }
    try {
        MemoText::parse(text).evaluate(ctx, QStringLiteral("#,##0.00;(0.0);'cero'"), QLocale::c());
    } catch (const ExprError& err) {
        if (err.message().isEmpty()) abort();
    }
    return 0;
}
