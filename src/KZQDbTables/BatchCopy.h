// The state of a batch move and the plan of its copy path, shared by BatchMove.cpp and
// BatchCopy.cpp only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbx/DriverApi.h"
#include "src/KZQDbTables/BatchMove.h"

namespace Plexaro {

class TField;
class TKZQDatabase;
class TKZQDBDataSet;
class TKZQUpdateSQL;

// The state of one Execute.
struct TKZQBatchMove::TBatchRun {
  TDataSet *Source = nullptr;
  TKZQDBDataSet *Destination = nullptr;
  TKZQUpdateSQL *UpdateObject = nullptr;  // set: the update-object way
  TKZQDatabase *Database = nullptr;       // the destination's
  TKZQBatchMode Mode = batAppend;
  bool BatchTransactions = false;  // each batch is held in one transaction
  bool OwnTransaction = false;     // the mover started the current batch's transaction
  int BatchCount = 0;              // records handled in the current batch
  int BatchMoved = 0;              // of the current batch: written
  int BatchChanged = 0;            // of those: updates and deletes
  int Handled = 0;                 // records whose step ended without an exception
  // The error of the record whose failure took the batch's transaction with it, until the next
  // batch begins.
  std::string DroppedBy;
};

// A value as its value line shows it: a blob's bytes as they are, everything else as VarToStr
// gives it (which refuses bytes).
inline std::string ValueLineText(const Variant &value) {
  if (value.VarType() == varBytes) {
    const TBytes bytes = value.AsBytes();
    return std::string(bytes.begin(), bytes.end());
  }
  return VarToStr(value);
}

// What the copy path fixed before the first record: for every destination field where its
// value comes from, which fields the insert may carry, and one prepared insert per pattern of
// NULL fields (the generated insert leaves NULL fields out), reused for every record.
struct TKZQBatchMove::TCopyPlan {
  struct TColumn {
    TField *Destination = nullptr;   // a field of the destination
    TField *Source = nullptr;        // the field of the walked data set it takes, or nullptr
    bool Inserted = false;           // the insert carries it when it is not NULL
    bool Required = false;           // a NULL raises as the destination's post would
    TFieldType BindType = ftUnknown; // as a parameter of the generated insert binds it
    std::string Line;                // "name: " of its value line
  };
  struct TInsert {
    std::unique_ptr<Dbx::Statement> Statement;
    std::vector<size_t> Columns;     // the columns bound, in parameter order
    std::vector<TFieldType> Types;
  };

  TDataSet *Walked = nullptr;        // read forward: the source or its internal SQL data set
  Dbx::Connection *Connection = nullptr;  // the destination's
  std::string TableName;             // as the destination's statements write it
  std::vector<TColumn> Columns;      // one per destination field, in field order
  std::map<std::string, TInsert> Inserts;  // by NULL pattern ("1" for a value, "0" for NULL)
  // The driver's bulk execute gives a column its DEFAULT within one insert: a single insert
  // carries every column, a NULL going as that DEFAULT (what leaving the column out means).
  bool BulkDefaults = false;
  std::shared_ptr<const std::vector<std::string>> LineNames;  // the "name: " of each column, once

  // Records read but not yet written: one NULL pattern, in order. Kept small, so a failing
  // record can still show its values and the records after it can be written again.
  std::vector<std::vector<Variant>> Queue;
  std::string QueuePattern;
  static constexpr size_t QueueLimit = 256;
  // Rows of written queues, emptied but keeping their room, so reading a record allocates no
  // row of its own.
  std::vector<std::vector<Variant>> Spare;
  // The bound values of a queue whose insert leaves columns out, kept between queues likewise.
  std::vector<std::vector<Variant>> BoundRows;
};

}  // namespace Plexaro
