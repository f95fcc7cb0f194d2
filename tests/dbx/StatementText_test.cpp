// The text a driver hands to its server: the first statement as it was written, comments kept,
// up to the semicolon that ends it, read in the server's dialect.
#include <gtest/gtest.h>

#include "platform/dbx/StatementText.h"
#include "tests/dbx/DbxTestUtil.h"

namespace Plexaro::Testing {
namespace {

// Leading blanks and semicolons and the ending semicolon are cut off, and comments are kept. A
// statement that ends in a line comment gets a newline after it, so the comment ends inside the
// sent text.
TEST(StatementText, AStatementIsSentAsItWasWritten) {
  struct Case {
    const char *Name;
    TSqlDialect Dialect;
    const char *Sql;
    const char *Sent;
  };
  const Case cases[] = {
      {"default", {}, "  -- c\n select 1 ; -- d", "-- c\n select 1"},
      {"default", {}, "; /* a */ select 'x;' /* b */;;", "/* a */ select 'x;' /* b */"},
      {"default", {}, "select 1 -- it's", "select 1 -- it's\n"},
      {"default", {}, "select 1 /*+ hint */ from T\n\t", "select 1 /*+ hint */ from T"},
      {"MySQL", TSqlDialect::MySql(), "select 1 as A from V /*! where 1 = 0 */", "select 1 as A from V /*! where 1 = 0 */"},
      {"MySQL", TSqlDialect::MySql(), "/*!40101 SET @X = 7 */;", "/*!40101 SET @X = 7 */"},
      {"MySQL", TSqlDialect::MySql(), "select 1 from V /*!50000 limit 0 */ # note", "select 1 from V /*!50000 limit 0 */ # note\n"},
      {"MySQL", TSqlDialect::MySql(), "select '*/;' /*M!100100 , ';' */", "select '*/;' /*M!100100 , ';' */"},
      {"Firebird", TSqlDialect::Firebird(), "select q'{it's;x}' as A from V;", "select q'{it's;x}' as A from V"},
      {"Firebird", TSqlDialect::Firebird(), "select q'(;)' from V -- q'(", "select q'(;)' from V -- q'(\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Sql);
    // "D" is the driver name that starts every error message, as in the expected text below.
    EXPECT_EQ(Dbx::SingleStatement(c.Sql, "D", c.Dialect), c.Sent);
  }
  const std::string second = "D: the command text holds more than one statement; one execute runs exactly one statement";
  // A semicolon inside a MySQL executable comment, or after a Firebird q'{…}' literal, separates
  // statements, so each of these texts holds two.
  for (const Case &c : {Case{"MySQL", TSqlDialect::MySql(), "select 1 /*! ; select 2 */", ""},
                        Case{"MySQL", TSqlDialect::MySql(), "select 1 /*! */; select 2", ""},
                        Case{"Firebird", TSqlDialect::Firebird(), "select q'{a}'; select 2", ""},
                        Case{"Firebird", TSqlDialect::Firebird(), "select q'{a}' from V; q'{b}'", ""}}) {
    SCOPED_TRACE(std::string(c.Name) + ": " + c.Sql);
    EXPECT_EQ(MessageOf([&] { Dbx::SingleStatement(c.Sql, "D", c.Dialect); }), second);
  }
  // An executable comment is all the statement there is.
  EXPECT_EQ(Dbx::SingleStatement("/*!40101 SET @X = 7 */", "D", TSqlDialect::MySql()), "/*!40101 SET @X = 7 */");
  // An executable comment with nothing in it counts as no statement at all.
  EXPECT_EQ(MessageOf([&] { Dbx::SingleStatement("/*!40101 */ ;", "D", TSqlDialect::MySql()); }),
            "D: the command text holds no statement");
}

}  // namespace
}  // namespace Plexaro::Testing
