// Scans statement text byte by byte. UTF-8 sequences are treated as letters, so names in any
// script stay whole; only ASCII characters ever delimit a token.
#include "platform/db/SqlTokenizer.h"

#include "platform/rtl/SysUtils.h"

namespace Plexaro {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast avoids a signed char. Every byte of a multi-byte UTF-8 sequence is ≥ 0x80, so a letter
// such as é never splits a name.
bool IsHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool IsWordStart(char c) { return IsAsciiLetter(c) || c == '_' || IsHighByte(c); }
bool IsWordPart(char c) { return IsWordStart(c) || IsDigit(c) || c == '$' || c == '#'; }
// Parameter names also take the forms generated names use ("1", "@ADMIN").
bool IsParamNamePart(char c) { return IsWordPart(c) || c == '@'; }

// A '[' is closed by ']'; any other quote closes itself. ReadQuoted treats a doubled closer as one
// literal character.
char ClosingQuote(char open) { return open == '[' ? ']' : open; }

// The delimiter that closes a Firebird q'...' literal opened by open.
char QuoteLiteralClose(char open) {
  // The four bracket openers close with their partner; any other byte closes itself, as in q'!…!'.
  switch (open) {
    case '(': return ')';
    case '{': return '}';
    case '[': return ']';
    case '<': return '>';
    default: return open;
  }
}

}  // namespace

// Only Word tokens match, so a quoted "SELECT" is never taken as the keyword.
bool TSqlToken::IsWord(std::string_view keyword) const {
  return Kind == TSqlTokenKind::Word && SameText(Value, keyword);
}

// A quoted identifier's Value is already unquoted; all other kinds give an empty string.
std::string TSqlToken::Identifier() const {
  if (Kind == TSqlTokenKind::Word || Kind == TSqlTokenKind::QuotedIdentifier) return Value;
  return {};
}

// Reads one token from FPos and must not be called at the end. The order of the branches decides
// precedence: comments before symbols, and "::" before ":name".
TSqlToken TSqlTokenizer::Next() {
  PLEXARO_ASSERT(!AtEnd());
  const size_t start = FPos;
  const size_t size = FSql.size();
  // Past the end, at() gives '\0', which no branch test accepts, so lookahead needs no separate
  // bounds check.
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
    // An unclosed quote makes the rest of the text part of this token.
    FPos = token.Unterminated ? size : end;
  };
  // With HashComments, '#' starts a comment, so "a#b" reads as the word a followed by a comment.
  auto isWordPart = [&](char ch) { return IsWordPart(ch) && !(ch == '#' && FDialect.HashComments); };
  auto dashComment = [&] {
    if (c0() != '-' || at(FPos + 1) != '-') return false;
    // When a blank is required, "--" is a comment only before a byte ≤ ' ' or the end; "1--2"
    // stays as two symbols between numbers.
    return !FDialect.DashCommentNeedsBlank || FPos + 2 >= size || static_cast<unsigned char>(at(FPos + 2)) <= ' ';
  };

  const char c = FSql[FPos];
  if (IsBlank(c)) {
    token.Kind = TSqlTokenKind::Whitespace;
    while (FPos < size && IsBlank(FSql[FPos])) ++FPos;
  } else if (dashComment() || (c == '#' && FDialect.HashComments)) {
    // The line break is not consumed; it becomes the next whitespace token.
    token.Kind = TSqlTokenKind::LineComment;
    while (FPos < size && FSql[FPos] != '\n' && FSql[FPos] != '\r') ++FPos;
  } else if (FInCodeComment && c == '*' && at(FPos + 1) == '/') {
    token.Kind = TSqlTokenKind::CodeCommentMark;
    FInCodeComment = false;
    FPos += 2;
  } else if (c == '/' && at(FPos + 1) == '*' && FDialect.ExecutableComments && !FInCodeComment &&
             (at(FPos + 2) == '!' || (at(FPos + 2) == 'M' && at(FPos + 3) == '!'))) {
    // The server runs what follows (when it is at least the version given in the digits);
    // read as code, it is checked as code.
    token.Kind = TSqlTokenKind::CodeCommentMark;
    FInCodeComment = true;
    FPos += at(FPos + 2) == '!' ? 3 : 4;
    for (int digits = 0; digits < 6 && FPos < size && IsDigit(FSql[FPos]); ++digits) ++FPos;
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
  } else if ((c == 'q' || c == 'Q') && FDialect.QuoteLiterals && at(FPos + 1) == '\'' && FPos + 2 < size &&
             !IsBlank(at(FPos + 2))) {
    // q'<d>...<d>': no escapes inside; the literal ends at the closing delimiter before a quote.
    token.Kind = TSqlTokenKind::String;
    token.Quote = '\'';
    // The byte after q' is the opening delimiter. A blank there fails the branch, so "q' '" reads
    // as the word q followed by a string.
    const char open = at(FPos + 2);
    const char close = QuoteLiteralClose(open);
    const size_t body = FPos + 3;
    size_t end = body;
    while (end + 1 < size && !(FSql[end] == close && FSql[end + 1] == '\'')) ++end;
    if (end + 1 < size) {
      token.Value.assign(FSql.substr(body, end - body));
      FPos = end + 2;
    } else {
      token.Value.assign(FSql.substr(body));
      token.Unterminated = true;
      FPos = size;
    }
  } else if (c == '"' || (c == '`' && FDialect.BackquotedNames) || (c == '[' && FDialect.BracketedNames)) {
    // '`' and '[' open names only when the dialect allows them; otherwise they fall through to
    // Symbol.
    token.Kind = TSqlTokenKind::QuotedIdentifier;
    readQuoted(c);
  } else if (c == ':' && at(FPos + 1) == ':') {
    // "::" is taken as a pair before ":name" is tried, so "a::int" never yields a parameter named
    // int. The Value ":" is the single colon ParseSQLParams writes back.
    token.Kind = TSqlTokenKind::EscapedColon;
    token.Value = ":";
    FPos += 2;
  } else if (c == ':' && at(FPos + 1) == '"') {
    token.Kind = TSqlTokenKind::Parameter;
    ++FPos;
    // The colon is skipped so readQuoted starts at the quote; Value holds the unquoted name.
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
    // Any other byte is a token on its own: "<=" gives two symbols.
    token.Kind = TSqlTokenKind::Symbol;
    ++FPos;
  }

  token.Length = FPos - start;
  // The kinds listed set Value in their branch (unquoted text or a bare name); all others take the
  // raw span. Length is always the raw span, so the source text can be rebuilt from the tokens.
  if (token.Kind != TSqlTokenKind::String && token.Kind != TSqlTokenKind::QuotedIdentifier &&
      token.Kind != TSqlTokenKind::Parameter && token.Kind != TSqlTokenKind::EscapedColon)
    token.Value.assign(FSql.substr(start, token.Length));
  return token;
}

// Skips tokens that IsTrivia reports. At the end it returns false, with token holding the last
// trivia read.
bool TSqlTokenizer::NextSignificant(TSqlToken &token) {
  while (!AtEnd()) {
    token = Next();
    if (!token.IsTrivia()) return true;
  }
  return false;
}

// at must index the opening quote. Text is appended to value, which is not cleared first. 'it''s'
// gives it's, and the result is the index after the closer; npos is returned when no closer is
// found.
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
    // The tokenizer runs over all of the text either way; keepTrivia only decides what is kept.
    if (keepTrivia || !token.IsTrivia()) tokens.push_back(std::move(token));
  }
  return tokens;
}

bool IsPlainIdentifier(std::string_view name, const TIdentifierRules &rules) {
  // Names starting with a digit always need quotes.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (unsigned char c : name) {
    if (c >= 'a' && c <= 'z') {
      // A lowercase letter is plain only when the dialect does not fold bare names to upper case.
      // Any other byte, non-ASCII included, forces quotes.
      if (rules.UpperCaseNames) return false;
    } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  // The reserved-word test runs only when a callback is set.
  return !(rules.IsReserved && rules.IsReserved(name));
}

std::string QuotedIfNeeded(std::string_view name, const TIdentifierRules &rules) {
  return IsPlainIdentifier(name, rules) ? std::string(name) : DoubleQuoted(name);
}

std::string NameOfWord(std::string_view word, const TIdentifierRules &rules) {
  std::string name(word);
  // Only ASCII letters fold; UTF-8 bytes pass through unchanged.
  if (rules.UpperCaseNames)
    for (char &c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

std::string NameSQL(const TSqlToken &token, const TIdentifierRules &rules) {
  if (token.Kind == TSqlTokenKind::QuotedIdentifier) return QuotedIfNeeded(token.Value, rules);
  // A word was read as a name where it stood, so it stands here as it was written; only a word
  // the dialect reserves takes quotes, around the name the dialect reads it as.
  const std::string name = NameOfWord(token.Value, rules);
  // Under upper-case rules, the word order folds to ORDER; if that is reserved the output is
  // "ORDER", otherwise the word as written.
  return rules.IsReserved && rules.IsReserved(name) ? DoubleQuoted(name) : token.Value;
}

namespace {

// The parts of a name split at the dots outside quotes, each as written with its quoted runs
// undone; a part that is one quoted run is a quoted identifier, any other a word.
void ReadAnyTextName(TQualifiedName &name, const TSqlDialect &dialect) {
  const std::string_view text = name.Text;
  auto opensQuote = [&](char c) {
    return c == '"' || (c == '`' && dialect.BackquotedNames) || (c == '[' && dialect.BracketedNames);
  };
  std::vector<TSqlToken> parts;
  TSqlToken part;
  int quotedRuns = 0;
  bool plainText = false;
  auto finish = [&](size_t end) {
    // One quoted run with no plain text makes a quoted part; a part such as a"b" mixes both kinds
    // and counts as a word.
    part.Kind = quotedRuns == 1 && !plainText ? TSqlTokenKind::QuotedIdentifier : TSqlTokenKind::Word;
    part.Length = end - part.Offset;
    parts.push_back(std::move(part));
    part = TSqlToken();
    part.Offset = end + 1;
    quotedRuns = 0;
    plainText = false;
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (opensQuote(c)) {
      std::string value;
      // Dots inside quotes do not split: "My.Schema".T gives My.Schema and T.
      const size_t end = ReadQuoted(text, i, value);
      if (end == std::string_view::npos) {
        name.Unterminated = true;
        // On an unclosed quote, Parts stays empty.
        return;
      }
      part.Value += value;
      part.Quote = c;
      ++quotedRuns;
      i = end;
    } else if (c == '.') {
      finish(i++);
    } else {
      part.Value.push_back(c);
      plainText = true;
      ++i;
    }
  }
  // The last part is always pushed, so "a." gives an empty second part and "" gives one empty
  // part.
  finish(text.size());
  name.Parts = std::move(parts);
}

}  // namespace

TQualifiedName ReadQualifiedName(std::string_view text, const TSqlDialect &dialect, TNameWords words) {
  TQualifiedName name;
  name.Text = std::string(text);
  if (words == TNameWords::AnyText) {
    ReadAnyTextName(name, dialect);
    return name;
  }
  // Trivia is kept so that whitespace breaks the alternation: "a . b" is not well-formed.
  std::vector<TSqlToken> tokens = TokenizeSql(text, true, dialect);
  // A well-formed name has an odd token count, alternating name, dot, name.
  bool wellFormed = tokens.size() % 2 == 1;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TSqlToken &t = tokens[i];
    // Unterminated is recorded even after the shape has already failed.
    if (t.Kind == TSqlTokenKind::QuotedIdentifier && t.Unterminated) name.Unterminated = true;
    if (!wellFormed) continue;
    if (i % 2 == 1) {
      wellFormed = t.IsSymbol('.');
    } else if (t.Kind == TSqlTokenKind::QuotedIdentifier) {
      wellFormed = !t.Unterminated;
    } else {
      // AnyWord accepts any Word token; otherwise the word must pass IsPlainIdentifier under
      // default rules.
      wellFormed = t.Kind == TSqlTokenKind::Word && (words == TNameWords::AnyWord || IsPlainIdentifier(t.Value));
    }
  }
  // A malformed name leaves Parts empty, and PartsOrWhole then treats the whole text as one quoted
  // name.
  if (wellFormed)
    for (size_t i = 0; i < tokens.size(); i += 2) name.Parts.push_back(std::move(tokens[i]));
  return name;
}

std::vector<TSqlToken> TQualifiedName::PartsOrWhole() const {
  if (!Parts.empty()) return Parts;
  TSqlToken whole;
  whole.Kind = TSqlTokenKind::QuotedIdentifier;
  whole.Length = Text.size();
  whole.Value = Text;
  whole.Quote = '"';
  return {std::move(whole)};
}

std::vector<std::string> TQualifiedName::Names() const {
  if (Parts.empty()) return {Text};
  std::vector<std::string> names;
  names.reserve(Parts.size());
  for (const TSqlToken &part : Parts) names.push_back(part.Identifier());
  return names;
}

std::string DoubleQuoted(std::string_view name) {
  std::string result = "\"";
  for (char c : name) {
    result.push_back(c);
    // Each inner quote is doubled: a"b gives "a""b".
    if (c == '"') result.push_back('"');
  }
  result.push_back('"');
  return result;
}

}  // namespace Plexaro
