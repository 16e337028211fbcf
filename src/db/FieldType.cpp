// Names and classification of the engine's field type codes.
#include "db/FieldType.h"

namespace qb {

QString fieldTypeName(TFieldType t)
{
    // The enum value indexes this table directly, so the names must stay in the same order as
    // TFieldType.
    static const char* const names[] = {
        "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
        "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
        "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle",
        "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint",
        "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
        "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd"};
    const int n = int(sizeof(names) / sizeof(names[0]));
    // A code outside the table, such as an int cast beyond ftFMTBcd, gives "ftUnknown" instead of
    // reading past the array.
    return (t >= 0 && t < n) ? QString::fromLatin1(names[t]) : QStringLiteral("ftUnknown");
}

bool isStringType(TFieldType t)
{
    // ftGuid counts as text, so parseFieldInput checks what is typed for it against the field's
    // byte size like any string.
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftGuid;
}

bool isMemoType(TFieldType t) { return t == ftMemo || t == ftFmtMemo || t == ftOraClob; }

bool isIntegerType(TFieldType t)
{
    // ftAutoInc counts as an integer, so typed input for it is checked against the default 32-bit
    // int range.
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

bool isNumericType(TFieldType t)
{
    // ftCurrency, ftBCD and ftFMTBcd are numeric but not integer, so parseNumber gives doubles for
    // them.
    return isIntegerType(t) || t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}

bool isDateTimeType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}

bool isBinaryType(TFieldType t)
{
    // Memo types are not binary here; they are handled as text.
    switch (t) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob:
        return true;
    default:
        return false;
    }
}

} // namespace qb
