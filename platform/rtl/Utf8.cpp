// The lead byte says how many continuation bytes follow; the decoded value must need that many
// (no overlong forms) and must be a Unicode scalar value.
#include "platform/rtl/Utf8.h"

namespace Plexaro {

TUtf8Step Utf8Step(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, lead, true};
  const TUtf8Step bad{1, Utf8Replacement, false};
  const size_t extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  if (extra == 0 || text.size() - at <= extra) return bad;
  char32_t cp = lead & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(text[at + k]);
    if ((c & 0xC0) != 0x80) return bad;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t Minimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < Minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad;
  return {extra + 1, cp, true};
}

size_t Utf8Prefix(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; n < count && at < text.size(); ++n) at += Utf8Step(text, at).Length;
  return at;
}

int Utf8CharCount(std::string_view text) {
  int n = 0;
  for (size_t at = 0; at < text.size(); ++n) at += Utf8Step(text, at).Length;
  return n;
}

}  // namespace Plexaro
