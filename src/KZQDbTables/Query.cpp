// The query: execution, preparation, the read-only rule, the table its statement reads from,
// the ".DBF" removal before opening, and the master link.
#include "src/KZQDbTables/Query.h"

#include <vector>

#include "platform/db/SqlParse.h"
#include "platform/db/SqlTokenizer.h"
#include "src/KZQDbTables/ConfigFile.h"
#include "src/KZQDbTables/Database.h"

namespace Plexaro {

std::string KZQRemoveDbfExtension(const std::string &sql) {
  const std::vector<TSqlToken> tokens = TokenizeSql(sql, true);
  std::string result;
  result.reserve(sql.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    // A name, ".", "DBF" with nothing between them, and no further part of the name after it.
    const bool extension = tokens[i].IsSymbol('.') && i > 0 && tokens[i - 1].Kind == TSqlTokenKind::Word &&
                           i + 1 < tokens.size() && tokens[i + 1].IsWord("DBF") &&
                           !(i + 2 < tokens.size() && tokens[i + 2].IsSymbol('.'));
    if (extension) {
      ++i;
      continue;
    }
    result += TokenText(sql, tokens[i]);
  }
  return result;
}

// ---- The master link

void TKZQQueryDataLink::ActiveChanged() {
  TDataSource *source = FDataSet->GetDataSource();
  if (source && source->DataSet() && source->DataSet()->Active() && FDataSet->Active()) FDataSet->CloseOpen();
}

void TKZQQueryDataLink::CheckBrowseMode() {
  if (FDataSet->Active()) FDataSet->CheckBrowseMode();
}

void TKZQQueryDataLink::RecordChanged(TField *field) {
  if (!field && FDataSet->Active()) FDataSet->CloseOpen();
}

// ---- The query

TKZQQuery::TKZQQuery(TComponent *owner) : TKZQDBDataSet(owner) {}

std::unique_ptr<TDataLink> TKZQQuery::CreateDataLink() { return std::make_unique<TKZQQueryDataLink>(this); }

void TKZQQuery::SetRequestLive(bool value) {
  FRequestLive = value;
  UpdateReadOnly();
}

void TKZQQuery::UpdateReadOnly() {
  TKZQDBDataSet::UpdateReadOnly();
  if (FRequestLive) SetReadOnly(false);
}

// A qualified name goes in as one quoted identifier. A name the statement wrote in quotes stays
// quoted (the server keeps its letter case); a word stays as written, so the server reads it
// as it read the statement (Firebird in upper case), and is quoted where the dialect reserves it.
std::string TKZQQuery::GetTableName() {
  const std::vector<TSqlToken> parts = GetTableNamePartsFromSQL(SQL()->Text());
  if (parts.size() == 1 && parts[0].Kind == TSqlTokenKind::QuotedIdentifier) return DoubleQuoted(parts[0].Value);
  if (parts.size() == 1) return NameSQL(parts[0], IdentifierRules());
  const std::string name = GetTableNameFromSQL(SQL()->Text());
  return name.empty() ? name : QuotedIfNeeded(name, IdentifierRules());
}

namespace {
bool GQueryRemovesDbfExtension = true;
}  // namespace

void TKZQQuery::DefineProperties(TFiler *filer) {
  TKZQDBDataSet::DefineProperties(filer);
  if (!filer) return;
  filer->DefineProperty(
      "ParamData", [this](TReader &reader) { ReadParamData(reader); },
      [this](TWriter &writer) { WriteParamData(writer); }, ParamsContainData(filer));
}

bool KZQQueryRemovesDbfExtension() { return GQueryRemovesDbfExtension; }
void SetKZQQueryRemovesDbfExtension(bool value) { GQueryRemovesDbfExtension = value; }

void TKZQQuery::OpenCursor(bool infoQuery) {
  if (GQueryRemovesDbfExtension && RemoveTableNameExt()) {
    const std::string text = SQL()->Text();
    if (text.find(".DBF") != std::string::npos) {
      const std::string stripped = KZQRemoveDbfExtension(text);
      if (stripped != text) SQL()->SetText(stripped);
    }
  }
  TKZQDBDataSet::OpenCursor(infoQuery);
}

bool TKZQQuery::Prepared() {
  RefreshConnection();
  return InternalDataSet()->Prepared();
}

void TKZQQuery::SetPrepared(bool value) {
  RefreshConnection();
  if (TKZQDatabase *database = Database(); database && !database->Connected()) database->Open();
  InternalDataSet()->SetPrepared(value);
}

int TKZQQuery::RowsAffected() const { return InternalDataSet()->RowsAffected(); }

int TKZQQuery::ExecSQL() {
  RefreshConnection();
  SetParamsFromMaster();
  CheckParams();
  TKZQDatabase *database = DatabaseName().empty() ? nullptr : Database();
  if (database) database->ShowSQLWait();
  int rows = 0;
  try {
    // As Open does: a closed database opens first, so a database made for an alias name
    // connects with the alias's parameters.
    if (database) ConnectDatabase(*database);
    TKZQInternalSQLDataSet *internal = InternalDataSet();
    CopyParamsPreservingParamType(Params(), internal->Params());
    rows = internal->ExecSQL(false);
    Params().AssignValues(internal->Params());
  } catch (...) {
    if (database) database->HideSQLWait();
    throw;
  }
  if (database) database->HideSQLWait();
  return rows;
}

}  // namespace Plexaro
