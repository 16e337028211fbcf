// Field type codes of the engine, numbered from 0 in the order every caller relies on.
// Also the helpers that classify a type (text, numeric, date, binary) and name it.
#pragma once

#include <QString>

namespace qb {

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
    ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
    ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
    ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
    ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};

// "ftString", "ftInteger", ... (the enumerator's own name).
QString fieldTypeName(TFieldType t);

bool isStringType(TFieldType t);   // ftString, ftFixedChar, ftWideString, ftGuid
bool isMemoType(TFieldType t);     // ftMemo, ftFmtMemo, ftOraClob
bool isIntegerType(TFieldType t);  // ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint
bool isNumericType(TFieldType t);  // integers plus ftFloat, ftCurrency, ftBCD, ftFMTBcd
bool isDateTimeType(TFieldType t); // ftDate, ftTime, ftDateTime, ftTimeStamp
bool isBinaryType(TFieldType t);   // blobs, graphics, OLE, bytes

} // namespace qb
