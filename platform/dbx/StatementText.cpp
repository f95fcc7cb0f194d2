// Statement text rules shared by the drivers and the framework.
#include "platform/dbx/StatementText.h"

#include <algorithm>

#include "platform/db/DBError.h"
#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/DriverApi.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8.h"

namespace Plexaro::Dbx {

bool IsBlankSql(std::string_view text, const TSqlDialect &dialect) {
  TSqlTokenizer tokenizer(text, dialect);
  TSqlToken token;
  while (tokenizer.NextSignificant(token))
    if (!token.IsSymbol(';')) return false;
  return true;
}

StatementBounds FirstStatementBounds(std::string_view sql, const TSqlDialect &dialect, const StatementEndRule &mayEnd) {
  StatementBounds bounds;
  TSqlTokenizer tokenizer(sql, dialect);
  TSqlToken token;
  // Leading semicolons and comments make no statement of their own.
  bool found = false;
  while (tokenizer.NextSignificant(token)) {
    if (!token.IsSymbol(';')) {
      found = true;
      break;
    }
    bounds.Start = token.Offset + 1;
  }
  if (!found) {
    bounds.Begin = bounds.End = bounds.Start = bounds.Stop = sql.size();
    return bounds;
  }
  while (bounds.Start < token.Offset && static_cast<unsigned char>(sql[bounds.Start]) <= ' ') ++bounds.Start;
  bounds.Begin = token.Offset;
  bounds.End = token.Offset + token.Length;
  bounds.Stop = sql.size();
  bool canEnd = !mayEnd || mayEnd(token);
  while (tokenizer.NextSignificant(token)) {
    if (token.IsSymbol(';') && canEnd) {
      bounds.Stop = token.Offset;
      const std::string_view rest = sql.substr(token.Offset + 1);
      if (!IsBlankSql(rest, dialect)) bounds.Rest = rest;
      break;
    }
    bounds.End = token.Offset + token.Length;
    canEnd = !mayEnd || mayEnd(token);
  }
  return bounds;
}

std::string SingleStatement(std::string_view sql, std::string_view driverName, const TSqlDialect &dialect,
                            const StatementEndRule &mayEnd) {
  const StatementBounds bounds = FirstStatementBounds(sql, dialect, mayEnd);
  if (bounds.Begin == bounds.End) throw EDriverError(Format(DbxConsts::SNoStatement, {std::string(driverName)}));
  if (!bounds.Rest.empty()) throw EDriverError(Format(DbxConsts::SSecondStatement, {std::string(driverName)}));
  // Comments stay where they were written: an optimizer hint or a version comment is read by
  // the server, and a statement is sent as it was written.
  std::string text(sql.substr(bounds.Start, bounds.Stop - bounds.Start));
  const std::vector<TSqlToken> tokens = TokenizeSql(text, true, dialect);
  size_t last = tokens.size();
  while (last > 0 && tokens[last - 1].Kind == TSqlTokenKind::Whitespace) --last;
  if (last < tokens.size()) text.erase(tokens[last].Offset);
  // Whatever a driver adds after the text (a RETURNING clause) must not end up in the comment.
  if (last > 0 && tokens[last - 1].Kind == TSqlTokenKind::LineComment) text += '\n';
  return text;
}

std::string_view TrailingStatement(std::string_view sql, const TSqlDialect &dialect) {
  return FirstStatementBounds(sql, dialect).Rest;
}

int CountPlaceholders(std::string_view sql, const TSqlDialect &dialect) {
  int count = 0;
  TSqlTokenizer tokenizer(sql, dialect);
  TSqlToken token;
  while (tokenizer.NextSignificant(token))
    if (token.IsSymbol('?')) ++count;
  return count;
}

std::string FirstWord(std::string_view sql, const TSqlDialect &dialect) {
  TSqlTokenizer tokenizer(sql, dialect);
  TSqlToken token;
  while (tokenizer.NextSignificant(token))
    if (!token.IsSymbol('(')) return token.Kind == TSqlTokenKind::Word ? UpperCase(token.Value) : std::string();
  return {};
}

}  // namespace Plexaro::Dbx
