// Text rules shared by the drivers: statement ends, name patterns, qualified names.
#include "platform/dbx/SqlText.h"

#include <algorithm>

#include "platform/db/DBError.h"
#include "platform/dbx/DbxConsts.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro::Dbx {

namespace {

// Position just past the comment that starts at i, or i when none starts there.
size_t SkipComment(std::string_view s, size_t i) {
  // A line comment runs through its line break and a block comment through its closing mark;
  // either one left unclosed runs to the end of the text.
  if (s.compare(i, 2, "--") == 0) {
    const size_t end = s.find('\n', i);
    return end == std::string_view::npos ? s.size() : end + 1;
  }
  if (s.compare(i, 2, "/*") == 0) {
    const size_t end = s.find("*/", i + 2);
    return end == std::string_view::npos ? s.size() : end + 2;
  }
  return i;
}

// Position just past the quoted text that starts at i (doubled quotes stay inside); npos when
// the quote is never closed.
size_t SkipQuoted(std::string_view s, size_t i) {
  const char q = s[i];
  size_t j = i + 1;
  while (j < s.size()) {
    if (s[j] == q) {
      // A doubled quote such as the two in 'it''s' is text inside the quote and does not close it.
      if (j + 1 < s.size() && s[j + 1] == q) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return std::string_view::npos;
}

// The cast makes bytes of 0x80 and above (UTF-8 sequences) count as text, while every control
// character and the space count as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

bool IsBlankSql(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i]) || text[i] == ';') {
      ++i;
      continue;
    }
    const size_t next = SkipComment(text, i);
    if (next == i) return false;
    i = next;
  }
  return true;
}

std::string_view TrailingStatement(std::string_view sql) {
  // Skip leading blanks, semicolons and comments: they make no statement of their own.
  size_t i = 0;
  while (i < sql.size()) {
    if (IsBlank(sql[i]) || sql[i] == ';') {
      ++i;
      continue;
    }
    const size_t next = SkipComment(sql, i);
    // The first character that is not blank, a semicolon or a comment starts the first statement.
    if (next == i) break;
    i = next;
  }
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      // An unclosed quote gives npos, which min turns into the end of the text, so the scan stops
      // and no semicolon is found.
      i = std::min(SkipQuoted(sql, i), sql.size());
    } else if (const size_t next = SkipComment(sql, i); next != i) {
      i = next;
    } else if (c == ';') {
      std::string_view rest = sql.substr(i + 1);
      // Only a semicolon outside quotes and comments ends the first statement: "select 1; -- x"
      // gives empty, while "select 1; select 2" gives " select 2".
      return IsBlankSql(rest) ? std::string_view() : rest;
    } else {
      ++i;
    }
  }
  return {};
}

int CountPlaceholders(std::string_view sql) {
  int count = 0;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      i = std::min(SkipQuoted(sql, i), sql.size());
    } else if (const size_t next = SkipComment(sql, i); next != i) {
      i = next;
    } else {
      // Only a "?" outside quotes and comments counts, so "a = ? and b = '?'" gives 1.
      if (c == '?') ++count;
      ++i;
    }
  }
  return count;
}

namespace {

size_t Utf8Length(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the sequence length (110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4); a stray
  // or invalid byte counts as 1, and min keeps a cut-off sequence inside the text.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(n, s.size() - i);
}

bool Match(std::string_view p, std::string_view t, bool cs) {
  // starP is the pattern position just after the last %, and starT is where in the text that %
  // currently stops; they let a mismatch retry with the % covering one more character.
  size_t pi = 0, ti = 0, starP = std::string_view::npos, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '%') {
      starP = ++pi;
      starT = ti;
      continue;
    }
    if (pi < p.size()) {
      if (p[pi] == '_') {
        ti += Utf8Length(t, ti);
        ++pi;
        continue;
      }
      // Case folding covers ASCII letters only, so other bytes must match exactly.
      const bool same = cs ? p[pi] == t[ti] : AsciiUpper(p[pi]) == AsciiUpper(t[ti]);
      if (same) {
        ++pi;
        ++ti;
        continue;
      }
    }
    // For "a%c" against "abc", 'c' first meets 'b', so % takes the 'b' and 'c' then matches 'c'.
    if (starP == std::string_view::npos) return false;
    starT += Utf8Length(t, starT);
    ti = starT;
    pi = starP;
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view text, bool caseSensitive) {
  return pattern.empty() || Match(pattern, text, caseSensitive);
}

std::vector<std::string> SplitQualifiedName(std::string_view name, char quote) {
  std::vector<std::string> parts;
  std::string current;
  size_t i = 0;
  while (i < name.size()) {
    const char c = name[i];
    // A double quote always opens a quoted part, as well as the given quote character.
    if (c == '"' || c == quote) {
      const size_t end = SkipQuoted(name, i);
      if (end == std::string_view::npos) DatabaseError(Format(DbxConsts::SMetaDataQuote, {std::string(name)}));
      // end points past the closing quote, so subtracting 2 leaves out both quote characters.
      const std::string_view inner = name.substr(i + 1, end - i - 2);
      for (size_t k = 0; k < inner.size(); ++k) {
        current.push_back(inner[k]);
        if (inner[k] == c) ++k;  // a doubled quote stands for one
      }
      i = end;
    } else if (c == '.') {
      // Empty parts are kept: "a..b" gives three parts, the middle one empty.
      parts.push_back(std::move(current));
      current.clear();
      ++i;
    } else {
      current.push_back(c);
      ++i;
    }
  }
  // The part after the last dot is always added, so an empty name gives one empty part.
  parts.push_back(std::move(current));
  return parts;
}

}  // namespace Plexaro::Dbx
