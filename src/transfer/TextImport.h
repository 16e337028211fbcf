// TextImport: a delimited text file imported into a table as one transaction. Every value
// is a bound value of its column's type (lookups included), never SQL text. A line that
// fails is listed ("Error línea 0003:...") and reading goes on; any error, or a cancel,
// rolls the whole run back. Notices (values cut to the declared length, missing or extra
// values, lookups not found) are listed without a rollback. Stops at kMaxErrors errors.
#pragma once

#include "db/TableDriver.h"
#include "transfer/TextReader.h"
#include "transfer/TransferObserver.h"

#include <QString>
#include <QStringList>

namespace qb::transfer {

struct TextImportOptions {
    QString databaseName;      // folder or alias of the table
    QString tableName;
    QString fileName;          // the text file
    QString columns;           // column list; empty: every field in order
    QChar separator = QLatin1Char('|');
    QString dataDateFormat;    // empty: the locale's short date format
    QString destDateFormat;    // kept for the dialog's line; stored dates do not depend on it
    TextEncoding encoding = TextEncoding::Auto;
};

struct TextRunResult {
    qint64 lines = 0;          // records read (the update: statements run)
    QStringList errors;        // one entry per failing line; not empty: nothing was changed
    QStringList notices;
    bool cancelled = false;    // nothing was changed
    bool changed() const { return errors.isEmpty() && !cancelled; }
};

class TextImport {
public:
    static constexpr int kMaxErrors = 1000;
    static constexpr int kProgressLines = 1000;

    // TransferError before anything is read (missing file, bad column list, unknown field,
    // unusable lookup table); otherwise the run's result.
    static TextRunResult run(const TextImportOptions& options, TransferObserver& observer = silentObserver());
};

// The fields of a table of a folder or an alias (TransferError with the engine's reason).
QVector<FieldDef> tableFields(const QString& databaseName, const QString& tableName);
// The table's name as the statements write it (quoted as the database needs).
QString statementTableName(const QString& databaseName, const QString& tableName);

} // namespace qb::transfer
