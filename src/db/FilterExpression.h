// The record filter language of data sets: parses a filter text such as
// "([CIUDAD] = 'Lo*') AND (EDAD >= '18')" against a table's fields once, then tells for
// each record whether it passes. The language is described in docs/filter-language.md.
#pragma once

#include "db/TableDriver.h"

#include <QFlags>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <memory>

namespace qb {

enum TFilterOption { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)

class FilterExpression {
public:
    // Parses `text` against the table's fields. Throws EDBEngineError naming the 1-based
    // character position and the problem for a malformed expression or an unknown field,
    // e.g. "Filtro no válido en la posición 12: se esperaba un valor" /
    // "Filtro no válido en la posición 1: el campo 'CIUDADX' no existe".
    // A blank text gives an expression that every record passes.
    //
    // Quoted constants are converted to the compared field's type here, once. Dates, times
    // and numbers written with the locale's conventions are read with QLocale() — the
    // default locale, which is the system locale unless QLocale::setDefault() changed it
    // (tests pin it that way) — never with QLocale::system() directly.
    static std::unique_ptr<FilterExpression> parse(const QString& text,
        const QVector<FieldDef>& fields, TFilterOptions options);

    ~FilterExpression();
    FilterExpression(const FilterExpression&) = delete;
    FilterExpression& operator=(const FilterExpression&) = delete;

    // True when the record whose field values `valueOf(fieldIndex)` returns satisfies it.
    // valueOf follows the value conventions of TableDriver.h (null = invalid QVariant).
    bool matches(const std::function<QVariant(int)>& valueOf) const;
    // Same for a record read whole; an index beyond `values` reads as null.
    bool matches(const RecordValues& values) const;
    // Field indices the expression reads (so callers can fetch only those), ascending,
    // each once.
    QVector<int> referencedFields() const;

    // True for a blank expression: every record passes.
    bool matchesAll() const;
    const QString& text() const;
    TFilterOptions options() const;

    // For servers that evaluate filters (server tables): the conditions of the expression a
    // server evaluates exactly as matches() does, as SQL with `?` for the values (in order in
    // `values`). `whole` is false when conditions were left out: the top-level AND's terms
    // that cannot be written are dropped (the engine checks every row then); `text` is empty
    // when nothing could be written. `fields` lists the fields the text reads. `defs` are the
    // table's fields (as parsed against); `column(f)` gives field f's quoted column name.
    enum class SqlDialect { SQLite, Firebird, PostgreSQL };
    struct SqlWhere {
        QString text;
        QVariantList values;
        QVector<int> fields;
        bool whole = false;
    };
    SqlWhere toSqlWhere(SqlDialect dialect, const QVector<FieldDef>& defs, const std::function<QString(int)>& column) const;

    struct Program;

private:
    FilterExpression();
    std::unique_ptr<Program> m_program;
};

} // namespace qb

Q_DECLARE_OPERATORS_FOR_FLAGS(qb::TFilterOptions)
