// What an expression asks of the place it is evaluated in: variables, fields of data links,
// the page and line counters, aggregate values and unknown functions. The pre-renderer and
// the report object implement it; tests use a small table-backed one.
#pragma once

#include <QLocale>
#include <QStringList>
#include <QVariant>

namespace qb::reports {

struct AggregateCall;

class EvalContext {
public:
    virtual ~EvalContext() = default;

    // A report or system variable; false when there is none of that name (case ignored).
    virtual bool variable(const QString& name, QVariant& value) = 0;
    // A field of a data link (`link` empty: the link of the band being printed); false
    // when there is no such link or field. A null field gives an invalid QVariant.
    virtual bool field(const QString& link, const QString& name, QVariant& value) = 0;
    // Separators and names of FORMATFLOAT, STRTODATE and display formats.
    virtual QLocale locale() const { return QLocale(); }
    virtual qint64 pageNumber() { return 1; }    // PAGE#, 1-based
    virtual QVariant totalPages() { return 1; }  // TOTALPAGES (may be a mark filled in later)
    virtual qint64 lineNumber() { return 1; }    // LINE#, the record's number in its band, 1-based
    // The current value of an aggregate; ExprError when aggregates are not available here.
    virtual QVariant aggregate(const AggregateCall& call) = 0;
    // A function the engine does not know: `args` are the argument texts, unevaluated (at
    // most three). Answers false when no handler knows the name; throws ExprError on failure.
    virtual bool userFunction(const QString& name, const QStringList& args, QVariant& result) = 0;
};

} // namespace qb::reports
