// Parameter parsing and GetTableNameFromSQL over tables of statements.
#include "platform/db/SqlParse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plexaro;

// ParseSQLParams lists parameter names in order of use, with repeats and case as written, and
// replaces each with "?". Single-quoted, double-quoted, backtick and bracketed text and both
// comment styles are copied unchanged.
TEST(SqlParse, ParameterNamesAndQuestionMarkText) {
  struct Case {
    std::string Sql;
    std::vector<std::string> Names;
    std::string Text;
  };
  // "::" collapses to one colon and is no parameter, nor are ":=" and a colon followed by a space.
  // A name may be double-quoted, with the quotes dropped, or start with "@". An unterminated
  // literal runs to the end and hides what follows it.
  const std::vector<Case> cases = {
      {"select * from T where A = :A and B = :b2", {"A", "b2"}, "select * from T where A = ? and B = ?"},
      {"select ':x', \"col:y\" from T where z = :z", {"z"}, "select ':x', \"col:y\" from T where z = ?"},
      {"select 'it''s :x' from T -- :c\nwhere q = :q", {"q"}, "select 'it''s :x' from T -- :c\nwhere q = ?"},
      {"select /* :c1 */ a from `t:x` where [b:c] = :\"my param\"", {"my param"},
       "select /* :c1 */ a from `t:x` where [b:c] = ?"},
      {"select a::int, '::' from T where t = '10:30' and u = :u", {"u"},
       "select a:int, '::' from T where t = '10:30' and u = ?"},
      {"update T set A = :A where A = :OLD_A or A = :a", {"A", "OLD_A", "a"},
       "update T set A = ? where A = ? or A = ?"},
      {"insert into T values (:p1,:p2)", {"p1", "p2"}, "insert into T values (?,?)"},
      {"update T set N = :N where ADMIN = :@ADMIN", {"N", "@ADMIN"}, "update T set N = ? where ADMIN = ?"},
      {"select x := 1, y from T where z = : z", {}, "select x := 1, y from T where z = : z"},
      {"select * from T where a = 'open :x", {}, "select * from T where a = 'open :x"},
      {"", {}, ""},
  };
  for (const auto &c : cases) {
    TParsedSQL parsed = ParseSQLParams(c.Sql);
    EXPECT_EQ(parsed.ParamNames, c.Names) << c.Sql;
    EXPECT_EQ(parsed.Text, c.Text) << c.Sql;
  }
}

// The table of a lone SELECT is returned, and "" for anything else. That covers comma lists, every
// join form, subqueries in FROM, unions, a second statement, function calls, non-SELECT
// statements, WITH and unbalanced parentheses. Trailing semicolons and an alias are allowed.
TEST(SqlParse, TableNameFromSelect) {
  struct Case {
    std::string Sql;
    std::string Table;
  };
  // "from" inside literals, comments, function arguments such as extract, or nested selects is
  // skipped. Quoted parts come back unquoted, a doubled backtick becomes one, and the parts are
  // joined by ".".
  const std::vector<Case> cases = {
      // Plain SELECTs and what may follow the table.
      {"select * from CUSTOMER", "CUSTOMER"},
      {"SELECT a, b FROM orders WHERE a = 1 ORDER BY b", "orders"},
      {"select * from T;", "T"},
      {"select * from T ; ;", "T"},
      {"  \n select * from T group by a having count(*) > 1", "T"},
      {"select * from T as x where x.a = :a", "T"},
      {"select * from T x order by 1", "T"},
      {"select * from CUSTOMER.DBF", "CUSTOMER.DBF"},
      // Literals, comments and functions that hold "from".
      {"select 'from X' as s, \"from\" from T", "T"},
      {"select a /* from X */ from -- from Y\n T", "T"},
      {"select extract(year from d), (select max(a) from U) from T", "T"},
      {"select * from T where a in (select a from U)", "T"},
      {"select * from T where s = 'x from y, z join w'", "T"},
      // Qualified and quoted names come back unquoted, parts joined by ".".
      {"select * from HR.EMP", "HR.EMP"},
      {"select * from \"HR\".\"EMP\" e", "HR.EMP"},
      {"select * from cat.sch.tab", "cat.sch.tab"},
      {"select * from \"My Table\"", "My Table"},
      {"select * from `odd``name`", "odd`name"},
      {"select * from [Order Details] where x = 1", "Order Details"},
      {"select * from \"From\"", "From"},
      // Joins, subqueries and anything else that is not one table.
      {"select * from A, B", ""},
      {"select * from A a, B b where a.id = b.id", ""},
      {"select * from A join B on A.id = B.id", ""},
      {"select * from A inner join B on A.id = B.id", ""},
      {"select * from A a left outer join B b on a.id = b.id", ""},
      {"select * from A natural join B", ""},
      {"select * from A cross join B", ""},
      {"select * from (select * from T) x", ""},
      {"select * from A union select * from B", ""},
      {"select * from A where x in (1, 2) union all select * from B", ""},
      {"select * from T; delete from U", ""},
      {"select * from func(1)", ""},
      {"select * from HR.", ""},
      {"select * from where", ""},
      {"select 1", ""},
      {"select * from", ""},
      {"select * from 'file.dbf'", ""},
      {"select * from :tab", ""},
      {"update T set a = 1", ""},
      {"delete from T", ""},
      {"insert into T select * from U", ""},
      {"with c as (select * from T) select * from c", ""},
      {"select * from T where (a = 1", ""},
      {"select * from T where a = 1)", ""},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(GetTableNameFromSQL(c.Sql), c.Table) << c.Sql;
}

// Each dotted part comes back as a token with its kind. A quoted part holding a dot stays one
// part, and a quoted reserved word such as ORDER is marked QuotedIdentifier. The result is empty
// wherever GetTableNameFromSQL gives "".
TEST(SqlParse, TableNamePartsKeepHowEachPartWasWritten) {
  struct Case {
    std::string Sql;
    std::vector<std::pair<TSqlTokenKind, std::string>> Parts;
  };
  const std::vector<Case> cases = {
      {"select * from CUSTOMER", {{TSqlTokenKind::Word, "CUSTOMER"}}},
      {"select * from \"Order Lines\" o", {{TSqlTokenKind::QuotedIdentifier, "Order Lines"}}},
      {"select * from \"a.b\".t", {{TSqlTokenKind::QuotedIdentifier, "a.b"}, {TSqlTokenKind::Word, "t"}}},
      {"select * from \"ORDER\" where x = 1", {{TSqlTokenKind::QuotedIdentifier, "ORDER"}}},
      {"select * from A join B on A.id = B.id", {}},
  };
  for (const Case &c : cases) {
    const std::vector<TSqlToken> parts = GetTableNamePartsFromSQL(c.Sql);
    // ASSERT stops this case on a size mismatch before the loop indexes past either vector.
    ASSERT_EQ(parts.size(), c.Parts.size()) << c.Sql;
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].Kind, c.Parts[i].first) << c.Sql;
      EXPECT_EQ(parts[i].Value, c.Parts[i].second) << c.Sql;
    }
  }
}
