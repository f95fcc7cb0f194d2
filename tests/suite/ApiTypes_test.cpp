// A program written against the engine's API names its records through their pointer types.
#include "src/KZQBDE.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace Plexaro;

namespace {

// What such a program does with a descriptor it never looks into: hands the pointer on.
int CountDescriptors(pFLDDesc fields, pIDXDesc indexes, pCURProps props) {
  return (fields != nullptr) + (indexes != nullptr) + (props != nullptr);
}

TEST(EngineApiTypes, RecordsHaveTheirPointerTypes) {
  static_assert(std::is_same_v<pFLDDesc, FLDDesc *> && std::is_same_v<pIDXDesc, IDXDesc *>);
  static_assert(std::is_same_v<pCANExpr, CANExpr *> && std::is_same_v<pFILTERInfo, FILTERInfo *>);
  static_assert(std::is_same_v<pDBIErrInfo, DBIErrInfo *> && std::is_same_v<pDataSources, DataSources *>);
  static_assert(std::is_same_v<pCBDBLogin, TCBDBLogin *> && std::is_same_v<pSQLRequest, TSQLRequest *>);
  static_assert(std::is_same_v<pTuObjDesc, TuObjDesc *> && std::is_same_v<pLIST, LIST *>);
  // Records named with a leading T keep it in their pointer type's name, as pTRACECat does.
  static_assert(std::is_same_v<pTBLType, TBLType *> && std::is_same_v<pTRACEDesc, TRACEDesc *>);
  static_assert(std::is_same_v<pTBLBaseDesc, TBLBaseDesc *> && std::is_same_v<pTBLExtDesc, TBLExtDesc *>);
  static_assert(std::is_same_v<pTBLFullDesc, TBLFullDesc *> && std::is_same_v<pTOSBLObj, TOSBLObj *>);
  EXPECT_EQ(CountDescriptors(nullptr, nullptr, nullptr), 0);
}

}  // namespace
