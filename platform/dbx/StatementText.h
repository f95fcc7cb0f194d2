// Statement text rules that the drivers and the framework share: where the first statement of a
// command text ends, whether a second follows, its placeholders and first word (qualified names
// are read by ReadQualifiedName beside the tokenizer).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/SqlTokenizer.h"

namespace Plexaro::Dbx {

// Statement text is read with the tokenizer of SqlTokenizer.h in the server's dialect, so the
// drivers and the framework split one text the same way.

// Called for each token of a statement that is not blank or a comment; says whether a
// semicolon right after it would end the statement (false inside a routine's body).
using StatementEndRule = std::function<bool(const TSqlToken &token)>;

// Where the first statement of sql is: from its first token to the end of its last one, before
// the semicolon that ends it, comments and blanks around it left out; Begin == End when there
// is none. Start and Stop hold the text as written around it: from past the blanks and
// semicolons before it (comments kept) to the semicolon that ends it, or the end. Rest is what
// follows once blanks, semicolons and comments are skipped. Without a rule every semicolon
// ends a statement.
struct StatementBounds {
  size_t Begin = 0;
  size_t End = 0;
  size_t Start = 0;
  size_t Stop = 0;
  std::string_view Rest;
};
StatementBounds FirstStatementBounds(std::string_view sql, const TSqlDialect &dialect = {},
                                     const StatementEndRule &mayEnd = {});
// The text of the first statement as the user wrote it (from Start to Stop, blanks at its end
// left out, a line break after a line comment that ends it), for a driver: raises EDriverError
// with SNoStatement when there is none and SSecondStatement when anything but blanks,
// semicolons and comments follows.
std::string SingleStatement(std::string_view sql, std::string_view driverName, const TSqlDialect &dialect = {},
                            const StatementEndRule &mayEnd = {});

// The part of sql after the first statement, once blanks, semicolons and comments are skipped;
// empty when nothing but those follows. A driver whose client library reports where the first
// statement ends should check that rest instead.
std::string_view TrailingStatement(std::string_view sql, const TSqlDialect &dialect = {});
// True when only blanks, semicolons and comments are in text.
bool IsBlankSql(std::string_view text, const TSqlDialect &dialect = {});
// The "?" placeholders outside quotes and comments.
int CountPlaceholders(std::string_view sql, const TSqlDialect &dialect = {});
// The first word of a statement, upper case, after opening parentheses; "" when it starts
// otherwise.
std::string FirstWord(std::string_view sql, const TSqlDialect &dialect = {});

}  // namespace Plexaro::Dbx
