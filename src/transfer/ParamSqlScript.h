// ParamSqlScript: one SQL statement per line of a text file, from a mask whose #1..#9 stand
// for the line's values. The mask's double quotes become single quotes (the statement
// runners' rule); each value is placed in one pass (a value holding "#2" is not substituted
// again) by the shared placement rule: quotes doubled inside a literal, a plain token
// outside, otherwise that line's error. Each line is its own statement (masks may be DDL),
// not one transaction; failures are listed "Line 0003: <line>\r\n<reason>".
#pragma once

#include "transfer/TextImport.h"

namespace qb::transfer {

class ParamSqlScript {
public:
    // The mask with the line's values placed; empty *error when it could be built.
    static QString statementFor(const QString& mask, const QStringList& values, QString* error);
    // TransferError when the file does not exist; otherwise the run's result (lines: the
    // lines processed).
    static TextRunResult run(const QString& databaseName, const QString& mask, const QString& fileName, QChar separator,
                             TextEncoding encoding = TextEncoding::Auto, TransferObserver& observer = silentObserver());
};

} // namespace qb::transfer
