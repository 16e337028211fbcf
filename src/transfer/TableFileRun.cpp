// Writes straight into a folder table's file, all or nothing (see TableFileRun.h).
#include "transfer/TableFileRun.h"

#include "db/Database.h"
#include "db/EDBEngineError.h"
#include "db/FieldType.h"
#include "db/ValueText.h"
#include "db/sql/InterruptedChange.h"

namespace qb::transfer {

TableFileRun::TableFileRun(const QString& databaseName, const QString& tableName, bool bulk)
{
    const std::unique_ptr<Database> db = Database::forName(databaseName);
    m_path = db->tablePath(tableName);
    // Server tables and names with no file path are refused before any lock is taken.
    if (db->isServer() || m_path.isEmpty())
        throw EDBEngineError(QStringLiteral("La tabla %1 no es un archivo de tabla").arg(tableName));
    sql::requireWritableFiles(m_path);
    try {
        // The use lock is tried with no wait; when it cannot be had the run still goes on.
        m_useLock = TableLock::acquire(m_path, TableLock::Use, TableLock::Shared, 0);
    } catch (const EDBEngineError&) {
        // As a shared open of the table: it goes on without the use lock.
    }
    // The exclusive change lock comes before leftovers are put back and the driver opens, so no
    // other change works on the files meanwhile.
    m_changeLock = TableLock::acquire(m_path, TableLock::Change, TableLock::Exclusive);
    // Leftovers of an interrupted change are rolled back before the driver reads the files.
    sql::rollBackLeftovers(m_path, true);
    m_driver = db->openTable(tableName, false, 0);
    QString why;
    if (!m_driver->isWritable(&why))
        throw EDBEngineError(why.isEmpty() ? QStringLiteral("la tabla %1 no se puede modificar").arg(m_path) : why);
    // The undo starts only after the table proved writable, over the same driver that does the
    // writes.
    m_undo.begin(m_path, m_driver.get());
    if (bulk && !m_driver->bulkMode()) m_driver->setBulkMode(true);
}

TableFileRun::~TableFileRun()
{
    // A run neither committed nor rolled back is undone when the object goes away.
    if (!m_done) rollback();
}

void TableFileRun::finish()
{
    // m_done is set first so later commit or rollback calls return at once.
    m_done = true;
    m_changeLock.release();
    m_useLock.release();
}

void TableFileRun::commit()
{
    if (m_done) return;
    try {
        // Leaving bulk mode writes the buffered records; if that fails the whole run is undone and
        // the message names the files that could not be restored.
        if (m_driver->bulkMode()) m_driver->setBulkMode(false);
    } catch (const EDBEngineError& e) {
        QString problem = e.message();
        const QStringList failed = rollback();
        if (!failed.isEmpty())
            problem += QStringLiteral("\nNo se pudo restaurar %1 después del error").arg(failed.join(QStringLiteral(", ")));
        throw EDBEngineError(problem);
    }
    // The undo is committed before the driver closes.
    m_undo.commit(m_driver.get());
    m_driver->close();
    m_driver.reset();
    finish();
}

QStringList TableFileRun::rollback()
{
    if (m_done) return {};
    // The driver is closed and dropped before the undo restores the files, so it holds none of
    // them open.
    if (m_driver) {
        try {
            m_driver->close();
        } catch (...) {
            // Its buffered writes are dropped with it: the undo puts the files back anyway.
        }
        m_driver.reset();
    }
    const QStringList failed = m_undo.rollBack();
    finish();
    return failed;
}

QVariant TableFileRun::storedValue(const QVariant& value, const FieldDef& def, QString* error)
{
    error->clear();
    // An invalid or null value stores as null with no error.
    if (!value.isValid() || value.isNull()) return QVariant();
    const TFieldType t = def.type;
    if (isStringType(t) || isMemoType(t)) {
        const QString s = value.toString();
        // Text holding a NUL character sets the error but the string is still returned, so the
        // caller must check *error.
        if (s.contains(QChar(0)))
            *error = QStringLiteral("'(texto con el carácter nulo)' no es un valor válido para el campo %1 (%2)")
                         .arg(def.name, fieldTypeName(t));
        return s;
    }
    // Types neither text nor numeric pass through unchanged.
    if (!isNumericType(t)) return value;
    bool ok = false;
    const QVariant out = coerceValue(value, t, &ok);
    if (!ok)
        *error = QStringLiteral("'%1' no es un valor válido para el campo %2 (%3)").arg(value.toString(), def.name, fieldTypeName(t));
    return out;
}

} // namespace qb::transfer
