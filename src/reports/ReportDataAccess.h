// What the report user functions need from the data operations above this library: the
// program's statement runner and the record-to-text converter. The report service hands an
// implementation in (src/reportui); the report core never links those layers itself.
#pragma once

#include <QString>

namespace qb {
class TDataSet;
class TQuery;
}

namespace qb::reports {

class ReportDataAccess {
public:
    virtual ~ReportDataAccess() = default;
    // Opens `statement` in `query` the way the program's statement runner does (double
    // quotes become single quotes); false with `error` set when it failed. Shows nothing.
    virtual bool openSql(TQuery& query, const QString& statement, QString& error) = 0;
    // Every record from the first, without field names, separators stripped from values.
    virtual QString dataSetToText(TDataSet& dataSet, const QString& recordSeparator,
                                  const QString& fieldSeparator, const QString& fieldNames) = 0;
};

} // namespace qb::reports
