// A framework connection over a SQLite file, and statements run on it, for the tests that set
// up and read back their own tables.
#pragma once

#include <string>

#include "platform/dbx/SqlDataSet.h"

namespace Plexaro::Testing {

// Points db at the SQLite file path, made on first connect, without a login prompt.
inline void UseSqliteFile(TSQLConnection &db, const std::string &path) {
  db.SetDriverName("Sqlite");
  db.SetLoginPrompt(false);
  db.Params()->SetValues("Database", path);
  db.Params()->SetValues("FailIfMissing", "False");
}

// Runs sql on db; the rows it changed.
inline int ExecOn(TSQLConnection &db, const std::string &sql) {
  auto q = Make<TSQLQuery>();
  q->SetSQLConnection(&db);
  q->SQL()->SetText(sql);
  return q->ExecSQL();
}

// The query sql on db, open.
inline TComponentPtr<TSQLQuery> OpenOn(TSQLConnection &db, const std::string &sql) {
  auto q = Make<TSQLQuery>();
  q->SetSQLConnection(&db);
  q->SQL()->SetText(sql);
  q->Open();
  return q;
}

}  // namespace Plexaro::Testing
