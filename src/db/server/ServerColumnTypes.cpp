// Field kinds of the engine mapped to each server's column types; see ServerColumnTypes.h.
#include "db/server/ServerColumnTypes.h"

#include "db/EDBEngineError.h"

#include <QRegularExpression>

namespace qb {

namespace {

// Firebird 3 keeps NUMERIC up to 18 digits, VARCHAR up to 32765 bytes (4 a character in UTF-8).
constexpr int kFirebirdDigits = 18;
constexpr int kFirebirdVarchar = 8191;

ServerColumn numeric(int digits, int decimals, AliasKind kind)
{
    digits = std::max(digits, decimals + 1);
    // Wider numbers on Firebird are kept as the doubles the engine reads them as: a narrower
    // NUMERIC would refuse or wrap them.
    if (kind == AliasKind::Firebird && digits > kFirebirdDigits) return {QStringLiteral("DOUBLE PRECISION"), ftFloat};
    return {QStringLiteral("NUMERIC(%1,%2)").arg(digits).arg(decimals), ftBCD};
}

ServerColumn text(int size, AliasKind kind)
{
    if (kind == AliasKind::Firebird) {
        if (size <= 0 || size > kFirebirdVarchar) return {QStringLiteral("BLOB SUB_TYPE TEXT"), ftMemo};
        return {QStringLiteral("VARCHAR(%1)").arg(size), ftString};
    }
    if (size <= 0) return {QStringLiteral("VARCHAR"), ftString};
    return {QStringLiteral("VARCHAR(%1)").arg(size), ftString};
}

} // namespace

ServerColumn serverColumnFor(const FieldDef& f, AliasKind kind)
{
    const bool pg = kind == AliasKind::PostgreSQL, fb = kind == AliasKind::Firebird;
    switch (f.type) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid:
        return text(f.size, kind);
    case ftSmallint:
        return {QStringLiteral("SMALLINT"), ftSmallint};
    case ftInteger: case ftAutoInc:
        return {QStringLiteral("INTEGER"), ftInteger};
    case ftWord:   // 0..65535 does not fit a SMALLINT
        return {QStringLiteral("INTEGER"), ftInteger};
    case ftLargeint:
        return {QStringLiteral("BIGINT"), ftLargeint};
    case ftFloat:
        // A decimal number of a declared width (dBASE N and F) keeps its digits exactly;
        // a binary double stays one.
        if (f.size > 0 && f.decimals >= 0 && (f.decimals > 0 || f.size > 9)) return numeric(f.size, f.decimals, kind);
        return {QStringLiteral("DOUBLE PRECISION"), ftFloat};
    case ftCurrency:
        return numeric(18, 4, kind);
    case ftBCD: case ftFMTBcd:
        return numeric(f.size > 0 ? f.size : 18, f.decimals, kind);
    case ftBoolean:
        return {QStringLiteral("BOOLEAN"), ftBoolean};
    case ftDate:
        return {QStringLiteral("DATE"), ftDate};
    case ftTime:
        return {QStringLiteral("TIME"), ftTime};
    case ftDateTime: case ftTimeStamp:
        return {QStringLiteral("TIMESTAMP"), ftDateTime};
    case ftMemo: case ftFmtMemo: case ftOraClob:
        return {fb ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("TEXT"), ftMemo};
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob:
        return {pg ? QStringLiteral("BYTEA") : fb ? QStringLiteral("BLOB SUB_TYPE BINARY") : QStringLiteral("BLOB"), ftBlob};
    default:
        break;
    }
    throw EDBEngineError(QStringLiteral("El campo %1 (%2) no tiene un tipo de columna en la base de datos de destino")
                             .arg(f.name, fieldTypeName(f.type)));
}

QString serverNameFor(const QString& name, AliasKind kind)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString n = name.trimmed();
    if (!plain.match(n).hasMatch()) return n;
    if (kind == AliasKind::PostgreSQL) return n.toLower();
    if (kind == AliasKind::Firebird) return n.toUpper();
    return n;
}

} // namespace qb
