// The SQL tokenizer: token kinds and decoded values, and spans that cover the text exactly.
#include "platform/db/SqlTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plexaro;
using K = TSqlTokenKind;

namespace {

struct Expected {
  K Kind;
  std::string Value;
};

struct TokenCase {
  std::string Sql;
  std::vector<Expected> Tokens;  // significant tokens only
};

std::string Describe(const std::vector<TSqlToken> &tokens) {
  std::string s;
  for (const auto &t : tokens) s += std::to_string(static_cast<int>(t.Kind)) + "<" + t.Value + "> ";
  return s;
}

}  // namespace

TEST(SqlTokenizer, KindsAndValues) {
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
  };
  for (const auto &c : cases) {
    const auto tokens = TokenizeSql(c.Sql);
    ASSERT_EQ(tokens.size(), c.Tokens.size()) << c.Sql << " -> " << Describe(tokens);
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].Kind, c.Tokens[i].Kind) << c.Sql << " token " << i;
      EXPECT_EQ(tokens[i].Value, c.Tokens[i].Value) << c.Sql << " token " << i;
      EXPECT_FALSE(tokens[i].Unterminated) << c.Sql << " token " << i;
    }
  }
}

TEST(SqlTokenizer, SpansCoverTheTextExactly) {
  const std::vector<std::string> statements = {
      "select * from \"A\"\"B\" where x = 'y''z' -- c\r\n and y = :p /* q */;",
      "update `t` set [c]]d] = :\"n m\"::text, e = 1.5e+3",
      "'open", "/* open", "\"open", ":\"open", "--", "a\tb\n",
  };
  for (const auto &sql : statements) {
    size_t pos = 0;
    std::string rebuilt;
    for (const auto &t : TokenizeSql(sql, true)) {
      EXPECT_EQ(t.Offset, pos) << sql;
      EXPECT_GT(t.Length, 0u) << sql;
      rebuilt += TokenText(sql, t);
      pos = t.Offset + t.Length;
    }
    EXPECT_EQ(rebuilt, sql);
  }
}

TEST(SqlTokenizer, UnterminatedLiteralsRunToTheEnd) {
  const std::vector<std::pair<std::string, K>> cases = {
      {"x = 'abc :p", K::String},
      {"x = \"abc :p", K::QuotedIdentifier},
      {"x = [abc :p", K::QuotedIdentifier},
      {"x /* abc :p", K::BlockComment},
      {"x = 'ends with quote''", K::String},
  };
  for (const auto &[sql, kind] : cases) {
    const auto tokens = TokenizeSql(sql, true);
    ASSERT_FALSE(tokens.empty());
    const TSqlToken &last = tokens.back();
    EXPECT_EQ(last.Kind, kind) << sql;
    EXPECT_TRUE(last.Unterminated) << sql;
    EXPECT_EQ(last.Offset + last.Length, sql.size()) << sql;
  }
}

TEST(SqlTokenizer, WordAndIdentifierHelpers) {
  const auto tokens = TokenizeSql("From \"From\" 'From'");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_TRUE(tokens[0].IsWord("FROM"));
  EXPECT_FALSE(tokens[1].IsWord("FROM"));  // a quoted name is never a keyword
  EXPECT_EQ(tokens[1].Identifier(), "From");
  EXPECT_EQ(tokens[2].Identifier(), "");   // a literal names nothing
}
