// Placeholder until the driver lands.
#include "TextDriver.h"
#include "EDBEngineError.h"
namespace qb {
static void notYet() { throw EDBEngineError(QStringLiteral("TextDriver: not available")); }
void TextDriver::open(const QString&, bool) { notYet(); }
void TextDriver::create(const QString&, const QVector<FieldDef>&) { notYet(); }
void TextDriver::updateRecord(qint64, const RecordValues&) { notYet(); }
qint64 TextDriver::appendRecord(const RecordValues&) { notYet(); return -1; }
void TextDriver::deleteRecord(qint64) { notYet(); }
void TextDriver::emptyTable() { notYet(); }
}
