/*
 * Gives each field type its printed name and sorts the blob types into text and binary. The name
 * table follows the enum order.
 */
#include "platform/db/FieldTypes.h"

namespace Plexaro {

const char *FieldTypeName(TFieldType type) {
  // FieldTypeCount fixes the table size, so a list longer than the enum fails to compile.
  static const char *const names[FieldTypeCount] = {
      "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
      "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
      "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
      "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",
      "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
      "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar",
      "ftWideMemo", "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte",
      "ftExtended", "ftConnection", "ftParams", "ftStream", "ftTimeStampOffset", "ftObject",
      "ftSingle"};
  int i = static_cast<int>(type);
  // A value outside the enum, such as a cast integer, prints as "ftUnknown" instead of reading
  // past the table.
  return (i >= 0 && i < FieldTypeCount) ? names[i] : "ftUnknown";
}

bool IsMemoType(TFieldType type) {
  return type == ftMemo || type == ftFmtMemo || type == ftWideMemo || type == ftOraClob;
}

bool IsBinaryBlobType(TFieldType type) {
  return type == ftBlob || type == ftGraphic || type == ftParadoxOle || type == ftDBaseOle || type == ftTypedBinary ||
         type == ftOraBlob;
}

}  // namespace Plexaro
