// The one SQL tokenizer of the framework: parameter parsing, table-name extraction, every
// rewrite of statement text and the drivers' statement-end checks read statements through it,
// so all agree on what is a literal, a quoted identifier or a comment. Where servers differ in
// those, a dialect says how. Tokens keep their place in the text for splicing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Plexaro {

enum class TSqlTokenKind {
  Whitespace,
  LineComment,       // "--" (MySQL: "#" too) up to the end of the line (the line break is not part of it)
  BlockComment,      // "/* ... */", not nested
  CodeCommentMark,   // MySQL: the "/*!" or "/*M!" (with its version digits) that opens an executable
                     // comment, or the "*/" that closes it; what lies between is code
  Word,              // keyword or plain identifier: letter, "_" or non-ASCII byte first
  QuotedIdentifier,  // "..." with "" escapes; as the dialect allows, `...` with `` and [...] with ]] escapes
  String,            // '...' with '' escapes; Firebird: q'{...}' too (Value is the text inside)
  Number,            // 12, 1.5, .5, 1e-3
  Parameter,         // :name or :"quoted name"
  EscapedColon,      // "::", standing for one literal ":"
  Symbol,            // any other single character
};

struct TSqlToken {
  TSqlTokenKind Kind = TSqlTokenKind::Symbol;
  size_t Offset = 0;          // byte offset of the token in the statement
  size_t Length = 0;          // bytes the token covers, quotes and delimiters included
  std::string Value;          // identifier or string without quotes and with escapes undone,
                              // the parameter's name, ":" for "::"; otherwise the text itself
  char Quote = 0;             // opening quote of a quoted identifier, string or parameter name
  bool Unterminated = false;  // a literal, quoted name or block comment that runs to the end

  bool IsTrivia() const {
    return Kind == TSqlTokenKind::Whitespace || Kind == TSqlTokenKind::LineComment ||
           Kind == TSqlTokenKind::BlockComment || Kind == TSqlTokenKind::CodeCommentMark;
  }
  // A Word equal to keyword without regard to case.
  bool IsWord(std::string_view keyword) const;
  // A Symbol that is the character c.
  bool IsSymbol(char c) const { return Kind == TSqlTokenKind::Symbol && Value.size() == 1 && Value[0] == c; }
  // The name this token stands for when it names an object: a Word as written, a quoted
  // identifier without its quotes; empty for every other kind.
  std::string Identifier() const;
};

// Where servers read SQL text differently. The default reads what any of them might send, as
// parameter parsing needs: "...", `...` and [...] quote names, "--" starts a comment.
struct TSqlDialect {
  bool BackquotedNames = true;  // `...` quotes a name
  bool BracketedNames = true;   // [...] quotes a name
  bool HashComments = false;    // "#" starts a line comment and ends a word
  bool DashCommentNeedsBlank = false;  // "--" starts a comment only before a blank, a control
                                       // character or the end ("1--1" is 1 - -1)
  bool ExecutableComments = false;  // "/*!" and "/*M!" open a comment whose inside is code
  bool QuoteLiterals = false;       // q'<delimiter>...<delimiter>' is a string: (), {}, [], <>
                                    // close with their partner, any other character with itself
  bool UpperCaseNames = false;      // a name written without quotes is read in upper case

  // MySQL and MariaDB (sessions run with ANSI_QUOTES and NO_BACKSLASH_ESCAPES): "..." and
  // `...` quote names, "#" and "-- " start comments, "[" is an ordinary character, and the
  // inside of /*! ... */ and /*M! ... */ is code.
  static TSqlDialect MySql() {
    return {.BackquotedNames = true, .BracketedNames = false, .HashComments = true, .DashCommentNeedsBlank = true,
            .ExecutableComments = true};
  }
  // Firebird: only "..." quotes names, q'{...}' is a string, and a name without quotes is
  // read in upper case.
  static TSqlDialect Firebird() {
    return {.BackquotedNames = false, .BracketedNames = false, .QuoteLiterals = true, .UpperCaseNames = true};
  }
  // SQLite reads all three quotes of names, and "--" comments, as the default does.
  static TSqlDialect Sqlite() { return {}; }
  // Names in double quotes and in a server's own quote character ("`" or "["), as a driver
  // that reports only its quote character writes them.
  static TSqlDialect NamesQuotedBy(char quote) {
    return {.BackquotedNames = quote == '`', .BracketedNames = quote == '['};
  }
};

// Reads a statement token by token; the tokens cover the text without gaps or overlaps.
class TSqlTokenizer {
 public:
  explicit TSqlTokenizer(std::string_view sql, const TSqlDialect &dialect = {}) : FSql(sql), FDialect(dialect) {}
  bool AtEnd() const { return FPos >= FSql.size(); }
  // The next token, whitespace and comments included; calling it at the end is an error.
  TSqlToken Next();
  // The next token that is not whitespace or a comment; false at the end of the text.
  bool NextSignificant(TSqlToken &token);

 private:
  std::string_view FSql;
  TSqlDialect FDialect;
  size_t FPos = 0;
  bool FInCodeComment = false;  // inside /*! ... */: the next "*/" closes it
};

// All tokens of a statement; whitespace and comments only when keepTrivia is true.
std::vector<TSqlToken> TokenizeSql(std::string_view sql, bool keepTrivia = false, const TSqlDialect &dialect = {});

// The quoted run that opens at text[at]: the closing quote is the opening one (] for [), and a
// doubled closing quote stands for one. Sets value to the text inside with those undone and
// returns the offset past the closing quote, or npos when the quote is never closed.
size_t ReadQuoted(std::string_view text, size_t at, std::string &value);

// The original text a token covers.
inline std::string_view TokenText(std::string_view sql, const TSqlToken &token) {
  return sql.substr(token.Offset, token.Length);
}

// Whether a word is reserved in a dialect, without regard to case; the driver of a connection
// supplies its dialect's (Dbx::Connection::IsReservedWord).
using TReservedWordCheck = std::function<bool(std::string_view word)>;

// What makes a name need quotes in a dialect: the words it reserves, and whether it reads a
// name without quotes in upper case (then a name with a lower-case letter keeps its spelling
// only in quotes). A connection's driver supplies them (Dbx::Connection::IdentifierRules).
struct TIdentifierRules {
  TReservedWordCheck IsReserved;  // no reserved words when empty
  bool UpperCaseNames = false;
};

// A name that needs no quotes: ASCII letters, digits and "_", not starting with a digit, not a
// reserved word of the dialect, and, where bare names are read in upper case, no lower-case
// letter. Without rules only the first two count.
bool IsPlainIdentifier(std::string_view name, const TIdentifierRules &rules = {});
inline bool IsPlainIdentifier(std::string_view name, const TReservedWordCheck &isReserved) {
  return IsPlainIdentifier(name, TIdentifierRules{isReserved});
}
// The name in double quotes, embedded double quotes doubled.
std::string DoubleQuoted(std::string_view name);
// The name as it stands when plain, else double-quoted: the one way every name the framework
// and the suite generate goes into a statement.
std::string QuotedIfNeeded(std::string_view name, const TIdentifierRules &rules = {});
inline std::string QuotedIfNeeded(std::string_view name, const TReservedWordCheck &isReserved) {
  return QuotedIfNeeded(name, TIdentifierRules{isReserved});
}
// The name a word written without quotes stands for: upper case where the dialect reads it so,
// else the word itself.
std::string NameOfWord(std::string_view word, const TIdentifierRules &rules);
// How a part of a qualified name written without quotes must look.
enum class TNameWords {
  AnyWord,    // any word the tokenizer reads ("$", "#" and non-ASCII letters included)
  PlainOnly,  // a plain identifier only: ASCII letters, digits and "_", no digit first
  AnyText,    // any text between the dots outside quotes, as written: blanks, LIKE patterns
              // (S1.Ord%) and empty parts too; a quoted run in a part loses its quotes
};

// A text read as a qualified name: names joined by dots ("Sales"."My.Table", a.b.c).
struct TQualifiedName {
  std::string Text;              // the text as it was given
  std::vector<TSqlToken> Parts;  // each a Word or a QuotedIdentifier, in text order; empty
                                 // when the text is no qualified name
  bool Unterminated = false;     // a quoted name in the text is never closed

  bool WellFormed() const { return !Parts.empty(); }
  // The parts, or for a text that is no qualified name one name spelled as given (a quoted
  // identifier token whose value is the whole text, to be quoted whole).
  std::vector<TSqlToken> PartsOrWhole() const;
  // The names of those parts, quoted ones without their quotes.
  std::vector<std::string> Names() const;
};
// Reads text as a qualified name, quoted as the dialect quotes names: only names and dots, no
// blanks or comments, no empty or unterminated part (the quoted empty name "" is a part).
// With AnyText only an unterminated quote makes it no qualified name.
TQualifiedName ReadQualifiedName(std::string_view text, const TSqlDialect &dialect = {},
                                 TNameWords words = TNameWords::AnyWord);

// The SQL for the name that a Word or QuotedIdentifier token of a statement stands for, in a
// form that means the same name to the server: a word as it was written (in quotes, as the
// dialect reads it, when the dialect reserves it), a quoted name quoted where it needs to be.
std::string NameSQL(const TSqlToken &token, const TIdentifierRules &rules);

}  // namespace Plexaro
