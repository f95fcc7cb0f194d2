// Stepping through UTF-8 text one character at a time, with the one rule of what is
// well-formed that every reader of outside text (INI files, data packets, patterns) keeps.
#pragma once

#include <cstddef>
#include <string_view>

namespace Plexaro {

struct TUtf8Step {
  size_t Length = 1;         // bytes the character covers; 1 for a byte that starts no character
  char32_t CodePoint = 0;    // the character, U+FFFD for a byte that starts none
  bool WellFormed = false;   // shortest form, no surrogate, at most U+10FFFF, not cut off
};

inline constexpr char32_t Utf8Replacement = 0xFFFD;

// The character that starts at text[at] (at < text.size()). A byte that starts no well-formed
// sequence (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a
// sequence cut short) is a step of its own, so a reader never skips a good character after it.
TUtf8Step Utf8Step(std::string_view text, size_t at);
// The bytes the first count characters of text cover.
size_t Utf8Prefix(std::string_view text, size_t count);
// The characters of text, each ill-formed byte counted as one.
int Utf8CharCount(std::string_view text);

}  // namespace Plexaro
