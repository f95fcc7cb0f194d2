// Small text rules that several drivers share: finding a second statement in a command text,
// matching schema name patterns, and splitting qualified names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Plexaro::Dbx {

// The part of sql after the first statement, once blanks, semicolons and comments are skipped;
// empty when nothing but those follows. Quotes '...', "..." and `...` (with doubled quotes)
// and the comments -- and /* */ are honoured. A driver whose client library reports where the
// first statement ends should check that rest instead.
std::string_view TrailingStatement(std::string_view sql);
// True when only blanks, semicolons and comments are in text.
bool IsBlankSql(std::string_view text);
// The "?" placeholders outside quotes and comments.
int CountPlaceholders(std::string_view sql);

// A LIKE pattern: % matches any run, _ one character (a UTF-8 sequence counts as one).
// An empty pattern matches everything.
bool MatchesPattern(std::string_view pattern, std::string_view text, bool caseSensitive);

// Splits a.b.c at dots outside double quotes (or the given quote); a quoted part loses its quotes
// and its doubled quotes. Raises EDatabaseError on an unterminated quote.
std::vector<std::string> SplitQualifiedName(std::string_view name, char quote = '"');

}  // namespace Plexaro::Dbx
