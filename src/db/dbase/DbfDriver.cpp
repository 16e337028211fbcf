// Placeholder until the driver lands.
#include "DbfDriver.h"
#include "EDBEngineError.h"
namespace qb {
static void notYet() { throw EDBEngineError(QStringLiteral("DbfDriver: not available")); }
void DbfDriver::open(const QString&, bool) { notYet(); }
void DbfDriver::create(const QString&, const QVector<FieldDef>&) { notYet(); }
void DbfDriver::updateRecord(qint64, const RecordValues&) { notYet(); }
qint64 DbfDriver::appendRecord(const RecordValues&) { notYet(); return -1; }
void DbfDriver::deleteRecord(qint64) { notYet(); }
void DbfDriver::emptyTable() { notYet(); }
}
