// Parameter parsing rebuilds the text from the tokens' own spans, so everything but the
// parameters and "::" comes back byte for byte. The table-name reader accepts only the shape
// SELECT ... FROM name [[AS] alias] [clauses] [;] and says "" to everything else.
#include "platform/db/SqlParse.h"

#include <initializer_list>

#include "platform/db/SqlTokenizer.h"
#include "platform/rtl/SysUtils.h"

namespace Plexaro {

TParsedSQL ParseSQLParams(std::string_view sql, const TSqlDialect &dialect) {
  TParsedSQL result;
  result.Text.reserve(sql.size());
  TSqlTokenizer tokenizer(sql, dialect);
  while (!tokenizer.AtEnd()) {
    const TSqlToken token = tokenizer.Next();
    if (token.Kind == TSqlTokenKind::Parameter && !token.Unterminated && !token.Value.empty()) {
      result.ParamNames.push_back(token.Value);
      result.Text += '?';
    } else if (token.Kind == TSqlTokenKind::EscapedColon) {
      result.Text += ':';
    } else {
      result.Text += TokenText(sql, token);
    }
  }
  return result;
}

namespace {

bool IsOneOf(const TSqlToken &token, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (token.IsWord(w)) return true;
  return false;
}

bool IsJoinWord(const TSqlToken &t) {
  return IsOneOf(t, {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "OUTER",
                     "STRAIGHT_JOIN", "APPLY", "LATERAL"});
}

// Words that may follow a single table and its alias.
bool IsClauseWord(const TSqlToken &t) {
  return IsOneOf(t, {"WHERE", "GROUP", "ORDER", "HAVING", "LIMIT", "OFFSET", "FETCH", "FOR",
                     "WINDOW", "PLAN", "ROWS", "WITH", "LOCK"});
}

bool IsSetOperator(const TSqlToken &t) {
  return IsOneOf(t, {"UNION", "INTERSECT", "EXCEPT", "MINUS"});
}

bool IsReserved(const TSqlToken &t) {
  return IsJoinWord(t) || IsClauseWord(t) || IsSetOperator(t) ||
         IsOneOf(t, {"SELECT", "FROM", "AS", "ON", "USING"});
}

bool IsNamePart(const TSqlToken &t) {
  if (t.Kind == TSqlTokenKind::QuotedIdentifier) return !t.Unterminated && !t.Value.empty();
  return t.Kind == TSqlTokenKind::Word && !IsReserved(t);
}

}  // namespace

std::string GetTableNameFromSQL(std::string_view sql) {
  std::string name;
  for (const TSqlToken &part : GetTableNamePartsFromSQL(sql)) {
    if (!name.empty()) name += '.';
    name += part.Identifier();
  }
  return name;
}

std::vector<TSqlToken> GetTableNamePartsFromSQL(std::string_view sql) {
  const std::vector<TSqlToken> tokens = TokenizeSql(sql);
  const size_t n = tokens.size();
  size_t i = 0;
  if (n == 0 || !tokens[0].IsWord("SELECT")) return {};

  // FROM of the outer statement: parentheses hide those of subqueries and of EXTRACT(x FROM y).
  int depth = 0;
  for (i = 1; i < n; ++i) {
    const TSqlToken &t = tokens[i];
    if (t.IsSymbol('(')) {
      ++depth;
    } else if (t.IsSymbol(')')) {
      if (--depth < 0) return {};
    } else if (depth == 0 && (t.IsSymbol(';') || IsSetOperator(t))) {
      return {};
    } else if (depth == 0 && t.IsWord("FROM")) {
      break;
    }
  }
  if (i >= n || depth != 0) return {};
  ++i;

  // The table name, possibly qualified.
  if (i >= n || !IsNamePart(tokens[i])) return {};
  std::vector<TSqlToken> name{tokens[i]};
  ++i;
  while (i + 1 < n && tokens[i].IsSymbol('.')) {
    if (!IsNamePart(tokens[i + 1])) return {};
    name.push_back(tokens[i + 1]);
    i += 2;
  }
  if (i < n && tokens[i].IsSymbol('.')) return {};  // a name that ends in "."

  // An optional alias.
  if (i < n && tokens[i].IsWord("AS")) {
    if (i + 1 >= n || !IsNamePart(tokens[i + 1])) return {};
    i += 2;
  } else if (i < n && IsNamePart(tokens[i])) {
    ++i;
  }

  // What follows must end the table reference without joining another source.
  if (i < n && !tokens[i].IsSymbol(';') && !IsClauseWord(tokens[i])) return {};

  // The rest may hold no second statement and no set operator at the outer level.
  depth = 0;
  for (; i < n; ++i) {
    const TSqlToken &t = tokens[i];
    if (t.IsSymbol('(')) {
      ++depth;
    } else if (t.IsSymbol(')')) {
      if (--depth < 0) return {};
    } else if (depth == 0 && IsSetOperator(t)) {
      return {};
    } else if (depth == 0 && t.IsSymbol(';')) {
      for (size_t j = i + 1; j < n; ++j)
        if (!tokens[j].IsSymbol(';')) return {};
      break;
    }
  }
  if (depth != 0) return {};
  return name;
}

}  // namespace Plexaro
