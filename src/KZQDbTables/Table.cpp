// The table: its name and SQL form, the select text with the master/detail condition and the
// order, the index definitions and the two index-name fall-backs, the master link, and
// EmptyTable and BatchMove.
#include "src/KZQDbTables/Table.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

#include "platform/db/SqlTokenizer.h"
#include "platform/dbclient/DBClientConsts.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/ConfigFile.h"
#include "src/KZQDbTables/Database.h"
#include "src/KZQMetadata/KeyFields.h"

namespace Plexaro {

namespace {

// Exactly one identifier in double quotes, with its embedded quotes doubled.
bool IsDoubleQuotedName(const std::string &name) {
  const std::vector<TSqlToken> tokens = TokenizeSql(name, true);
  return tokens.size() == 1 && tokens[0].Kind == TSqlTokenKind::QuotedIdentifier && tokens[0].Quote == '"' &&
         !tokens[0].Unterminated;
}

using TColumnSQL = std::function<std::string(const std::string &)>;

// The name spelled exactly so in names, else the one that differs only in letter case; empty
// when there is none or more than one.
std::string MatchingName(const std::vector<std::string> &names, const std::string &name) {
  std::string match;
  int matches = 0;
  for (const std::string &n : names) {
    if (n == name) return n;
    if (SameText(n, name) && matches++ == 0) match = n;
  }
  return matches == 1 ? match : std::string();
}

// A parameter reference: :name for a plain name, :"name" for any other.
std::string ParamSQL(const std::string &name) { return ":" + (IsPlainIdentifier(name) ? name : DoubleQuoted(name)); }

// A ";"-separated field list: a ";" inside double quotes belongs to the name.
constexpr TListSplit FieldList{.Quoted = true};

// The name without its one pair of double quotes (doubled ones undone); others unchanged.
std::string Unquoted(const std::string &name) {
  if (!IsDoubleQuotedName(name)) return name;
  return TokenizeSql(name, true)[0].Value;
}

std::string RemoveFirst(const std::string &text, const std::string &what) {
  const size_t pos = PosText(what, text);
  if (pos == std::string::npos) return text;
  return text.substr(0, pos) + text.substr(pos + what.size());
}

// The fields of a definition for an order list, each with " desc" when the definition is
// descending or lists it among its descending fields. Names with blanks stay whole.
std::string GetIndexOrderByFields(const TColumnSQL &columnSQL, const TIndexDef *def) {
  PLEXARO_ASSERT(def != nullptr);
  std::vector<std::string> desc;
  for (const std::string &name : SplitList(def->DescFields(), ';', FieldList)) desc.push_back(Unquoted(name));
  const bool descending = def->Options().Contains(ixDescending);
  std::string result;
  for (const std::string &field : SplitList(def->Fields(), ';', FieldList)) {
    const std::string name = Unquoted(field);
    if (!result.empty()) result += ", ";
    result += columnSQL(name);
    const bool isDesc = std::any_of(desc.begin(), desc.end(), [&](const std::string &d) { return SameText(d, name); });
    if (isDesc || descending) result += " desc";
  }
  return result;
}

// The names of a field list for the order by the primary index or IndexFieldNames.
std::string FieldListSQL(const TColumnSQL &columnSQL, const std::string &list) {
  std::string result;
  for (const std::string &name : SplitList(list, ';', FieldList)) {
    if (!result.empty()) result += ",";
    result += columnSQL(name);
  }
  return result;
}

void SetListFromNames(TStringList &list, const std::string &names) {
  list.SetText(StringReplaceAll(names, ";", "\n"));
}

}  // namespace

// ---- Construction

TKZQTable::TKZQTable(TComponent *owner)
    : TKZQDBDataSet(owner),
      FMasterKeyFields(std::make_unique<TStringList>()),
      FDetailKeyFields(std::make_unique<TStringList>()),
      FIndexFiles(std::make_unique<TStringList>()) {}

TKZQTable::~TKZQTable() = default;

void TKZQTable::AfterConstruction() {
  TKZQDBDataSet::AfterConstruction();
  FDefaultIndex = true;
  SetReadOnly(false);
  FTableLevel = 0;
  IndexDefs().SetUpdated(false);
  IndexDefs().SetUpdateHook([this] { UpdateIndexDefs(); });
  FTableType = ttDefault;
}

std::unique_ptr<TDataLink> TKZQTable::CreateDataLink() {
  auto link = std::make_unique<TMasterDataLink>(this);
  link->OnMasterChange = [this](TObject *sender) { MasterChanged(sender); };
  return link;
}

TMasterDataLink *TKZQTable::GetDataLink() const { return static_cast<TMasterDataLink *>(DataLink()); }

std::string TKZQTable::GetMasterFields() const { return GetDataLink()->FieldNames(); }

// ---- The name

void TKZQTable::SetTableName(const std::string &value) {
  std::string name = UpperCase(value);
  if (RemoveTableNameExt()) name = RemoveFirst(RemoveFirst(name, ".DBF"), ".DB");
  if (name == FTableName) return;
  FTableName = name;
  FSQLNameConnection = nullptr;
  IndexDefs().SetUpdated(false);
  try {
    UpdateInternalSQLStatement();
  } catch (...) {
    // An open table must not go on fetching from a statement it no longer has.
    try {
      QueryChanged(SQL());
    } catch (...) {
    }
    throw;
  }
  QueryChanged(SQL());
}

std::string TKZQTable::TableNameNoExt() const {
  return RemoveFirst(RemoveFirst(UpperCase(FTableName), ".DBF"), ".DB");
}

namespace {

// The parts of the name: of one pair of double quotes, of a well-formed (qualified) name; a
// name that reads like a desktop file, or any other text, is one part.
std::vector<std::string> TableNameParts(const std::string &name) {
  if (IsDoubleQuotedName(name) || AdjustSchemaInfoObjName(name) != name) return {Unquoted(name)};
  const TQualifiedName qualified = ReadQualifiedName(name, {}, TNameWords::PlainOnly);
  return qualified.WellFormed() ? qualified.Names() : std::vector<std::string>{Unquoted(name)};
}

// The table of that name in the catalog: the one spelled exactly so, else the one that differs
// only in letter case; empty when there is none or more than one.
std::string CatalogTableName(Dbx::Connection &connection, const std::string &schema, const std::string &name) {
  std::vector<std::string> matches;
  for (const Dbx::TableInfo &t : connection.GetTables(Dbx::SchemaFilter{schema, std::string()}, false)) {
    if (t.Name == name) return t.Name;
    if (SameText(t.Name, name)) matches.push_back(t.Name);
  }
  return matches.size() == 1 ? matches.front() : std::string();
}

}  // namespace

std::string TKZQTable::TableName() const {
  if (FTableName.empty() || IsDoubleQuotedName(FTableName)) return FTableName;
  if (AdjustSchemaInfoObjName(FTableName) != FTableName) return DoubleQuoted(FTableName);
  const bool wellFormed = ReadQualifiedName(FTableName, {}, TNameWords::PlainOnly).WellFormed();
  return wellFormed ? FTableName : DoubleQuoted(FTableName);
}

// TableName keeps the name as it was set (upper case); the statements name the table as the
// connected server's catalog spells it, so a server with case-sensitive names finds it. A
// part that the server must not fold is quoted, and so is one the dialect reserves.
std::string TKZQTable::GetTableName() {
  if (FTableName.empty()) return FTableName;
  Dbx::Connection *dialect = DialectConnection();
  if (dialect && FSQLNameConnection == dialect && FSQLNameOf == FTableName) return FSQLName;
  std::vector<std::string> parts = TableNameParts(FTableName);
  bool exact = true, inCatalog = false;
  if (dialect) {
    const std::string schema = parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
    std::string found;
    try {
      found = CatalogTableName(*dialect, schema, parts.back());
    } catch (const EDatabaseError &) {
      // The catalog cannot be read: the name goes in as it was given.
    }
    if (!found.empty()) {
      inCatalog = true;
      exact = found == parts.back();
      parts.back() = found;
      FCatalogSchema = schema;
      FCatalogTable = found;
      FCatalogColumns.clear();
      FCatalogColumnsRead = false;
    }
  }
  const TIdentifierRules rules = IdentifierRules();
  std::string result;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!result.empty()) result += '.';
    const bool last = i + 1 == parts.size();
    result += last && !exact ? DoubleQuoted(parts[i]) : QuotedIfNeeded(parts[i], rules);
  }
  if (inCatalog) {
    FSQLName = result;
    FSQLNameOf = FTableName;
    FSQLNameConnection = dialect;
  }
  return result;
}

// Names the program writes in IndexFieldNames or MasterFields are matched without regard to
// case, as field names are; the server may keep a column's letter case (Firebird a quoted
// one), so the statement names the column as its catalog does. The open data set's fields
// serve where the catalog has not been read.
std::string TKZQTable::ColumnSQL(const std::string &name) {
  if (IsDoubleQuotedName(name)) return name;
  std::string spelled;
  Dbx::Connection *dialect = DialectConnection();
  if (dialect && FSQLNameConnection == dialect && FSQLNameOf == FTableName && !FCatalogTable.empty()) {
    if (!FCatalogColumnsRead) {
      FCatalogColumnsRead = true;
      try {
        for (const Dbx::ColumnInfo &c : dialect->GetColumns(FCatalogSchema, FCatalogTable, std::string()))
          FCatalogColumns.push_back(c.Name);
      } catch (const EDatabaseError &) {
        // The catalog cannot be read: the fields, or the name as given, stand for the column.
      }
    }
    spelled = MatchingName(FCatalogColumns, name);
  }
  if (spelled.empty()) {
    std::vector<std::string> fields;
    for (const TField *field : Fields())
      if (field->FieldKind() == fkData) fields.push_back(field->FieldName());
    spelled = MatchingName(fields, name);
  }
  return QualifiedFieldName(spelled.empty() ? name : spelled);
}

// ---- The statement

template <typename Change>
void TKZQTable::ChangeStatement(Change &&change) {
  if (!Active()) {
    change();
    UpdateInternalSQLStatement();
    return;
  }
  CheckBrowseMode();
  DisableControls();
  try {
    Close();
    change();
    Open();  // rebuilds the statement
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

void TKZQTable::UpdateInternalSQLStatement() {
  if (ComponentState().Contains(csDestroying)) return;
  TKZQInternalSQLDataSet *internal = InternalDataSet();
  if (internal->Active()) internal->Close();
  std::string text = "select * from " + GetTableName();
  const TColumnSQL columnSQL = [this](const std::string &name) { return ColumnSQL(name); };
  const std::string condition = GetMasterDetailWhereClause();
  if (!condition.empty()) text += " where " + condition;
  std::string order;
  if (!FIndexFieldNames.empty()) {
    order = FieldListSQL(columnSQL, FIndexFieldNames);
  } else if (!IndexName().empty()) {
    UpdateIndexDefs();
    for (int i = 0; i < IndexDefs().Count(); ++i) {
      const TIndexDef *def = IndexDefs().Items(i);
      if (SameText(def->Name(), IndexName())) {
        order = GetIndexOrderByFields(columnSQL, def);
        break;
      }
    }
  } else {
    UpdateIndexDefs();
    if (FDefaultIndex) {
      for (int i = 0; i < IndexDefs().Count(); ++i) {
        const TIndexDef *def = IndexDefs().Items(i);
        if (def->Options().Contains(ixPrimary)) {
          order = FieldListSQL(columnSQL, def->Fields());
          break;
        }
      }
    }
  }
  if (!order.empty()) text += " order by " + order;
  if (text == internal->CommandText()) return;
  UpdateInternalCommandText(text);
  Params().Assign(&internal->Params());
}

std::string TKZQTable::GetMasterDetailWhereClause() {
  std::string result;
  TDataSource *source = MasterSource();
  if (!source || !source->DataSet() || MasterFields().empty() || FIndexFieldNames.empty()) return result;
  if (FDetailKeyFields->Count() < FMasterKeyFields->Count()) DatabaseError(SKZQMasterDetailError);
  TDataSet *master = source->DataSet();
  const std::string table = GetTableName();
  for (int i = 0; i < FMasterKeyFields->Count(); ++i) {
    const std::string masterName = FMasterKeyFields->Strings(i);
    const TField *field = master->FieldByName(masterName);
    std::string piece = "  " + table + "." + ColumnSQL(FDetailKeyFields->Strings(i));
    piece += field->IsNull() ? " is null" : " = " + ParamSQL(masterName);
    if (i > 0) result += " and \r\n";
    result += piece;
  }
  return result;
}

void TKZQTable::SetIndexFieldNames(const std::string &value) {
  if (value == FIndexFieldNames) return;
  ChangeStatement([&] {
    FIndexFieldNames = value;
    SetListFromNames(*FDetailKeyFields, value);
  });
}

void TKZQTable::SetMasterFields(const std::string &value) {
  ChangeStatement([&] {
    SetListFromNames(*FMasterKeyFields, value);
    GetDataLink()->SetFieldNames(value);
  });
}

void TKZQTable::SetIndexName(const std::string &value) {
  if (value == IndexName()) return;
  ChangeStatement([&] {
    TKZQDBDataSet::SetIndexName(value);
    SetListFromNames(*FDetailKeyFields, FIndexFieldNames);
  });
}

void TKZQTable::SetDefaultIndex(bool value) {
  if (value == FDefaultIndex) return;
  ChangeStatement([&] { FDefaultIndex = value; });
}

// ---- Index definitions

// Only a database the table already holds is asked: while a form is read the table has none
// yet, and the definitions stay empty.
void TKZQTable::UpdateIndexDefs() {
  TKZQInternalSQLDataSet *internal = InternalDataSet();
  if (internal && internal->SQLConnection()) {
    const std::string table = GetTableName();
    if (!table.empty()) UpdateDataSetIndexDefs(Database(), table, &IndexDefs());
  }
  IndexDefs().SetUpdated(true);
}

void TKZQTable::CheckIndexName() {
  if (IndexName().empty()) return;
  if (!InternalDataSet()->SQLConnection()) RefreshConnection();
  try {
    IndexDefs().Find(IndexName());
  } catch (const EDatabaseError &) {
    try {
      UpdateIndexDefs();
      const TIndexDef *def = IndexDefs().Find(TableNameNoExt() + "_" + IndexName());
      SetIndexName(def->Name());
    } catch (...) {
      // No index of either name: the table opens without an order from IndexName.
    }
  }
}

void TKZQTable::InternalOpen() {
  if (!IndexName().empty()) {
    const std::string wanted = FTableName + "_" + IndexName();
    for (int i = 0; i < IndexDefs().Count(); ++i) {
      const TIndexDef *def = IndexDefs().Items(i);
      if (SameText(def->Name(), wanted)) {
        SetIndexName(def->Name());
        break;
      }
    }
  }
  TKZQDBDataSet::InternalOpen();
}

bool TKZQTable::FieldDefsStored() { return FStoreDefs && GetFieldDefs().Count() > 0; }

bool TKZQTable::IndexDefsStored() { return FStoreDefs && IndexDefs().Count() > 0; }

// ---- Opening and the master

void TKZQTable::OpenCursor(bool infoQuery) {
  UpdateInternalSQLStatement();
  try {
    // Names go into the statement as the connected server spells and quotes them.
    if (TKZQDatabase *database = DatabaseName().empty() ? nullptr : Database(); database && !database->Connected()) {
      database->Open();
      UpdateInternalSQLStatement();
    }
    if (!ComponentState().Contains(csReading)) CheckIndexName();
    TKZQDBDataSet::OpenCursor(infoQuery);
  } catch (const std::exception &e) {
    const std::string module = Owner() ? Owner()->Name() : std::string("(Unknown)");
    // The message puts the name in quotes: a name set in quotes is shown once.
    DatabaseError(Format(SKZQOpenTableError, {Unquoted(FTableName), module, std::string(e.what())}));
  }
  TDataSet *master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  FFollowedMaster = master && master->Active() && !MasterFields().empty() ? master->GetBookmark() : TBookmark();
}

void TKZQTable::DoOnNewRecord() {
  TDataSource *source = MasterSource();
  TDataSet *master = source ? source->DataSet() : nullptr;
  if (master && master->Active() && master->FieldCount() > 0 && !MasterFields().empty()) {
    const int count = std::min(FMasterKeyFields->Count(), FDetailKeyFields->Count());
    for (int i = 0; i < count; ++i) {
      const TField *masterField = master->FindField(FMasterKeyFields->Strings(i));
      TField *detailField = FindField(FDetailKeyFields->Strings(i));
      if (masterField && detailField) detailField->SetValue(masterField->Value());
    }
  }
  TKZQDBDataSet::DoOnNewRecord();
}

// Reopening drops the change log, so a cached detail with pending changes refuses to follow
// its master (as Refresh does) before anything of it is touched; a pending edit is posted
// first and then counts as pending too.
void TKZQTable::MasterChanged(TObject *) {
  if (FRestoringMaster) return;
  if (CachedUpdates() && UpdatesPending()) RefuseMasterMove();
  CheckBrowseMode();
  if (CachedUpdates() && UpdatesPending()) RefuseMasterMove();
  CloseOpen();
}

// The master has already moved when it tells its detail: it goes back to the record whose
// lines the detail still shows, so the two never disagree, and the move is refused.
void TKZQTable::RefuseMasterMove() {
  TDataSet *master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  if (master && master->Active() && !FFollowedMaster.empty() && master->BookmarkValid(FFollowedMaster)) {
    FRestoringMaster = true;
    try {
      master->GotoBookmark(FFollowedMaster);
    } catch (...) {
      // The refusal is what the caller learns; a master that cannot go back stays where it is.
    }
    FRestoringMaster = false;
  }
  DatabaseError(DBClientConsts::SApplyUpdatesFirst, this);
}

// ---- Operations

// An open table is closed around the statement (no cursor of its own stays open over
// the rows being deleted) and reopened, so it shows what the server has.
void TKZQTable::EmptyTable() {
  const std::string table = GetTableName();
  TKZQDatabase *database = table.empty() || DatabaseName().empty() ? nullptr : Database();
  if (!database) return;
  const bool wasActive = Active();
  if (wasActive) {
    CheckBrowseMode();
    DisableControls();
  }
  try {
    if (wasActive) Close();
    if (!database->Connected()) database->Open();
    database->Execute("delete from " + table);
  } catch (...) {
    if (wasActive) {
      try {
        Open();
      } catch (...) {
        // The failure of the delete is the one to report.
      }
      EnableControls();
    }
    throw;
  }
  if (wasActive) {
    try {
      Open();
    } catch (...) {
      EnableControls();
      throw;
    }
    EnableControls();
  }
}

int TKZQTable::BatchMove(TKZQDBDataSet *source, TKZQBatchMode mode) {
  auto mover = Make<TKZQBatchMove>();
  mover->SetDestination(this);
  mover->SetSource(source);
  mover->SetMode(mode);
  mover->Execute();
  return mover->MovedCount();
}

void TKZQTable::CreateTable() { throw Exception(Format(SKZQCreateTableNotImpl, {GetTableName()})); }

bool TKZQTable::GetExists() { throw Exception(SKZQGetExistsNotImpl); }

void TKZQTable::SetTableType(TTableType value) {
  if (value != ttDefault) throw Exception(SKZQSetTableTypeNotAccepted);
  FTableType = value;
}

}  // namespace Plexaro
