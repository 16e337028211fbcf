// The report user functions' access to the program's statement runner (OpenSQL) and the
// record-to-text converter (DataSetToText), handed to ReportUserFunctions by the report
// service and the query windows.
#pragma once

#include "reports/ReportDataAccess.h"

namespace qb::reportui {

class DataOpsReportAccess : public reports::ReportDataAccess {
public:
    bool openSql(TQuery& query, const QString& statement, QString& error) override;
    QString dataSetToText(TDataSet& dataSet, const QString& recordSeparator, const QString& fieldSeparator,
                          const QString& fieldNames) override;
};

} // namespace qb::reportui
