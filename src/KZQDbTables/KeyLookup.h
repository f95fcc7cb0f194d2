// TKZQKeyLookup, the ready OnFindKey of a batch mover whose destination table has a primary
// key: one prepared keyed existence check per source record, and a live query on the target
// rows of a block of source keys as the destination the mover edits or deletes in.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/rtl/Classes.h"

namespace Plexaro {

namespace Dbx {
class Statement;
}
class TDataSet;
class TField;
class TKZQBatchMove;
class TKZQDatabase;
class TKZQDBDataSet;
class TKZQKeyedQuery;

// The lookup matches a source record with the destination row of the same primary key, as the
// destination's server compares keys (so rows written earlier in the same batch are found too).
// The check runs on the destination database's own connection; only when it finds a row is
// the keyed destination put on it: on its row in the block of target rows the destination
// holds, and when the block has none, on a block read afresh from this source record on (the
// source comes back to the record). The destination is reopened only when a row exists, so a
// copy stays linear in the rows and never holds the target table in memory. A record whose key
// has a Null finds nothing.
class TKZQKeyLookup {
 public:
  // Target rows the keyed destination reads at once.
  static constexpr int BlockRows = 64;
  // Rows appended through the keyed destination that it keeps before it is started afresh.
  static constexpr int RowsKept = 4096;

  // The table's primary key columns in key order, as the database's connection lists them for
  // the table in its own database or schema; empty when the table has none.
  static std::vector<std::string> PrimaryKeyOf(TKZQDatabase *database, const std::string &tableName);
  // The table's name as the database's catalog spells it: the name itself, else the one table
  // that differs from it only in letter case; the name as given when the catalog has neither.
  // Several tables that differ from it only in letter case raise: no one of them is meant.
  static std::string CatalogName(TKZQDatabase *database, const std::string &name);

  // For tableName (as the catalog spells it) of database, matched on keyFields (not empty).
  TKZQKeyLookup(TKZQDatabase *database, std::string tableName, std::vector<std::string> keyFields);
  ~TKZQKeyLookup();
  TKZQKeyLookup(const TKZQKeyLookup &) = delete;
  TKZQKeyLookup &operator=(const TKZQKeyLookup &) = delete;

  // Prepares the existence check and the keyed destination and makes them the mover's: its
  // Destination, OnFindKey and UniqueKeyFind (the primary key finds one row at most, so a batch
  // is one transaction, as an append's). Opens the database when it is closed.
  void Install(TKZQBatchMove *mover);
  // Takes the handler off the mover again and drops the prepared check.
  void Remove(TKZQBatchMove *mover);
  // The OnFindKey handler. The source fields of the key are the mover's mappings of the key
  // columns.
  void FindKey(TKZQBatchMove *mover, bool &found);

  TKZQDBDataSet *Destination() const;
  const std::vector<std::string> &KeyFields() const { return FKeyFields; }
  // Called, in Only Update and Delete, for a record whose key has no row in the table, with the
  // record's key lines ("name: value\r\n" each, by the destination's names).
  std::function<void(const std::string &keyLines)> OnNotFound;
  // The records passed to OnNotFound since Install.
  int NotFoundCount() const { return FNotFound; }

 private:
  const std::vector<TField *> &SourceKeys(TKZQBatchMove *mover);
  bool Exists(const std::vector<TField *> &keys);
  void RestartIfFull();
  bool Position(const std::vector<TField *> &keys);
  void LoadBlock(TKZQBatchMove *mover);
  void OpenOnKey(const std::vector<TField *> &keys);
  std::string KeyLines(TKZQBatchMove *mover) const;

  TKZQDatabase *FDatabase;  // not owned
  std::string FTableName;
  std::vector<std::string> FKeyFields;
  TComponentPtr<TKZQKeyedQuery> FKeyed;     // the mover's destination
  std::unique_ptr<Dbx::Statement> FExists;  // "select 1 from T where K1 = ? and ..."
  std::vector<TField *> FSourceKeys;        // the source fields of FKeyFields
  std::vector<int> FSourceKeyIndexes;       // their places among the source's fields
  std::map<std::string, TBookmark> FBlock;  // the keyed destination's rows by their key values
  int FNotFound = 0;
};

}  // namespace Plexaro
