// The suite's field classes and the default class table of suite data sets.
#include "src/KZQDbTables/FieldClasses.h"

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

TKZQInternalDateTimeField::TKZQInternalDateTimeField(TComponent *owner) : TSQLTimeStampField(owner) {
  SetDataType(ftDateTime);
  SetDisplayWidth(18);
}

void TKZQInternalDateTimeField::SetAsString(const std::string &value) {
  TSQLTimeStampField::SetAsString(Trim(value));
}

TFieldClass KZQDefaultFieldClasses[KZQFieldClassCount] = {
    nullptr,                            // ftUnknown
    TKZQStringField::ClassRef(),        // ftString
    TKZQSmallintField::ClassRef(),      // ftSmallint
    TKZQIntegerField::ClassRef(),       // ftInteger
    TKZQWordField::ClassRef(),          // ftWord
    TKZQBooleanField::ClassRef(),       // ftBoolean
    TKZQFloatField::ClassRef(),         // ftFloat
    TKZQCurrencyField::ClassRef(),      // ftCurrency
    TBCDField::ClassRef(),              // ftBCD
    TKZQDateField::ClassRef(),          // ftDate
    TKZQTimeField::ClassRef(),          // ftTime
    TKZQDateTimeField::ClassRef(),      // ftDateTime
    TKZQBytesField::ClassRef(),         // ftBytes
    TKZQVarBytesField::ClassRef(),      // ftVarBytes
    TKZQAutoIncField::ClassRef(),       // ftAutoInc
    TKZQBlobField::ClassRef(),          // ftBlob
    TKZQMemoField::ClassRef(),          // ftMemo
    TKZQGraphicField::ClassRef(),       // ftGraphic
    TKZQBlobField::ClassRef(),          // ftFmtMemo
    TKZQBlobField::ClassRef(),          // ftParadoxOle
    TKZQBlobField::ClassRef(),          // ftDBaseOle
    TKZQBlobField::ClassRef(),          // ftTypedBinary
    nullptr,                            // ftCursor
    TKZQStringField::ClassRef(),        // ftFixedChar
    TKZQWideStringField::ClassRef(),    // ftWideString
    TLargeintField::ClassRef(),         // ftLargeint
    TADTField::ClassRef(),              // ftADT
    TArrayField::ClassRef(),            // ftArray
    TReferenceField::ClassRef(),        // ftReference
    TDataSetField::ClassRef(),          // ftDataSet
    TBlobField::ClassRef(),             // ftOraBlob
    TMemoField::ClassRef(),             // ftOraClob
    TVariantField::ClassRef(),          // ftVariant
    TInterfaceField::ClassRef(),        // ftInterface
    TIDispatchField::ClassRef(),        // ftIDispatch
    TKZQBytesField::ClassRef(),         // ftGuid
    TKZQTimeStampField::ClassRef(),     // ftTimeStamp
    TKZQBCDField::ClassRef(),           // ftFMTBcd
#if !PLEXARO_OLDEST_BUILD
    TWideStringField::ClassRef(),       // ftFixedWideChar
    TWideMemoField::ClassRef(),         // ftWideMemo
    TKZQTimeStampField::ClassRef(),     // ftOraTimeStamp
    TKZQStringField::ClassRef(),        // ftOraInterval
    TLongWordField::ClassRef(),         // ftLongWord
    TShortintField::ClassRef(),         // ftShortint
    TByteField::ClassRef(),             // ftByte
    TExtendedField::ClassRef(),         // ftExtended
    nullptr,                            // ftConnection
    nullptr,                            // ftParams
    nullptr,                            // ftStream
    TKZQTimeStampField::ClassRef(),     // ftTimeStampOffset
    nullptr,                            // ftObject
    TKZQSingleField::ClassRef(),        // ftSingle
#endif
};

#if !PLEXARO_OLDEST_BUILD
// Not in the table, yet a class of this library: its class reference is made here, so a program
// and a package that load the library share this one rather than each making its own.
[[maybe_unused]] const TFieldClass KZQFMTBCDFieldClass = TKZQFMTBCDField::ClassRef();
#endif

}  // namespace Plexaro
