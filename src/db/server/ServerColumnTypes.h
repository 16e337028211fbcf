// The column a server alias gets for an engine field when a table is copied into it: the
// declared SQL type for SQLite, PostgreSQL or Firebird and the engine type its values are
// converted to before they are bound. Names are spelled as the server folds plain ones.
#pragma once

#include "db/server/AliasConfig.h"
#include "db/TableDriver.h"

namespace qb {

struct ServerColumn {
    QString declared;          // "VARCHAR(20)", "NUMERIC(10,2)", "BLOB SUB_TYPE TEXT" ...
    TFieldType valueType = ftUnknown;
};

// EDBEngineError naming the field when the server has no column for its kind.
ServerColumn serverColumnFor(const FieldDef& field, AliasKind kind);

// A table or column name as the server stores an unquoted one (lower case on PostgreSQL,
// upper case on Firebird, as written on SQLite); names with blanks or other signs stay as
// written (they are always quoted).
QString serverNameFor(const QString& name, AliasKind kind);

} // namespace qb
