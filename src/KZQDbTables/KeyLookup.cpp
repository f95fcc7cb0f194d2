// The keyed lookup of the batch mover's update and delete modes: the existence check, the block
// of target rows the keyed destination holds, and the map of those rows by their key values.
#include "src/KZQDbTables/KeyLookup.h"

#include "platform/db/DBError.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/dbx/DriverApi.h"
#include "platform/rtl/SysUtils.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/BatchMove.h"
#include "src/KZQDbTables/Database.h"
#include "src/KZQDbTables/Query.h"
#include "src/KZQMetadata/KeyFields.h"

namespace Plexaro {

// The keyed destination: a live query that is given its key columns, so its generated
// statements match rows on exactly those.
class TKZQKeyedQuery : public TKZQQuery {
 public:
  using TKZQQuery::TKZQQuery;
  void SetKeys(const std::vector<std::string> &keys) {
    KeyFieldNames()->Clear();
    for (const std::string &key : keys) KeyFieldNames()->Add(key);
  }
  void ClearParams() {
    for (int i = 0; i < Params().Count(); ++i) Params().Items(i)->Clear();
  }

 protected:
  // The generated insert, update and delete name the table on every post. The query's text is
  // long (a block of keys) and never changes, so the name is read from it once, when the query
  // is open on its connection (whose dialect decides the quoting).
  std::string GetTableName() override {
    if (!Active()) return TKZQQuery::GetTableName();
    if (FTableName.empty()) FTableName = TKZQQuery::GetTableName();
    return FTableName;
  }

 private:
  std::string FTableName;
};

namespace {

Dbx::Connection *ConnectionOf(TKZQDatabase *database) {
  TKZQSQLConnection *connection = database ? database->SQLConnection() : nullptr;
  return connection ? connection->DriverConnection() : nullptr;
}

// The key values of a record as one text, to match a source record with a row of the block.
std::string KeyText(const std::vector<TField *> &keys) {
  std::string text;
  for (TField *field : keys) {
    text += field ? VarToStr(field->Value()) : std::string();
    text += '\x1f';
  }
  return text;
}

std::string SourceNameOf(const TKZQBatchMove *mover, const std::string &destinationName) {
  std::string name = mover->Mappings()->Values(destinationName);
  return name.empty() ? destinationName : name;
}

struct TKeyedStatements {
  std::string Exists;  // select 1 from T where K1 = ? and K2 = ?
  std::string Block;   // select * from T where (K1 = :P0 and K2 = :P1) or (K1 = :P2 ...) ...
};

// The names go in as the connection's dialect needs them, the values as parameters.
TKeyedStatements KeyedStatements(const std::string &tableName, const std::vector<std::string> &keys,
                                 const TIdentifierRules &rules) {
  const std::string table = QuotedIfNeeded(tableName, rules);
  TKeyedStatements statements{"select 1 from " + table + " where ", "select * from " + table + " where "};
  int param = 0;
  for (int n = 0; n < TKZQKeyLookup::BlockRows; ++n) {
    statements.Block += n > 0 ? " or (" : "(";
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string column = QuotedIfNeeded(keys[i], rules);
      const char *glue = i > 0 ? " and " : "";
      statements.Block += glue + column + " = :P" + IntToStr(int64_t(param++));
      if (n == 0) statements.Exists += glue + column + " = ?";
    }
    statements.Block += ")";
  }
  return statements;
}

}  // namespace

std::vector<std::string> TKZQKeyLookup::PrimaryKeyOf(TKZQDatabase *database, const std::string &tableName) {
  std::vector<std::string> keys;
  Dbx::Connection *connection = ConnectionOf(database);
  if (!connection) {
    TStringList list;
    GetKeyFieldNames(database, tableName, &list);
    for (int i = 0; i < list.Count(); ++i) keys.push_back(list[i]);
    return keys;
  }
  // The schema name a database is given (its user name) is no schema on every server: the
  // table is looked for in the connection's own database or schema.
  for (const Dbx::IndexInfo &index : connection->GetIndexes("", tableName)) {
    if (!index.Primary) continue;
    for (const Dbx::IndexColumnInfo &column : index.Columns) keys.push_back(column.Name);
    break;
  }
  return keys;
}

std::string TKZQKeyLookup::CatalogName(TKZQDatabase *database, const std::string &name) {
  Dbx::Connection *connection = ConnectionOf(database);
  if (!connection) return name;
  std::vector<std::string> matches;
  for (const Dbx::TableInfo &table : connection->GetTables(Dbx::SchemaFilter{}, false)) {
    if (table.Name == name) return name;
    if (SameText(table.Name, name)) matches.push_back(table.Name);
  }
  if (matches.size() > 1) DatabaseErrorFmt(SKZQAmbiguousTableName, {name});
  return matches.empty() ? name : matches.front();
}

TKZQKeyLookup::TKZQKeyLookup(TKZQDatabase *database, std::string tableName, std::vector<std::string> keyFields)
    : FDatabase(database), FTableName(std::move(tableName)), FKeyFields(std::move(keyFields)) {}

TKZQKeyLookup::~TKZQKeyLookup() = default;

TKZQDBDataSet *TKZQKeyLookup::Destination() const { return FKeyed.get(); }

void TKZQKeyLookup::Install(TKZQBatchMove *mover) {
  if (!FDatabase->Connected()) FDatabase->Open();
  Dbx::Connection *connection = ConnectionOf(FDatabase);
  if (!connection) DatabaseError(SKZQKeyLookupNotConnected);
  const TKeyedStatements statements = KeyedStatements(FTableName, FKeyFields, connection->IdentifierRules());
  FBlock.clear();
  FSourceKeys.clear();
  FSourceKeyIndexes.clear();
  FNotFound = 0;
  FExists = connection->Prepare(statements.Exists);
  FKeyed = Make<TKZQKeyedQuery>();
  FKeyed->SetDatabaseName(FDatabase->DatabaseName());
  FKeyed->SQL()->SetText(statements.Block);
  FKeyed->SetRequestLive(true);
  FKeyed->SetUpdateMode(upWhereKeyOnly);
  FKeyed->SetKeys(FKeyFields);
  FKeyed->SetPacketRecords(-1);
  // Null keys find nothing: the destination opens empty until the first row is found. Prepared
  // once, it is reopened on each block without being parsed again.
  FKeyed->ClearParams();
  FKeyed->Prepare();
  mover->SetDestination(FKeyed.get());
  mover->OnFindKey = [this](TKZQBatchMove *sender, bool &found) { FindKey(sender, found); };
  mover->SetUniqueKeyFind(true);
}

void TKZQKeyLookup::Remove(TKZQBatchMove *mover) {
  if (mover->Destination() == FKeyed.get()) mover->SetDestination(nullptr);
  mover->OnFindKey = nullptr;
  mover->SetUniqueKeyFind(false);
  FExists.reset();
}

// The source fields of the key, found once and found again when the source's fields are other
// ones than those they were found among.
const std::vector<TField *> &TKZQKeyLookup::SourceKeys(TKZQBatchMove *mover) {
  TDataSet *source = mover->Source();
  bool same = source && FSourceKeys.size() == FKeyFields.size() && FSourceKeyIndexes.size() == FKeyFields.size();
  for (size_t i = 0; same && i < FSourceKeys.size(); ++i) {
    const int index = FSourceKeyIndexes[i];
    same = index < 0 ? FSourceKeys[i] == nullptr
                     : index < source->Fields().Count() && source->Fields()[index] == FSourceKeys[i];
  }
  if (same) return FSourceKeys;
  FSourceKeys.clear();
  FSourceKeyIndexes.clear();
  for (const std::string &key : FKeyFields) {
    TField *field = source ? source->FindField(SourceNameOf(mover, key)) : nullptr;
    FSourceKeys.push_back(field);
    FSourceKeyIndexes.push_back(field ? source->Fields().IndexOf(field) : -1);
  }
  return FSourceKeys;
}

bool TKZQKeyLookup::Exists(const std::vector<TField *> &keys) {
  for (TField *field : keys)
    if (!field || field->IsNull()) return false;
  FExists->ClearBindings();
  for (size_t i = 0; i < keys.size(); ++i) FExists->Bind(static_cast<int>(i), keys[i]->Value(), keys[i]->DataType());
  FExists->Execute();
  const bool found = FExists->Next();
  FExists->Close();
  return found;
}

// The rows appended through the keyed destination stay in its records: it is started afresh
// now and then, so a long copy into an empty table keeps its memory flat.
void TKZQKeyLookup::RestartIfFull() {
  if (!FKeyed->Active() || FKeyed->RecordCount() < RowsKept) return;
  FKeyed->Close();
  FBlock.clear();
  FKeyed->ClearParams();
  FKeyed->Open();
}

// Puts the keyed destination on the block's row of the record's key; false when the block has
// none.
bool TKZQKeyLookup::Position(const std::vector<TField *> &keys) {
  auto row = FBlock.find(KeyText(keys));
  if (row == FBlock.end()) return false;
  FKeyed->GotoBookmark(row->second);
  return true;
}

// Opens the keyed destination on the target rows of the next BlockRows source records, from
// the current one (the source comes back to it), and notes where each row is. The statement
// keeps its text, the last key standing in for the records past the source's end, so it is
// prepared once and the generated update of the destination stays prepared across blocks.
void TKZQKeyLookup::LoadBlock(TKZQBatchMove *mover) {
  TDataSet *source = mover->Source();
  FBlock.clear();
  FKeyed->Close();
  const size_t width = FKeyFields.size();
  std::vector<TField *> fields;
  for (const std::string &key : FKeyFields) fields.push_back(source->FindField(SourceNameOf(mover, key)));
  std::vector<Variant> last(width);
  const TBookmark here = source->GetBookmark();
  try {
    for (int n = 0; n < BlockRows; ++n) {
      for (size_t i = 0; i < width; ++i) {
        TParam *param = FKeyed->Params().Items(n * static_cast<int>(width) + static_cast<int>(i));
        if (source->Eof()) {
          if (last[i].IsEmptyOrNull()) param->Clear();
          else param->SetValue(last[i]);
          continue;
        }
        last[i] = fields[i] ? fields[i]->Value() : Variant::Null();
        if (fields[i]) param->AssignFieldValue(fields[i], last[i]);
        else param->Clear();
      }
      if (!source->Eof()) source->Next();
    }
  } catch (...) {
    source->GotoBookmark(here);
    throw;
  }
  source->GotoBookmark(here);
  FKeyed->Open();
  std::vector<TField *> keys;
  for (const std::string &key : FKeyFields) keys.push_back(FKeyed->FindField(key));
  for (FKeyed->First(); !FKeyed->Eof(); FKeyed->Next()) FBlock.emplace(KeyText(keys), FKeyed->GetBookmark());
}

// The server matched a row whose key reads otherwise (a text key compared without regard to
// case, say): the keyed destination is opened on this key alone, and the row the server gives
// is the one written, as the server's own lookup found it.
void TKZQKeyLookup::OpenOnKey(const std::vector<TField *> &keys) {
  FBlock.clear();
  FKeyed->Close();
  for (int i = 0; i < FKeyed->Params().Count(); ++i) {
    TField *field = keys[static_cast<size_t>(i) % keys.size()];
    FKeyed->Params().Items(i)->AssignFieldValue(field, field->Value());
  }
  FKeyed->Open();
}

void TKZQKeyLookup::FindKey(TKZQBatchMove *mover, bool &found) {
  const std::vector<TField *> &keys = SourceKeys(mover);
  found = mover->Source() && Exists(keys);
  if (!found) RestartIfFull();
  if (found && !Position(keys)) {
    LoadBlock(mover);
    if (!Position(keys)) {
      OpenOnKey(keys);
      found = FKeyed->RecordCount() == 1;
    }
  }
  // Update/Append appends what it does not find; the other modes have nothing to write.
  if (found || mover->Mode() == batAppendUpdate) return;
  ++FNotFound;
  if (OnNotFound) OnNotFound(KeyLines(mover));
}

std::string TKZQKeyLookup::KeyLines(TKZQBatchMove *mover) const {
  TDataSet *source = mover->Source();
  std::string lines;
  for (const std::string &key : FKeyFields) {
    TField *field = source ? source->FindField(SourceNameOf(mover, key)) : nullptr;
    lines += key + ": " + (field ? field->AsString() : std::string()) + "\r\n";
  }
  return lines;
}

}  // namespace Plexaro
