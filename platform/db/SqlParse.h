// Reading statement text through the SQL tokenizer: the :name parameters of a statement and
// the table a plain SELECT reads from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/SqlTokenizer.h"

namespace Plexaro {

struct TParsedSQL {
  // One entry per parameter occurrence, in text order; a name used twice appears twice.
  // A driver binds the n-th "?" of Text from the parameter named ParamNames[n].
  std::vector<std::string> ParamNames;
  // The statement with each parameter replaced by "?" and each "::" by ":"; literals,
  // quoted identifiers and comments are left exactly as written.
  std::string Text;
};

// Parameters are ":name" (letters, digits, "_", "$", "#", "@") or ":"quoted name"" outside
// string literals, quoted identifiers and comments; "::" is a literal ":". A server's dialect
// says what its literals and comments are.
TParsedSQL ParseSQLParams(std::string_view sql, const TSqlDialect &dialect = {});

// The table a plain SELECT reads from, as written but without quotes: a qualified name
// comes back with its parts joined by "." (schema.table, "My Schema"."T" gives My Schema.T).
// Empty for anything but a single SELECT from one table: joins (JOIN or a comma), a subquery
// in FROM, UNION and the like, more than one statement, or a text it cannot read. A trailing
// ";" is allowed.
std::string GetTableNameFromSQL(std::string_view sql);
// The same name as the tokens that write it, one per part (a word or a quoted identifier), so
// a caller can tell a quoted part from a plain one and a dot inside quotes from a separator.
std::vector<TSqlToken> GetTableNamePartsFromSQL(std::string_view sql);

}  // namespace Plexaro
