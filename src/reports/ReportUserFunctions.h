// The user functions of catalogue reports (SETDECIMALS, NUMTOALPHA, OPENSQL, GETCOUNTER,
// the DATAARR_ family ...) and the state they keep: the data array of the program's life,
// the counters taken in the current run, the process query and the dynamic data set.
// Widget-free; the statement runner comes in through ReportDataAccess.
#pragma once

#include <QStringList>
#include <QVariant>
#include <functional>

namespace qb {
class TQuery;
}

namespace qb::reports {

class ReportDataAccess;

class ReportUserFunctions {
public:
    // Evaluates one argument text in the calling expression's context.
    using Evaluate = std::function<QVariant(const QString& text)>;

    // Not owned; null leaves the functions that need them failing with their message.
    void setDataAccess(ReportDataAccess* access) { m_access = access; }
    // The query of OPENSQL, DATASETTOTEXT and GETCOUNTER (its DatabaseName is the database
    // of the counter table).
    void setProcessQuery(TQuery* query) { m_processQuery = query; }
    TQuery* processQuery() const { return m_processQuery; }
    // The data set OPENDYNAMICDATASET opens.
    void setDynamicQuery(TQuery* query) { m_dynamicQuery = query; }

    // The start of a run: the counters taken so far are forgotten.
    void startRun() { m_counterCache.clear(); }
    // Lines "NAME=value" of the counters taken in this run.
    const QStringList& counterCache() const { return m_counterCache; }
    const QVariantList& dataArray() const { return m_dataArray; }
    // The names handled, upper-case (for the designer's function list).
    static QStringList names();

    // Answers false when `name` (case ignored) is none of them; ExprError on a failure
    // (wrong number of arguments, a refused statement, an index outside the data array).
    bool call(const QString& name, const QStringList& args, const Evaluate& evaluate, QVariant& result);

private:
    qint64 getCounter(const QString& name);
    QVariant dataArrayDisplay(int mode, const QString& labels) const;

    ReportDataAccess* m_access = nullptr;
    TQuery* m_processQuery = nullptr;
    TQuery* m_dynamicQuery = nullptr;
    QStringList m_counterCache;
    QVariantList m_dataArray;
};

// PROCLSTVALUES: adds the values of list 2 to those of list 1 by name (fixed point, four
// decimal places), appending names list 1 lacks; every line ends in CR LF.
QString MergeListValues(const QString& list1, const QString& list2);
// SETDECIMALS: the number with `decimals` places when the text is a number and decimals lie
// in 0..15; otherwise the text unchanged.
QString SetDecimals(const QVariant& value, const QVariant& decimals);

} // namespace qb::reports
