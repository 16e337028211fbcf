// Placeholder until the driver lands.
#include "ParadoxDriver.h"
#include "EDBEngineError.h"
namespace qb {
static void notYet() { throw EDBEngineError(QStringLiteral("ParadoxDriver: not available")); }
void ParadoxDriver::open(const QString&, bool) { notYet(); }
void ParadoxDriver::create(const QString&, const QVector<FieldDef>&) { notYet(); }
void ParadoxDriver::updateRecord(qint64, const RecordValues&) { notYet(); }
qint64 ParadoxDriver::appendRecord(const RecordValues&) { notYet(); return -1; }
void ParadoxDriver::deleteRecord(qint64) { notYet(); }
void ParadoxDriver::emptyTable() { notYet(); }
}
