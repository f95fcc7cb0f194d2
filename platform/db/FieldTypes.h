// The field types of the database framework, in the class library's order (52 values).
#pragma once

namespace Plexaro {

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
  ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection,
  ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle,
};
inline constexpr int FieldTypeCount = static_cast<int>(ftSingle) + 1;
static_assert(FieldTypeCount == 52);

// "ftString", ... as the class library names them (used in messages and data packets).
const char *FieldTypeName(TFieldType type);

// The large values, as the field classes hold them: a memo holds text (ftMemo, ftFmtMemo,
// ftWideMemo, ftOraClob), a binary blob bytes (ftBlob, ftGraphic, ftParadoxOle, ftDBaseOle,
// ftTypedBinary, ftOraBlob); a blob type is either.
bool IsMemoType(TFieldType type);
bool IsBinaryBlobType(TFieldType type);
inline bool IsBlobType(TFieldType type) { return IsMemoType(type) || IsBinaryBlobType(type); }

}  // namespace Plexaro
