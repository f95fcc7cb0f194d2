// Registration of the suite's components and field classes. Every class named here lives in
// the runtime library; the package refers to the class references that library exports.
#include "design/KZQRegister.h"

#include <vector>

#include "design/KZQRegisterResources.h"
#include "platform/ide/Registration.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"

namespace Plexaro {

namespace {

// The registered field classes; the oldest build has no TKZQFMTBCDField.
std::vector<TFieldClass> FieldClasses() {
  return {
      TKZQStringField::ClassRef(),   TKZQWideStringField::ClassRef(), TKZQSmallintField::ClassRef(),
      TKZQIntegerField::ClassRef(),  TKZQWordField::ClassRef(),       TKZQBooleanField::ClassRef(),
      TKZQFloatField::ClassRef(),    TKZQCurrencyField::ClassRef(),   TKZQBCDField::ClassRef(),
      TKZQDateField::ClassRef(),     TKZQTimeField::ClassRef(),       TKZQDateTimeField::ClassRef(),
      TKZQBytesField::ClassRef(),    TKZQVarBytesField::ClassRef(),   TKZQAutoIncField::ClassRef(),
      TKZQBlobField::ClassRef(),     TKZQMemoField::ClassRef(),       TKZQGraphicField::ClassRef(),
#if !PLEXARO_OLDEST_BUILD
      TKZQFMTBCDField::ClassRef(),
#endif
  };
}

}  // namespace

void Register() {
  RegisterComponents("Plexaro", {TComponentClass::Of<TKZQSession>(), TComponentClass::Of<TKZQDatabase>(),
                                 TComponentClass::Of<TKZQStoredProc>(), TComponentClass::Of<TKZQUpdateSQL>(),
                                 TComponentClass::Of<TKZQQuery>(), TComponentClass::Of<TKZQTable>(),
                                 TComponentClass::Of<TKZQSQLMetadata>(), TComponentClass::Of<TKZQBatchMove>()});
  const std::vector<TFieldClass> fieldClasses = FieldClasses();
  RegisterClasses(std::vector<TPersistentClass>(fieldClasses.begin(), fieldClasses.end()));
  RegisterFields(fieldClasses);
}

const TPackageInfo *GetPackageInfo() {
  static const TPackageInfo info{PLEXARO_PACKAGE_DESCRIPTION, true, KZQRegisterResources,
                                 KZQRegisterResourceCount};
  return &info;
}

}  // namespace Plexaro
