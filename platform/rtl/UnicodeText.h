// Case-insensitive comparison of data values (not names) with Unicode case folding.
#pragma once

#include <string>
#include <string_view>

namespace Plexaro {

// The full Unicode case folding of UTF-8 text ("ÄBC" and "äbc" fold alike, "ß" to "ss").
// Text that is not valid UTF-8 folds its ASCII letters only.
std::string FoldCase(std::string_view s);
// Folded texts compared by code point: <0, 0, >0. Names use SameText/CompareText instead.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

}  // namespace Plexaro
