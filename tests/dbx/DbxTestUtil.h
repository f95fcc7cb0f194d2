// Helpers shared by the driver tests: running statements in one line and printing values.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dbx/DriverApi.h"
#include "platform/dbx/RowSet.h"
#include "tests/support/TestSupport.h"

namespace Plexaro {

// Lets gtest print a Variant in failure messages. Unassigned and null get their own words, and
// bytes print as decimal numbers, each followed by a comma, so bytes 1 and 2 print as
// "bytes{1,2,}". A time stamp goes through SQLTimeStampToStr, and any other type prints as its
// type name with its string value.
inline void PrintTo(const Variant &v, std::ostream *os) {
  switch (v.VarType()) {
    case varEmpty: *os << "Unassigned"; break;
    case varNull: *os << "Null"; break;
    case varBytes: {
      *os << "bytes{";
      for (uint8_t b : v.AsBytes()) *os << int(b) << ",";
      *os << "}";
      break;
    }
    case varSQLTimeStamp: *os << "ts(" << SQLTimeStampToStr(v.AsSQLTimeStamp()) << ")"; break;
    default: *os << VarTypeName(v.VarType()) << "(" << v.AsString() << ")"; break;
  }
}

}  // namespace Plexaro

namespace Plexaro::Testing {

// A value together with the field type it is bound as; ExecSql binds each one in vector order.
struct Bound {
  Variant Value;
  TFieldType Type;
};

// Prepares, binds in order, executes; returns the statement for reading.
inline std::unique_ptr<Dbx::Statement> ExecSql(Dbx::Connection &c, const std::string &sql,
                                           const std::vector<Bound> &params = {}) {
  auto st = c.Prepare(sql);
  // Positions are zero-based: params[0] binds at index 0, params[1] at index 1.
  for (size_t i = 0; i < params.size(); ++i) st->Bind(static_cast<int>(i), params[i].Value, params[i].Type);
  st->Execute();
  return st;
}

// All rows of an executed statement.
inline std::vector<Dbx::Row> AllRows(Dbx::Statement &st) {
  std::vector<Dbx::Row> rows;
  while (st.Next()) {
    Dbx::Row row;
    // Each row gets one value per described column, in column order, read while the cursor stands
    // on that row.
    for (int i = 0; i < static_cast<int>(st.Columns().size()); ++i) row.push_back(st.Value(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Prepares, executes and reads every row in one call. The statement goes out of scope on return,
// after all rows are read.
inline std::vector<Dbx::Row> Query(Dbx::Connection &c, const std::string &sql, const std::vector<Bound> &params = {}) {
  auto st = ExecSql(c, sql, params);
  return AllRows(*st);
}

inline std::vector<std::string> ColumnNames(const Dbx::Statement &st) {
  std::vector<std::string> names;
  for (const Dbx::ColumnDesc &c : st.Columns()) names.push_back(c.Name);
  return names;
}

// Returns the position of the first column whose name matches exactly. When none matches, it
// records a non-fatal failure and returns -1, which callers must not use as an index.
inline int ColumnIndex(const Dbx::Statement &st, const std::string &name) {
  for (size_t i = 0; i < st.Columns().size(); ++i)
    if (st.Columns()[i].Name == name) return static_cast<int>(i);
  ADD_FAILURE() << "no column " << name;
  return -1;
}

}  // namespace Plexaro::Testing
