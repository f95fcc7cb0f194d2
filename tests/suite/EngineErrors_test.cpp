// The engine-style exception, its error entries, the result-code helpers and the shapes of the
// engine API types that are declared in full.
#include "src/KZQBDE.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "src/KZQDbTables.h"

using namespace Plexaro;

namespace {

// The constructor's code becomes the single entry. Its category is the high byte and its sub-code
// the low byte, so 9732 = 38 * 256 + 4 gives 38 and 4. The entry's message is the code in decimal,
// while the exception's own message stays empty.
TEST(EngineErrors, CreatedWithACodeHoldsOneErrorAndNoMessage) {
  EDBEngineError e(9732);
  EXPECT_EQ(e.Message(), "");
  ASSERT_EQ(e.ErrorCount(), 1);
  const TDBError *error = e.Errors(0);
  EXPECT_EQ(error->ErrorCode(), 9732);
  EXPECT_EQ(error->Category(), 38);
  EXPECT_EQ(error->SubCode(), 4);
  EXPECT_EQ(error->NativeError(), 0);
  EXPECT_EQ(error->Message(), "9732");
  // The engine exception must also be an EDatabaseError, so handlers that catch the base class
  // receive it.
  EXPECT_NE(dynamic_cast<const EDatabaseError *>(&e), nullptr);
}

TEST(EngineErrors, AnErrorMadeWithAnOwnerIsItsLastEntry) {
  EDBEngineError e(0xFFFF);
  // Passing the exception as owner appends the new entry after the constructor's one. 0x2A05
  // splits into category 0x2A and sub-code 5.
  TDBError *added = TDBError::Create(e, 0x2A05, -904, "lock conflict");
  ASSERT_EQ(e.ErrorCount(), 2);
  EXPECT_EQ(e.Errors(1), added);
  EXPECT_EQ(e.GetError(1), added);
  EXPECT_EQ(added->Category(), 0x2A);
  EXPECT_EQ(added->SubCode(), 5);
  EXPECT_EQ(added->NativeError(), -904);
  EXPECT_EQ(added->Message(), "lock conflict");
  EXPECT_EQ(e.Errors(0)->Message(), "65535");
}

TEST(EngineErrors, IndexOutsideTheListRaisesTheListError) {
  EDBEngineError e(1);
  // With one entry only index 0 is valid; both negative and past-the-end indexes raise EListError
  // instead of returning a pointer.
  for (int index : {-1, 1, 100}) EXPECT_THROW(e.Errors(index), EListError) << index;
}

// Copies made by throwing and catching share the entries; the last copy frees them once.
TEST(EngineErrors, CopiesShareTheirErrors) {
  const TDBError *original = nullptr;
  try {
    try {
      EDBEngineError e(9732);
      TDBError::Create(e, 1, 2, "second");
      // The entry's address is kept so identity, not just equal content, can be checked after each
      // copy.
      original = e.Errors(1);
      throw e;
    } catch (const EDBEngineError &thrown) {
      EDBEngineError copy = thrown;
      EXPECT_EQ(copy.Errors(1), original);
      EDBEngineError assigned(5);
      // Assignment takes over copy's two entries in place of the single entry made with code 5,
      // which the count of 2 below confirms.
      assigned = copy;
      throw assigned;
    }
  } catch (const EDatabaseError &caught) {
    const auto &engine = dynamic_cast<const EDBEngineError &>(caught);
    ASSERT_EQ(engine.ErrorCount(), 2);
    EXPECT_EQ(engine.Errors(1), original);
    EXPECT_EQ(engine.Errors(1)->Message(), "second");
  }
}

TEST(EngineResultCodes, CategoryAndCode) {
  struct Case {
    uint16_t rslt, category, code;
  };
  // 0x0100 shows a category of 1 with code 0, and a zero result gives zeros for both.
  for (const Case &c : {Case{9732, 38, 4}, Case{65535, 255, 255}, Case{0, 0, 0}, Case{0x0100, 1, 0}}) {
    EXPECT_EQ(ErrCat(c.rslt), c.category) << c.rslt;
    EXPECT_EQ(ErrCode(c.rslt), c.code) << c.rslt;
  }
  // The static_assert shows both helpers are usable in constant expressions.
  static_assert(ErrCat(9732) == 38 && ErrCode(9732) == 4);
}

}  // namespace
