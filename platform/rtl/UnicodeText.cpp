// Case folding through ICU. Text that is not well-formed UTF-8 folds ASCII only rather than
// having its bad bytes replaced by U+FFFD, so two different invalid byte strings never fold alike.
#include "platform/rtl/UnicodeText.h"

#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace Plexaro {

namespace {

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool IsWellFormedUtf8(std::string_view s) {
  const auto *p = reinterpret_cast<const uint8_t *>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(p, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

std::string FoldCase(std::string_view s) {
  if (IsAscii(s) || !IsWellFormedUtf8(s)) {
    std::string out(s);
    for (char &c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
      .foldCase()
      .toUTF8String(out);
  return out;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  const int c = FoldCase(a).compare(FoldCase(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool AnsiSameText(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }

}  // namespace Plexaro
