// Scans statement text byte by byte. UTF-8 sequences are treated as letters, so names in any
// script stay whole; only ASCII characters ever delimit a token.
#include "platform/db/SqlTokenizer.h"

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool IsWordStart(char c) { return IsAsciiLetter(c) || c == '_' || IsHighByte(c); }
bool IsWordPart(char c) { return IsWordStart(c) || IsDigit(c) || c == '$' || c == '#'; }
// Parameter names also take the forms generated names use ("1", "@ADMIN").
bool IsParamNamePart(char c) { return IsWordPart(c) || c == '@'; }

char ClosingQuote(char open) { return open == '[' ? ']' : open; }

}  // namespace

bool TSqlToken::IsWord(std::string_view keyword) const {
  return Kind == TSqlTokenKind::Word && SameText(Value, keyword);
}

std::string TSqlToken::Identifier() const {
  if (Kind == TSqlTokenKind::Word || Kind == TSqlTokenKind::QuotedIdentifier) return Value;
  return {};
}

TSqlToken TSqlTokenizer::Next() {
  PLEXARO_ASSERT(!AtEnd());
  const size_t start = FPos;
  const size_t size = FSql.size();
  auto at = [&](size_t i) { return i < size ? FSql[i] : '\0'; };
  auto c0 = [&] { return FSql[FPos]; };
  TSqlToken token;
  token.Offset = start;

  // Reads a quoted run from FPos (at the opening quote); leaves FPos after the closing quote,
  // or at the end when there is none.
  auto readQuoted = [&](char open) {
    token.Quote = open;
    const size_t end = ReadQuoted(FSql, FPos, token.Value);
    token.Unterminated = end == std::string_view::npos;
    FPos = token.Unterminated ? size : end;
  };
  auto isWordPart = [&](char ch) { return IsWordPart(ch) && !(ch == '#' && FDialect.HashComments); };
  auto dashComment = [&] {
    if (c0() != '-' || at(FPos + 1) != '-') return false;
    return !FDialect.DashCommentNeedsBlank || FPos + 2 >= size || static_cast<unsigned char>(at(FPos + 2)) <= ' ';
  };

  const char c = FSql[FPos];
  if (IsBlank(c)) {
    token.Kind = TSqlTokenKind::Whitespace;
    while (FPos < size && IsBlank(FSql[FPos])) ++FPos;
  } else if (dashComment() || (c == '#' && FDialect.HashComments)) {
    token.Kind = TSqlTokenKind::LineComment;
    while (FPos < size && FSql[FPos] != '\n' && FSql[FPos] != '\r') ++FPos;
  } else if (c == '/' && at(FPos + 1) == '*') {
    token.Kind = TSqlTokenKind::BlockComment;
    size_t end = FSql.find("*/", FPos + 2);
    if (end == std::string_view::npos) {
      token.Unterminated = true;
      FPos = size;
    } else {
      FPos = end + 2;
    }
  } else if (c == '\'') {
    token.Kind = TSqlTokenKind::String;
    readQuoted(c);
  } else if (c == '"' || (c == '`' && FDialect.BackquotedNames) || (c == '[' && FDialect.BracketedNames)) {
    token.Kind = TSqlTokenKind::QuotedIdentifier;
    readQuoted(c);
  } else if (c == ':' && at(FPos + 1) == ':') {
    token.Kind = TSqlTokenKind::EscapedColon;
    token.Value = ":";
    FPos += 2;
  } else if (c == ':' && at(FPos + 1) == '"') {
    token.Kind = TSqlTokenKind::Parameter;
    ++FPos;
    readQuoted('"');
  } else if (c == ':' && IsParamNamePart(at(FPos + 1))) {
    token.Kind = TSqlTokenKind::Parameter;
    ++FPos;
    while (FPos < size && IsParamNamePart(FSql[FPos])) ++FPos;
    token.Value.assign(FSql.substr(start + 1, FPos - start - 1));
  } else if (IsWordStart(c)) {
    token.Kind = TSqlTokenKind::Word;
    while (FPos < size && isWordPart(FSql[FPos])) ++FPos;
  } else if (IsDigit(c) || (c == '.' && IsDigit(at(FPos + 1)))) {
    token.Kind = TSqlTokenKind::Number;
    while (FPos < size && IsDigit(FSql[FPos])) ++FPos;
    if (at(FPos) == '.') {
      ++FPos;
      while (FPos < size && IsDigit(FSql[FPos])) ++FPos;
    }
    if (at(FPos) == 'e' || at(FPos) == 'E') {
      size_t exp = FPos + 1;
      if (at(exp) == '+' || at(exp) == '-') ++exp;
      if (IsDigit(at(exp))) {
        FPos = exp;
        while (FPos < size && IsDigit(FSql[FPos])) ++FPos;
      }
    }
  } else {
    token.Kind = TSqlTokenKind::Symbol;
    ++FPos;
  }

  token.Length = FPos - start;
  if (token.Kind != TSqlTokenKind::String && token.Kind != TSqlTokenKind::QuotedIdentifier &&
      token.Kind != TSqlTokenKind::Parameter && token.Kind != TSqlTokenKind::EscapedColon)
    token.Value.assign(FSql.substr(start, token.Length));
  return token;
}

bool TSqlTokenizer::NextSignificant(TSqlToken &token) {
  while (!AtEnd()) {
    token = Next();
    if (!token.IsTrivia()) return true;
  }
  return false;
}

size_t ReadQuoted(std::string_view text, size_t at, std::string &value) {
  const char close = ClosingQuote(text[at]);
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] != close) {
      value += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == close) {
      value += close;
      ++i;
    } else {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::vector<TSqlToken> TokenizeSql(std::string_view sql, bool keepTrivia, const TSqlDialect &dialect) {
  std::vector<TSqlToken> tokens;
  TSqlTokenizer tokenizer(sql, dialect);
  while (!tokenizer.AtEnd()) {
    TSqlToken token = tokenizer.Next();
    if (keepTrivia || !token.IsTrivia()) tokens.push_back(std::move(token));
  }
  return tokens;
}

bool IsPlainIdentifier(std::string_view name, const TReservedWordCheck &isReserved) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (unsigned char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return !(isReserved && isReserved(name));
}

std::string QuotedIfNeeded(std::string_view name, const TReservedWordCheck &isReserved) {
  return IsPlainIdentifier(name, isReserved) ? std::string(name) : DoubleQuoted(name);
}

std::string DoubleQuoted(std::string_view name) {
  std::string result = "\"";
  for (char c : name) {
    result.push_back(c);
    if (c == '"') result.push_back('"');
  }
  result.push_back('"');
  return result;
}

}  // namespace Plexaro
