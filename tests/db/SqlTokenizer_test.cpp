// The SQL tokenizer: token kinds and decoded values, and spans that cover the text exactly.
#include "platform/db/SqlTokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using namespace Plexaro;
using K = TSqlTokenKind;

namespace {

// One significant token as a case expects it: its kind and its decoded value, which is the text
// with its quotes removed and doubled quotes undone, not the raw span.
struct Expected {
  K Kind;
  std::string Value;
};

// A SQL text with the tokens TokenizeSql gives for it without its second argument, where blanks
// and comments are left out of the list.
struct TokenCase {
  std::string Sql;
  std::vector<Expected> Tokens;  // significant tokens only
};

// Renders each token as its kind's integer value followed by its value in angle brackets, such as
// "<select> ", so a failed count shows the whole token list that came out.
std::string Describe(const std::vector<TSqlToken> &tokens) {
  std::string s;
  for (const auto &t : tokens) s += std::to_string(static_cast<int>(t.Kind)) + "<" + t.Value + "> ";
  return s;
}

}  // namespace

TEST(SqlTokenizer, KindsAndValues) {
  // A few cases pin down edge rules. A doubled colon gives an EscapedColon whose value is a single
  // colon. A colon right after a word still opens a parameter (a:b). A colon before a blank or "="
  // stays a Symbol. An exponent with no digits leaves "2" a Number and "e" a Word. A minus sign is
  // never part of a number ("t-1"). A quoted parameter keeps its blank ("my param").
  const std::vector<TokenCase> cases = {
      {"select a_1, $x from T", {{K::Word, "select"}, {K::Word, "a_1"}, {K::Symbol, ","},
                                 {K::Symbol, "$"}, {K::Word, "x"}, {K::Word, "from"}, {K::Word, "T"}}},
      {"'it''s :x from'", {{K::String, "it's :x from"}}},
      {"\"My \"\"odd\"\" name\"", {{K::QuotedIdentifier, "My \"odd\" name"}}},
      {"`back``tick` [br]]acket]", {{K::QuotedIdentifier, "back`tick"}, {K::QuotedIdentifier, "br]acket"}}},
      {"a -- :x 'not a literal\nb", {{K::Word, "a"}, {K::Word, "b"}}},
      {"a /* :x \n 'x' */ b", {{K::Word, "a"}, {K::Word, "b"}}},
      {":p1 :\"my param\" :@ADMIN", {{K::Parameter, "p1"}, {K::Parameter, "my param"}, {K::Parameter, "@ADMIN"}}},
      {"x::int a:b", {{K::Word, "x"}, {K::EscapedColon, ":"}, {K::Word, "int"}, {K::Word, "a"}, {K::Parameter, "b"}}},
      {": x :=", {{K::Symbol, ":"}, {K::Word, "x"}, {K::Symbol, ":"}, {K::Symbol, "="}}},
      {"12 1.5 .5 1e-3 2e", {{K::Number, "12"}, {K::Number, "1.5"}, {K::Number, ".5"}, {K::Number, "1e-3"},
                             {K::Number, "2"}, {K::Word, "e"}}},
      {"s.t-1", {{K::Word, "s"}, {K::Symbol, "."}, {K::Word, "t"}, {K::Symbol, "-"}, {K::Number, "1"}}},
      {"größe <> :wert", {{K::Word, "größe"}, {K::Symbol, "<"}, {K::Symbol, ">"}, {K::Parameter, "wert"}}},
      // "$" and "#" continue a word (RDB$RELATIONS, TEMP#1) but never start one.
      {"RDB$RELATIONS TEMP#1 #x", {{K::Word, "RDB$RELATIONS"}, {K::Word, "TEMP#1"}, {K::Symbol, "#"}, {K::Word, "x"}}},
      // A line comment ends at a lone CR, as at LF or CR LF.
      {"a -- :x 'no\rb -- y\r\nc", {{K::Word, "a"}, {K::Word, "b"}, {K::Word, "c"}}},
  };
  // Each case tokenizes without the second argument, so only significant tokens come back to
  // compare against the list.
  for (const auto &c : cases) {
    const auto tokens = TokenizeSql(c.Sql);
    // The count is asserted first so the loop below indexes both vectors only within range;
    // Describe then shows the unexpected tokens.
    ASSERT_EQ(tokens.size(), c.Tokens.size()) << c.Sql << " -> " << Describe(tokens);
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].Kind, c.Tokens[i].Kind) << c.Sql << " token " << i;
      EXPECT_EQ(tokens[i].Value, c.Tokens[i].Value) << c.Sql << " token " << i;
      // None of these texts leaves a literal, name or comment open.
      EXPECT_FALSE(tokens[i].Unterminated) << c.Sql << " token " << i;
    }
  }
}

TEST(SqlTokenizer, SpansCoverTheTextExactly) {
  // The list mixes whole statements with texts that end inside a literal, a quoted name, a quoted
  // parameter or a comment, plus a bare "--" and trailing blanks. The span rules must hold for all
  // of them.
  const std::vector<std::string> statements = {
      "select * from \"A\"\"B\" where x = 'y''z' -- c\r\n and y = :p /* q */;",
      "update `t` set [c]]d] = :\"n m\"::text, e = 1.5e+3",
      "'open", "/* open", "\"open", ":\"open", "--", "a\tb\n",
  };
  for (const auto &sql : statements) {
    size_t pos = 0;
    std::string rebuilt;
    // With true as the second argument, blanks and comments come back as tokens too, so together
    // the spans must tile the text.
    for (const auto &t : TokenizeSql(sql, true)) {
      // Each token must start exactly where the previous one ended, beginning at 0, so there is no
      // gap and no overlap.
      EXPECT_EQ(t.Offset, pos) << sql;
      // A zero-length token would pass the offset check without consuming anything, so every span
      // must be non-empty.
      EXPECT_GT(t.Length, 0u) << sql;
      rebuilt += TokenText(sql, t);
      pos = t.Offset + t.Length;
    }
    // The rebuilt text must equal the input, which also proves that the last token reaches the
    // end; the offset checks alone do not show that.
    EXPECT_EQ(rebuilt, sql);
  }
}

TEST(SqlTokenizer, UnterminatedLiteralsRunToTheEnd) {
  // The last case ends in a doubled quote, which is read as an escaped quote and not a close, so
  // that literal stays open too.
  const std::vector<std::pair<std::string, K>> cases = {
      {"x = 'abc :p", K::String},
      {"x = \"abc :p", K::QuotedIdentifier},
      {"x = [abc :p", K::QuotedIdentifier},
      {"x /* abc :p", K::BlockComment},
      {"x = 'ends with quote''", K::String},
  };
  for (const auto &[sql, kind] : cases) {
    const auto tokens = TokenizeSql(sql, true);
    // Asserted so back() is never called on an empty vector.
    ASSERT_FALSE(tokens.empty());
    const TSqlToken &last = tokens.back();
    EXPECT_EQ(last.Kind, kind) << sql;
    EXPECT_TRUE(last.Unterminated) << sql;
    // An open token runs to the very end of the text, so any parameter-like text inside it (":p")
    // is never read as a parameter.
    EXPECT_EQ(last.Offset + last.Length, sql.size()) << sql;
  }
}

TEST(SqlTokenizer, WordAndIdentifierHelpers) {
  const auto tokens = TokenizeSql("From \"From\" 'From'");
  ASSERT_EQ(tokens.size(), 3u);
  // IsWord compares without regard to case: the word "From" matches "FROM".
  EXPECT_TRUE(tokens[0].IsWord("FROM"));
  EXPECT_FALSE(tokens[1].IsWord("FROM"));  // a quoted name is never a keyword
  // Identifier gives the decoded name of a quoted identifier, without its quotes.
  EXPECT_EQ(tokens[1].Identifier(), "From");
  EXPECT_EQ(tokens[2].Identifier(), "");   // a literal names nothing
}

TEST(SqlTokenizer, PlainIdentifiersLeaveOutTheDialectsReservedWords) {
  // The reserved-word check upper-cases each character of the word and compares it with the
  // upper-case list, so "order" and "Group" count as reserved. The sizes are compared first so
  // std::equal never reads past the shorter string.
  const TReservedWordCheck dialect = [](std::string_view w) {
    for (const char *r : {"ORDER", "GROUP", "SELECT"})
      if (w.size() == std::string_view(r).size() && std::equal(w.begin(), w.end(), r, [](char a, char b) {
            // The cast to unsigned char keeps std::toupper defined for bytes above 127, such as
            // those in "größe".
            return std::toupper(static_cast<unsigned char>(a)) == b;
          }))
        return true;
    return false;
  };
  struct Case {
    const char *Name;
    // Plain is the result with no reserved-word check; PlainInDialect is the result under the
    // dialect above.
    bool Plain, PlainInDialect;
    const char *Quoted;  // in the dialect
  };
  // A leading digit, a blank, an embedded quote or a non-ASCII letter makes a name not plain in
  // either case. Reserved words are plain only without the dialect. An embedded quote is doubled
  // when quoted, and an empty name becomes two quotes. "größe" is a Word to the tokenizer but
  // still not a plain identifier.
  const Case cases[] = {
      {"ORDERS", true, true, "ORDERS"},      {"order", true, false, "\"order\""},
      {"Group", true, false, "\"Group\""}, {"_x1", true, true, "_x1"},
      {"1st", false, false, "\"1st\""},    {"first name", false, false, "\"first name\""},
      {"it\"s", false, false, "\"it\"\"s\""}, {"", false, false, "\"\""},
      {"größe", false, false, "\"größe\""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsPlainIdentifier(c.Name), c.Plain) << c.Name;
    EXPECT_EQ(IsPlainIdentifier(c.Name, dialect), c.PlainInDialect) << c.Name;
    // QuotedIfNeeded leaves a plain, unreserved name as it is and otherwise wraps it in double
    // quotes.
    EXPECT_EQ(QuotedIfNeeded(c.Name, dialect), c.Quoted) << c.Name;
  }
}

// The dialects differ only in what quotes a name and what starts a comment; each case lists the
// significant tokens of one text in the default, MySQL and Firebird dialects.
TEST(SqlTokenizer, DialectsDifferInQuotesAndComments) {
  struct Case {
    std::string Sql;
    std::vector<Expected> Default, MySql, Firebird;
  };
  const std::vector<Case> cases = {
      // "#" is a comment for MySQL only; elsewhere the quote after it opens a literal.
      {"a # it's\nb",
       {{K::Word, "a"}, {K::Symbol, "#"}, {K::Word, "it"}, {K::String, "s\nb"}},
       {{K::Word, "a"}, {K::Word, "b"}},
       {{K::Word, "a"}, {K::Symbol, "#"}, {K::Word, "it"}, {K::String, "s\nb"}}},
      // A "#" ends a MySQL word, and continues one elsewhere.
      {"TEMP#1", {{K::Word, "TEMP#1"}}, {{K::Word, "TEMP"}}, {{K::Word, "TEMP#1"}}},
      // MySQL reads "--" as a comment only before a blank: 1--1 is 1 - -1.
      {"1--1\nx",
       {{K::Number, "1"}, {K::Word, "x"}},
       {{K::Number, "1"}, {K::Symbol, "-"}, {K::Symbol, "-"}, {K::Number, "1"}, {K::Word, "x"}},
       {{K::Number, "1"}, {K::Word, "x"}}},
      {"1 -- c\nx", {{K::Number, "1"}, {K::Word, "x"}}, {{K::Number, "1"}, {K::Word, "x"}},
       {{K::Number, "1"}, {K::Word, "x"}}},
      {"1 --", {{K::Number, "1"}}, {{K::Number, "1"}}, {{K::Number, "1"}}},
      // Backquotes quote names for MySQL and SQLite, brackets for SQLite; Firebird has neither.
      {"`a;b`", {{K::QuotedIdentifier, "a;b"}}, {{K::QuotedIdentifier, "a;b"}},
       {{K::Symbol, "`"}, {K::Word, "a"}, {K::Symbol, ";"}, {K::Word, "b"}, {K::Symbol, "`"}}},
      {"[a;b]", {{K::QuotedIdentifier, "a;b"}},
       {{K::Symbol, "["}, {K::Word, "a"}, {K::Symbol, ";"}, {K::Word, "b"}, {K::Symbol, "]"}},
       {{K::Symbol, "["}, {K::Word, "a"}, {K::Symbol, ";"}, {K::Word, "b"}, {K::Symbol, "]"}}},
      // MySQL runs the inside of /*! ... */ and /*M! ... */ (after a version number) as code.
      {"V /*! where 1 = 0 */",
       {{K::Word, "V"}},
       {{K::Word, "V"}, {K::Word, "where"}, {K::Number, "1"}, {K::Symbol, "="}, {K::Number, "0"}},
       {{K::Word, "V"}}},
      {"/*!40101 SET @X = ';*/' */;/*M!100100 x */ /*+ hint */",
       {{K::String, " */;/*M!100100 x */ /*+ hint */"}},
       {{K::Word, "SET"}, {K::Symbol, "@"}, {K::Word, "X"}, {K::Symbol, "="}, {K::String, ";*/"}, {K::Symbol, ";"},
        {K::Word, "x"}},
       {{K::String, " */;/*M!100100 x */ /*+ hint */"}}},
      {"/*!50000 limit 0 /* a note */ */ 1 */",
       {{K::Symbol, "*"}, {K::Symbol, "/"}, {K::Number, "1"}, {K::Symbol, "*"}, {K::Symbol, "/"}},
       {{K::Word, "limit"}, {K::Number, "0"}, {K::Number, "1"}, {K::Symbol, "*"}, {K::Symbol, "/"}},
       {{K::Symbol, "*"}, {K::Symbol, "/"}, {K::Number, "1"}, {K::Symbol, "*"}, {K::Symbol, "/"}}},
      // Firebird reads q'{...}' as one literal.
      {"q'{a;b}'", {{K::Word, "q"}, {K::String, "{a;b}"}}, {{K::Word, "q"}, {K::String, "{a;b}"}},
       {{K::String, "a;b"}}},
      // What every dialect shares.
      {"'a;b' \"c;d\" /* e;f */", {{K::String, "a;b"}, {K::QuotedIdentifier, "c;d"}},
       {{K::String, "a;b"}, {K::QuotedIdentifier, "c;d"}}, {{K::String, "a;b"}, {K::QuotedIdentifier, "c;d"}}},
  };
  for (const Case &c : cases) {
    // Each entry pairs a dialect with a pointer to the expected list inside c, so one loop checks
    // all three against the same text.
    const std::pair<const char *, std::pair<TSqlDialect, const std::vector<Expected> *>> dialects[] = {
        {"default", {TSqlDialect{}, &c.Default}},
        {"MySQL", {TSqlDialect::MySql(), &c.MySql}},
        {"Firebird", {TSqlDialect::Firebird(), &c.Firebird}},
    };
    for (const auto &[name, d] : dialects) {
      // false keeps only significant tokens, like the expected lists.
      const auto tokens = TokenizeSql(c.Sql, false, d.first);
      const std::vector<Expected> &want = *d.second;
      ASSERT_EQ(tokens.size(), want.size()) << name << ": " << c.Sql << " -> " << Describe(tokens);
      for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].Kind, want[i].Kind) << name << ": " << c.Sql << " token " << i;
        EXPECT_EQ(tokens[i].Value, want[i].Value) << name << ": " << c.Sql << " token " << i;
      }
    }
    // SQLite is checked only by count against the default. Here it quotes with both backquotes and
    // brackets and reads "#" and "--" the default way.
    EXPECT_EQ(TokenizeSql(c.Sql, false, TSqlDialect::Sqlite()).size(), c.Default.size()) << c.Sql;
  }
}

// Firebird's q'...' literals: a bracket closes with its partner, any other character with
// itself; nothing inside is escaped, and a q within a word or before a blank opens nothing.
TEST(SqlTokenizer, FirebirdQuoteLiterals) {
  // Cases to note: "q'[]'']'" is an empty q-literal followed by an ordinary literal "]"; "q'xax'"
  // closes on the same x. "xq'a'" opens nothing because the q is inside a word, and "q' c'" opens
  // nothing because a blank follows the quote, so only an ordinary string remains.
  const std::vector<TokenCase> cases = {
      {"q'{it's;x}'", {{K::String, "it's;x"}}},
      {"Q'(a)b)'", {{K::String, "a)b"}}},
      {"q'[a'b]'", {{K::String, "a'b"}}},
      {"q'[]'']'", {{K::String, ""}, {K::String, "]"}}},
      {"q'<<>>'", {{K::String, "<>"}}},
      {"q'!a'b!' q'xax'", {{K::String, "a'b"}, {K::String, "a"}}},
      {"q'{}'", {{K::String, ""}}},
      {"xq'a' q 'b'", {{K::Word, "xq"}, {K::String, "a"}, {K::Word, "q"}, {K::String, "b"}}},
      {"q' c'", {{K::Word, "q"}, {K::String, " c"}}},
  };
  for (const auto &c : cases) {
    const auto tokens = TokenizeSql(c.Sql, false, TSqlDialect::Firebird());
    ASSERT_EQ(tokens.size(), c.Tokens.size()) << c.Sql << " -> " << Describe(tokens);
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].Kind, c.Tokens[i].Kind) << c.Sql << " token " << i;
      EXPECT_EQ(tokens[i].Value, c.Tokens[i].Value) << c.Sql << " token " << i;
      EXPECT_FALSE(tokens[i].Unterminated) << c.Sql << " token " << i;
    }
  }
}

TEST(SqlTokenizer, UnterminatedDialectLiteralsRunToTheEnd) {
  // Each text ends inside a q-literal or right after its opening quote.
  for (const std::string sql : {"select q'{it's}", "select q'(", "select Q'"}) {
    const auto tokens = TokenizeSql(sql, true, TSqlDialect::Firebird());
    ASSERT_FALSE(tokens.empty());
    // Whatever the tokens are, the spans must reach the end of the text.
    EXPECT_EQ(tokens.back().Offset + tokens.back().Length, sql.size()) << sql;
    // "select Q'" ends before any delimiter, so only its span is checked, not its kind or flag.
    if (sql != "select Q'") {
      EXPECT_EQ(tokens.back().Kind, K::String) << sql;
      EXPECT_TRUE(tokens.back().Unterminated) << sql;
    }
  }
}

// Where the server reads a bare name in upper case, a name with a lower-case letter keeps its
// spelling only in quotes; a word taken from a statement stands for what the server read.
TEST(SqlTokenizer, NamesAreQuotedWhereTheirBareSpellingReadsOtherwise) {
  // Only the exact spellings "ORDER" and "order" count as reserved.
  const TReservedWordCheck reserved = [](std::string_view w) { return w == "ORDER" || w == "order"; };
  // The second member selects the rule: true reads bare names in upper case, false reads them as
  // written.
  const TIdentifierRules upper{reserved, true}, asWritten{reserved, false};
  struct Case {
    const char *Name;
    const char *Upper, *AsWritten;  // QuotedIfNeeded under each rule
  };
  // Under the upper-case rule any lower-case letter forces quotes ("AlbumId" becomes
  // "\"AlbumId\""). Under the as-written rule only blanks or a reserved word do. "ORDER" is quoted
  // under both.
  const Case cases[] = {
      {"ALBUMID", "ALBUMID", "ALBUMID"},       {"AlbumId", "\"AlbumId\"", "AlbumId"},
      {"name", "\"name\"", "name"},           {"Line Items", "\"Line Items\"", "\"Line Items\""},
      {"ORDER", "\"ORDER\"", "\"ORDER\""},     {"A_1", "A_1", "A_1"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(QuotedIfNeeded(c.Name, upper), c.Upper) << c.Name;
    EXPECT_EQ(QuotedIfNeeded(c.Name, asWritten), c.AsWritten) << c.Name;
  }
  struct WordCase {
    const char *Sql;
    const char *Upper, *AsWritten;  // NameSQL of its one token under each rule
  };
  // NameSQL gives the spelling a name needs in SQL under each rule. A quoted "MEDIATYPE" loses its
  // quotes under both rules because its bare spelling reads the same. A quoted "MediaType" keeps
  // them only under the upper-case rule. A quoted reserved word always keeps them.
  const WordCase words[] = {
      {"MediaType", "MediaType", "MediaType"},  {"\"MediaType\"", "\"MediaType\"", "MediaType"},
      {"\"MEDIATYPE\"", "MEDIATYPE", "MEDIATYPE"}, {"\"Line Items\"", "\"Line Items\"", "\"Line Items\""},
      {"\"order\"", "\"order\"", "\"order\""},   {"\"ORDER\"", "\"ORDER\"", "\"ORDER\""},
  };
  for (const WordCase &w : words) {
    const auto tokens = TokenizeSql(w.Sql);
    ASSERT_EQ(tokens.size(), 1u) << w.Sql;
    EXPECT_EQ(NameSQL(tokens[0], upper), w.Upper) << w.Sql;
    EXPECT_EQ(NameSQL(tokens[0], asWritten), w.AsWritten) << w.Sql;
  }
  // NameOfWord gives the name a bare word stands for: upper-cased under the upper-case rule,
  // unchanged otherwise.
  EXPECT_EQ(NameOfWord("MediaType", upper), "MEDIATYPE");
  EXPECT_EQ(NameOfWord("MediaType", asWritten), "MediaType");
  // Of the three dialects, only Firebird reads bare names in upper case.
  EXPECT_TRUE(TSqlDialect::Firebird().UpperCaseNames);
  EXPECT_FALSE(TSqlDialect::MySql().UpperCaseNames);
  EXPECT_FALSE(TSqlDialect::Sqlite().UpperCaseNames);
}

TEST(SqlTokenizer, ReadQuotedUndoesDoubledQuotes) {
  std::string value;
  // ReadQuoted starts at the index of the opening quote and returns the index just past the
  // closing one. Here the quote at 1 closes at 6, so it returns 7, and the doubled quote inside
  // becomes a single one.
  EXPECT_EQ(ReadQuoted("x\"a\"\"b\".c", 1, value), 7u);
  EXPECT_EQ(value, "a\"b");
  // Cleared so each check sees only the value of the next call.
  value.clear();
  // A bracket closes with "]", and "]]" stands for one "]"; the close is at index 5, so the result
  // is 6.
  EXPECT_EQ(ReadQuoted("[a]]b]", 0, value), 6u);
  EXPECT_EQ(value, "a]b");
  value.clear();
  // A trailing doubled quote is an escape, not a close, so the literal never ends and the result
  // is npos.
  EXPECT_EQ(ReadQuoted("'open''", 0, value), std::string_view::npos);
}

// The qualified-name reader: parts as written (quoted ones without quotes, dots inside quotes
// kept), nothing else allowed, and the quotes and comments of the dialect it is given.
TEST(SqlTokenizer, QualifiedNamesAreReadPartByPart) {
  using Names = std::vector<std::string>;
  // Parts lists the names expected, and an empty list means the text must be refused. Unterminated
  // is expected only where a quote is left open. PlainOnly refuses bare words that are not plain
  // identifiers (a$b, a non-ASCII letter) but accepts any quoted part. AnyText splits only at dots
  // outside quotes and joins the unquoted runs, so "a\"b.\"c.d" gives "ab.c" and "d".
  const struct Case {
    const char *Dialect;
    TSqlDialect Rules;
    std::string Text;
    TNameWords Words;
    Names Parts;  // empty: no qualified name
    bool Unterminated;
  } cases[] = {
      {"default", {}, "T", TNameWords::AnyWord, {"T"}, false},
      {"default", {}, "Sales.Orders", TNameWords::AnyWord, {"Sales", "Orders"}, false},
      {"default", {}, "cat.sch.T", TNameWords::AnyWord, {"cat", "sch", "T"}, false},
      {"default", {}, "\"Sales\".\"My Table\"", TNameWords::PlainOnly, {"Sales", "My Table"}, false},
      {"default", {}, "\"My.Schema\".\"a\"\"b\"", TNameWords::AnyWord, {"My.Schema", "a\"b"}, false},
      {"default", {}, "mixedCase.\"MixedCase\"", TNameWords::PlainOnly, {"mixedCase", "MixedCase"}, false},
      {"default", {}, "\"\"", TNameWords::AnyWord, {""}, false},
      {"default", {}, "[Order Details].x", TNameWords::AnyWord, {"Order Details", "x"}, false},
      {"default", {}, "`a`.b", TNameWords::AnyWord, {"a", "b"}, false},
      // Words that are no plain identifiers: either rule.
      {"default", {}, "a$b.c#d", TNameWords::AnyWord, {"a$b", "c#d"}, false},
      {"default", {}, "a$b.c#d", TNameWords::PlainOnly, {}, false},
      {"default", {}, "Kunde\xC3\x9C", TNameWords::AnyWord, {"Kunde\xC3\x9C"}, false},
      {"default", {}, "Kunde\xC3\x9C", TNameWords::PlainOnly, {}, false},
      // Anything but names and dots.
      {"default", {}, "", TNameWords::AnyWord, {}, false},
      {"default", {}, "a b", TNameWords::AnyWord, {}, false},
      {"default", {}, "a .b", TNameWords::AnyWord, {}, false},
      {"default", {}, " a", TNameWords::AnyWord, {}, false},
      {"default", {}, "a.", TNameWords::AnyWord, {}, false},
      {"default", {}, ".a", TNameWords::AnyWord, {}, false},
      {"default", {}, "a..b", TNameWords::AnyWord, {}, false},
      {"default", {}, "a/*c*/.b", TNameWords::AnyWord, {}, false},
      {"default", {}, "1abc", TNameWords::AnyWord, {}, false},
      {"default", {}, "'a'.b", TNameWords::AnyWord, {}, false},
      {"default", {}, "t; drop table x", TNameWords::AnyWord, {}, false},
      {"default", {}, "\"open", TNameWords::AnyWord, {}, true},
      {"default", {}, "a.\"b", TNameWords::AnyWord, {}, true},
      // The dialect says which quotes name and what starts a comment.
      {"MySQL", TSqlDialect::MySql(), "`My Db`.`T`", TNameWords::AnyWord, {"My Db", "T"}, false},
      {"MySQL", TSqlDialect::MySql(), "\"x\".y", TNameWords::AnyWord, {"x", "y"}, false},
      {"MySQL", TSqlDialect::MySql(), "[a]", TNameWords::AnyWord, {}, false},
      {"MySQL", TSqlDialect::MySql(), "a#b", TNameWords::AnyWord, {}, false},
      {"Firebird", TSqlDialect::Firebird(), "`a`", TNameWords::AnyWord, {}, false},
      {"Firebird", TSqlDialect::Firebird(), "\"Mixed\".lower", TNameWords::AnyWord, {"Mixed", "lower"}, false},
      {"backquotes", TSqlDialect::NamesQuotedBy('`'), "`a`.\"b\"", TNameWords::AnyWord, {"a", "b"}, false},
      {"backquotes", TSqlDialect::NamesQuotedBy('`'), "[a]", TNameWords::AnyWord, {}, false},
      {"double quotes", TSqlDialect::NamesQuotedBy('"'), "`a`", TNameWords::AnyWord, {}, false},
      {"brackets", TSqlDialect::NamesQuotedBy('['), "[a]].b].c", TNameWords::AnyWord, {"a].b", "c"}, false},
      // Any text between the dots: patterns, blanks and empty parts, quoted runs undone.
      {"default", {}, "S1.Ord%", TNameWords::AnyText, {"S1", "Ord%"}, false},
      {"default", {}, "My Table.x y", TNameWords::AnyText, {"My Table", "x y"}, false},
      {"default", {}, "a..b", TNameWords::AnyText, {"a", "", "b"}, false},
      {"default", {}, "", TNameWords::AnyText, {""}, false},
      {"default", {}, "a\"b.\"c.d", TNameWords::AnyText, {"ab.c", "d"}, false},
      {"default", {}, "\"x.y\".\"Z\"\"z\"", TNameWords::AnyText, {"x.y", "Z\"z"}, false},
      {"default", {}, "S1.\"open", TNameWords::AnyText, {}, true},
      {"MySQL", TSqlDialect::MySql(), "`a b`.c", TNameWords::AnyText, {"a b", "c"}, false},
      {"Firebird", TSqlDialect::Firebird(), "`a`.b", TNameWords::AnyText, {"`a`", "b"}, false},
  };
  for (const Case &c : cases) {
    // The trace names the dialect and text in any failure below.
    SCOPED_TRACE(std::string(c.Dialect) + ": " + c.Text);
    const TQualifiedName name = ReadQualifiedName(c.Text, c.Rules, c.Words);
    // A text is well formed exactly when the case lists parts for it.
    EXPECT_EQ(name.WellFormed(), !c.Parts.empty());
    EXPECT_EQ(name.Unterminated, c.Unterminated);
    // A text that is no qualified name stands for one name, spelled as given.
    EXPECT_EQ(name.Names(), c.Parts.empty() ? Names{c.Text} : c.Parts);
    // PartsOrWhole falls back to a single QuotedIdentifier token holding the whole text, so a
    // caller can treat a refused text as one name.
    const std::vector<TSqlToken> parts = name.PartsOrWhole();
    // Asserted so parts[0] below is in range.
    ASSERT_EQ(parts.size(), c.Parts.empty() ? 1u : c.Parts.size());
    if (c.Parts.empty()) {
      EXPECT_EQ(parts[0].Kind, K::QuotedIdentifier);
      EXPECT_EQ(parts[0].Value, c.Text);
    }
  }
  // A part keeps how it was written: a quoted part is told from a word.
  const TQualifiedName mixed = ReadQualifiedName("\"Sch\".t");
  // Asserted so the two Parts indexes below stay in range.
  ASSERT_EQ(mixed.Parts.size(), 2u);
  EXPECT_EQ(mixed.Parts[0].Kind, K::QuotedIdentifier);
  EXPECT_EQ(mixed.Parts[1].Kind, K::Word);
  // Under AnyText a part is still kept as a quoted name or a word; "t%" counts as a Word.
  const TQualifiedName text = ReadQualifiedName("\"Sch\".t%", {}, TNameWords::AnyText);
  ASSERT_EQ(text.Parts.size(), 2u);
  EXPECT_EQ(text.Parts[0].Kind, K::QuotedIdentifier);
  EXPECT_EQ(text.Parts[1].Kind, K::Word);
}
