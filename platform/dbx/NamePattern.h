// LIKE patterns over catalog names, for the drivers' schema lists.
#pragma once

#include <string_view>

namespace Plexaro::Dbx {

// A LIKE pattern: % matches any run, _ one character (a UTF-8 sequence counts as one).
// An empty pattern matches everything.
bool MatchesPattern(std::string_view pattern, std::string_view text, bool caseSensitive);

}  // namespace Plexaro::Dbx
