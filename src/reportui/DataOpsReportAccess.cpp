// OpenSQL without its message box (the report's expression reports the failure) and
// DataSetToText with separators stripped and no field names.
#include "reportui/DataOpsReportAccess.h"

#include "dataops/DataSetText.h"
#include "dataops/SqlRunners.h"

namespace qb::reportui {

bool DataOpsReportAccess::openSql(TQuery& query, const QString& statement, QString& error)
{
    const bool ok = OpenSQL(query, statement, false);
    if (!ok) error = LastSQLError();
    return ok;
}

QString DataOpsReportAccess::dataSetToText(TDataSet& dataSet, const QString& recordSeparator,
                                           const QString& fieldSeparator, const QString& fieldNames)
{
    return DataSetToText(dataSet, recordSeparator, fieldSeparator, true, fieldNames, QString(), false);
}

} // namespace qb::reportui
