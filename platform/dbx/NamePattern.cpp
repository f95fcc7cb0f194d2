// LIKE patterns over catalog names.
#include "platform/dbx/NamePattern.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8.h"

namespace Plexaro::Dbx {

namespace {

// This is a greedy match with one backtrack point. On a mismatch after %, the text start moves one
// UTF-8 character on and matching resumes after the %, so "a%c" against "abxc" fails at b, then at
// x, then matches c. _ takes one whole UTF-8 character, and literals compare bytes, folding only
// ASCII case.
bool Match(std::string_view p, std::string_view t, bool cs) {
  size_t pi = 0, ti = 0, starP = std::string_view::npos, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '%') {
      starP = ++pi;
      starT = ti;
      continue;
    }
    if (pi < p.size()) {
      if (p[pi] == '_') {
        ti += Utf8Step(t, ti).Length;
        ++pi;
        continue;
      }
      const bool same = cs ? p[pi] == t[ti] : AsciiUpper(p[pi]) == AsciiUpper(t[ti]);
      if (same) {
        ++pi;
        ++ti;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    starT += Utf8Step(t, starT).Length;
    ti = starT;
    pi = starP;
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

}  // namespace

// An empty pattern matches any text.
bool MatchesPattern(std::string_view pattern, std::string_view text, bool caseSensitive) {
  return pattern.empty() || Match(pattern, text, caseSensitive);
}

}  // namespace Plexaro::Dbx
