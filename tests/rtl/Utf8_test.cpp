// The UTF-8 step: well-formed characters of each length, and every kind of ill-formed byte
// taken as a one-byte step of its own.
#include "platform/rtl/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace Plexaro;

namespace {

TEST(Utf8, StepsThroughWellFormedAndIllFormedText) {
  const struct Case {
    const char *Name;
    std::string Text;
    size_t Length;
    char32_t CodePoint;
    bool WellFormed;
  } cases[] = {
      {"ASCII", "A", 1, U'A', true},
      {"NUL", std::string(1, '\0'), 1, 0, true},
      {"two bytes", "\xC3\xA4", 2, U'\u00E4', true},
      {"three bytes", "\xE2\x82\xAC", 3, U'\u20AC', true},
      {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600', true},
      {"largest", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF', true},
      {"U+FFFF is a character", "\xEF\xBF\xBF", 3, 0xFFFF, true},
      {"stray continuation", "\x80" "A", 1, Utf8Replacement, false},
      {"overlong two", "\xC0\xAF", 1, Utf8Replacement, false},
      {"overlong C1", "\xC1\xBF", 1, Utf8Replacement, false},
      {"overlong three", "\xE0\x80\xAF", 1, Utf8Replacement, false},
      {"overlong four", "\xF0\x80\x80\xAF", 1, Utf8Replacement, false},
      {"surrogate", "\xED\xA0\x80", 1, Utf8Replacement, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 1, Utf8Replacement, false},
      {"F5 lead", "\xF5\x80\x80\x80", 1, Utf8Replacement, false},
      {"FF byte", "\xFF", 1, Utf8Replacement, false},
      {"cut short", "\xE2\x82", 1, Utf8Replacement, false},
      {"cut by ASCII", "\xE2" "A\xAC", 1, Utf8Replacement, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const TUtf8Step step = Utf8Step(c.Text, 0);
    EXPECT_EQ(step.Length, c.Length);
    EXPECT_EQ(step.CodePoint, c.CodePoint);
    EXPECT_EQ(step.WellFormed, c.WellFormed);
  }
}

TEST(Utf8, PrefixesAndCountsGoByCharacters) {
  const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a ä € 😀 z
  const struct Case {
    size_t Count;
    size_t Bytes;
  } prefixes[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 10}, {5, 11}, {99, 11}};
  for (const Case &c : prefixes) EXPECT_EQ(Utf8Prefix(text, c.Count), c.Bytes) << c.Count;
  EXPECT_EQ(Utf8CharCount(text), 5);
  EXPECT_EQ(Utf8CharCount(""), 0);
  // No character is cut: a prefix never ends inside a sequence, and an ill-formed byte is
  // one character, so the good character after it is neither skipped nor split.
  const std::string bad = "\xE2\x82" "\xC3\xA4";
  EXPECT_EQ(Utf8CharCount(bad), 3);
  EXPECT_EQ(Utf8Prefix(bad, 2), 2u);
  EXPECT_EQ(Utf8Prefix(bad, 3), 4u);
}

}  // namespace
