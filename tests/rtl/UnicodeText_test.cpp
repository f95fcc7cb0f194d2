// Unicode case folding of data values, against the ASCII-only folding of names.
#include "platform/rtl/UnicodeText.h"

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

using namespace Plexaro;

namespace {

TEST(UnicodeText, FoldsBeyondAscii) {
  struct Case {
    const char *a, *b;
    bool same;
  };
  const Case cases[] = {
      {"\xC3\x84" "BC", "\xC3\xA4" "bc", true},                 // ÄBC / äbc
      {"STRA\xC3\x9F" "E", "strasse", true},                    // STRAßE / strasse
      {"\xCE\xA3\xCE\x99\xCE\x93\xCE\x9C\xCE\x91", "\xCF\x83\xCE\xB9\xCE\xB3\xCE\xBC\xCE\xB1", true},  // ΣΙΓΜΑ / σιγμα
      {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80", true},  // МИР / мир
      {"ABC", "abc", true},
      {"\xC3\x84" "BC", "abc", false},
      {"abc", "abd", false},
      {"", "", true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(AnsiCompareText(c.a, c.b) == 0, c.same) << c.a << " / " << c.b;
  }
  // Names keep the ASCII rule.
  EXPECT_FALSE(SameText("\xC3\x84" "BC", "\xC3\xA4" "bc"));
}

TEST(UnicodeText, OrdersFoldedTextAndLeavesInvalidBytesAlone) {
  EXPECT_LT(AnsiCompareText("\xC3\xA4pfel", "\xC3\x84PFEL2"), 0);
  EXPECT_GT(AnsiCompareText("B", "a"), 0);
  EXPECT_EQ(FoldCase("\xC3\x84PFEL"), "\xC3\xA4pfel");
  // Two different invalid byte strings do not become equal through replacement characters.
  EXPECT_EQ(FoldCase("A\xFF"), "a\xFF");
  EXPECT_FALSE(AnsiSameText("\xFF", "\xFE"));
}

}  // namespace
