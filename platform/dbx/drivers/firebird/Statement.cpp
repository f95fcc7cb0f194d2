// One prepared Firebird statement. Execute runs it in the connection's transaction, or in one
// of its own that it commits once every row (blobs included) is read. A forward-only query
// keeps its cursor open instead and fetches as it is read; its own transaction lasts until the
// cursor ends, and before the connection's transaction ends, a cursor of that transaction
// reads the rest of its rows into memory, so a commit or rollback cannot pull rows from a reader.
#include <algorithm>
#include <map>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/StatementText.h"
#include "platform/dbx/drivers/firebird/Driver.h"
#include "platform/rtl/Utf8.h"

namespace Plexaro::Dbx {

namespace {

int StatementType(isc_stmt_handle *stmt) {
  const char item = isc_info_sql_stmt_type;
  char buffer[16] = {};
  ISC_STATUS_ARRAY status;
  isc_dsql_sql_info(status, stmt, 1, &item, sizeof buffer, buffer);
  FirebirdCheck(status);
  if (buffer[0] != isc_info_sql_stmt_type) return 0;
  const short length = static_cast<short>(isc_vax_integer(buffer + 1, 2));
  return static_cast<int>(isc_vax_integer(buffer + 3, length));
}

// Rows inserted, updated and deleted by the statement just run.
int64_t RecordCount(isc_stmt_handle *stmt) {
  const char item = isc_info_sql_records;
  char buffer[64] = {};
  ISC_STATUS_ARRAY status;
  isc_dsql_sql_info(status, stmt, 1, &item, sizeof buffer, buffer);
  FirebirdCheck(status);
  if (buffer[0] != isc_info_sql_records) return 0;
  int64_t count = 0;
  size_t i = 3;
  while (i < sizeof buffer && buffer[i] != isc_info_end) {
    const char kind = buffer[i];
    const short length = static_cast<short>(isc_vax_integer(buffer + i + 1, 2));
    const int64_t value = isc_vax_integer(buffer + i + 3, length);
    if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count || kind == isc_info_req_delete_count)
      count += value;
    i += 3 + static_cast<size_t>(length);
  }
  return count;
}

// Whether an INSERT writes one row of values (INSERT INTO t [(...)] VALUES (...)), not the
// rows of a SELECT: the word VALUES before any SELECT.
bool InsertOfValues(const std::string &sql) {
  TSqlTokenizer tokenizer(sql, TSqlDialect::Firebird());
  TSqlToken token;
  while (tokenizer.NextSignificant(token)) {
    if (token.IsWord("VALUES")) return true;
    if (token.IsWord("SELECT")) return false;
  }
  return false;
}

void DescribeInto(isc_stmt_handle *stmt, FirebirdSqlDa &da, bool bind) {
  ISC_STATUS_ARRAY status;
  for (;;) {
    if (bind) isc_dsql_describe_bind(status, stmt, 1, da.Da());
    else isc_dsql_describe(status, stmt, 1, da.Da());
    FirebirdCheck(status);
    if (da.Count() <= da.Capacity()) return;
    da.Resize(da.Count());
  }
}

}  // namespace

FirebirdStatement::FirebirdStatement(std::shared_ptr<FirebirdSession> session, const std::string &sql)
    : BufferedStatement(FirebirdDriverName), FSession(std::move(session)), FIn(8), FOut(16) {
  if (sql.size() > 65535) throw EDriverError(std::string(FirebirdDriverName) + ": the statement is longer than 64 KB");
  ISC_STATUS_ARRAY status;
  isc_dsql_allocate_statement(status, &FSession->Db, &FStmt);
  FirebirdCheck(status);
  FSession->Statements.insert(this);
  try {
    FirebirdWork work(*FSession, true);
    isc_dsql_prepare(status, work.Tr(), &FStmt, static_cast<unsigned short>(sql.size()), sql.data(), FirebirdDialect,
                     nullptr);
    FirebirdCheck(status);
    DescribeInto(&FStmt, FOut, false);
    DescribeInto(&FStmt, FIn, true);
    FType = StatementType(&FStmt);
    work.Done();
  } catch (...) {
    Detach();
    throw;
  }
  const std::string word = FirstWord(sql, TSqlDialect::Firebird());
  FCountsRows = word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "MERGE";
  FInsert = word == "INSERT";
  FInsertValues = FInsert && InsertOfValues(sql);
  FParams.resize(static_cast<size_t>(FIn.Count()));
  for (int i = 0; i < FIn.Count(); ++i) FInDescribed.push_back(FIn.Var(i));
  // Allocating asks for every value's NULL flag, which hides whether the column may be NULL:
  // the columns are described from the variables as the server described them.
  for (int i = 0; i < FOut.Count(); ++i) FOutDescribed.push_back(FOut.Var(i));
  FOutData.resize(static_cast<size_t>(FOut.Count()));
  FOutInd.resize(static_cast<size_t>(FOut.Count()));
  for (int i = 0; i < FOut.Count(); ++i)
    AllocateOutput(FOut.Var(i), FOutData[static_cast<size_t>(i)], FOutInd[static_cast<size_t>(i)]);
}

FirebirdStatement::~FirebirdStatement() { Detach(); }

void FirebirdStatement::Detach() {
  if (!FStmt) return;
  EndCursor(true);
  if (FSession->Db) {
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &FStmt, DSQL_drop);
  }
  FStmt = 0;
  FSession->Statements.erase(this);
}

isc_stmt_handle *FirebirdStatement::Stmt() const {
  if (!FStmt || !FSession->Db) throw EDriverError(Format(DbxConsts::SConnectionClosed, {FirebirdDriverName}));
  return &FStmt;
}

int FirebirdStatement::ParamCount() const {
  Stmt();
  return static_cast<int>(FCall ? FCall->Params.size() : FParams.size());
}

int FirebirdStatement::PlaceholderOf(int index) const {
  if (!FCall) return index;
  int placeholder = 0;
  for (int i = 0; i <= index; ++i) {
    const ParamDirection d = FCall->Params[static_cast<size_t>(i)].Direction;
    const bool input = d == ParamDirection::Input || d == ParamDirection::InputOutput;
    if (i == index) return input ? placeholder : -1;
    if (input) ++placeholder;
  }
  return -1;
}

void FirebirdStatement::Bind(int index, const Variant &value, TFieldType type) {
  const int count = ParamCount();
  if (index < 0 || index >= count) throw EDriverError(Format(DbxConsts::SParamIndex, {FirebirdDriverName, index, count}));
  const int placeholder = PlaceholderOf(index);
  if (placeholder >= 0 && placeholder < static_cast<int>(FParams.size())) FParams[static_cast<size_t>(placeholder)] = {value, type};
}

void FirebirdStatement::ClearBindings() {
  Stmt();
  for (Bound &b : FParams) b = Bound{};
}

// Which columns are identities, computed or declared with digits and lengths the descriptor
// does not carry: read from the catalog once, for the tables the result reads.
void FirebirdStatement::Describe() {
  FDescribed = true;
  std::map<std::string, std::map<std::string, FirebirdColumnFacts>> tables;
  if (!FCatalog)
    for (int i = 0; i < FOut.Count(); ++i) {
      XSQLVAR &v = FOut.Var(i);
      const std::string relation(v.relname, static_cast<size_t>(std::max<short>(v.relname_length, 0)));
      if (relation.empty() || tables.count(relation)) continue;
      auto &columns = tables[relation];
      const auto query = FirebirdCatalogStatement(
          FSession,
          "select trim(rf.RDB$FIELD_NAME), rf.RDB$IDENTITY_TYPE, f.RDB$COMPUTED_BLR is not null, "
          "coalesce(f.RDB$FIELD_PRECISION, 0), coalesce(f.RDB$CHARACTER_LENGTH, 0) from RDB$RELATION_FIELDS rf "
          "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = ?");
      for (const Row &r : RunCatalogQuery(*query, {relation})) {
        FirebirdColumnFacts facts;
        facts.Known = true;
        facts.Identity = !r[1].IsNull();
        facts.Computed = r[2].AsBoolean();
        facts.Precision = r[3].AsInteger();
        facts.CharLength = r[4].AsInteger();
        columns[r[0].AsString()] = facts;
      }
    }
  FColumns.clear();
  for (int i = 0; i < FOut.Count(); ++i) {
    XSQLVAR &v = FOutDescribed[static_cast<size_t>(i)];
    const std::string relation(v.relname, static_cast<size_t>(std::max<short>(v.relname_length, 0)));
    const std::string name(v.sqlname, static_cast<size_t>(std::max<short>(v.sqlname_length, 0)));
    FirebirdColumnFacts facts;
    if (auto t = tables.find(relation); t != tables.end())
      if (auto c = t->second.find(name); c != t->second.end()) facts = c->second;
    FColumns.push_back(FirebirdColumnOf(v, facts));
  }
}

void FirebirdStatement::Execute() {
  isc_stmt_handle *stmt = Stmt();
  EndCursor(true);
  FStreamed = false;
  FPendingError.clear();
  FRows.clear();
  FResultColumns.clear();
  FOutputs.clear();
  FCurrent = -1;
  FRowsAffected = 0;
  if (!FDescribed) Describe();
  if (FCatalog && NamesNothing()) {
    FResultColumns = FColumns;
    return;
  }
  FirebirdWork work(*FSession);

  // The input buffers are kept from execute to execute and refilled in place.
  std::vector<std::vector<char>> &inData = FInData;
  std::vector<short> &inInd = FInInd;
  inData.resize(FParams.size());
  inInd.resize(FParams.size());
  for (size_t i = 0; i < FParams.size(); ++i) {
    FIn.Var(static_cast<int>(i)) = FInDescribed[i];  // each value converts from the described type
    BindInput(*FSession, work.Tr(), FIn.Var(static_cast<int>(i)), inData[i], inInd[i], FParams[i].Value,
              FParams[i].Type, static_cast<int>(i));
  }
  XSQLDA *in = FParams.empty() ? nullptr : FIn.Da();
  ISC_STATUS_ARRAY status;
  auto readRow = [&] {
    Row row;
    for (int i = 0; i < FOut.Count(); ++i)
      row.push_back(FetchedValue(*FSession, work.Tr(), FOut.Var(i), FColumns[static_cast<size_t>(i)]));
    return row;
  };

  if (FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd) {
    isc_dsql_execute(status, work.Tr(), stmt, 1, in);
    FirebirdCheck(status);
    if (FForwardOnly && !FCall) {
      // Streaming: the cursor stays open and each Next fetches (the client library brings
      // rows a packet at a time). A transaction of the statement's own lasts as long.
      FCursorOpen = FStreamed = true;
      FCursorOwnTr = work.Keep();
      FResultColumns = FColumns;
      return;
    }
    struct CursorCloser {
      isc_stmt_handle *Stmt;
      ~CursorCloser() {
        if (!Stmt) return;
        ISC_STATUS_ARRAY ignored;
        isc_dsql_free_statement(ignored, Stmt, DSQL_close);
      }
    } closer{stmt};  // a failed fetch or blob read leaves no cursor open
    for (;;) {
      const ISC_STATUS rc = isc_dsql_fetch(status, stmt, 1, FOut.Da());
      if (rc == 100) break;
      if (rc != 0) FirebirdFail(status);
      FRows.push_back(readRow());
    }
    closer.Stmt = nullptr;
    isc_dsql_free_statement(status, stmt, DSQL_close);
    FirebirdCheck(status);
    FResultColumns = FColumns;
  } else {
    // EXECUTE PROCEDURE and DML with RETURNING hand back one row of output values.
    XSQLDA *out = FOut.Count() > 0 ? FOut.Da() : nullptr;
    isc_dsql_execute2(status, work.Tr(), stmt, 1, in, out);
    FirebirdCheck(status);
    // A bulk insert of values writes one row an execute: its count needs no round trip.
    if (FCountsRows) FRowsAffected = FBulkInsert ? 1 : RecordCount(stmt);
    if (out && (!FCountsRows || FRowsAffected > 0)) {
      Row row = readRow();
      if (FIdentityReturning) {
        if (!row.empty() && !row[0].IsNull()) FSession->LastIdentity = row[0].AsInt64();
      } else if (FCall) {
        FOutputs = std::move(row);
      } else {
        // An INSERT with a RETURNING of its own: the first integer it returns is its identity.
        if (FInsert && !row.empty() && (row[0].VarType() == varInteger || row[0].VarType() == varInt64))
          FSession->LastIdentity = row[0].AsInt64();
        FRows.push_back(std::move(row));
        FResultColumns = FColumns;
      }
    }
  }
  if (FCall && FCall->Selectable && !FRows.empty()) FOutputs = FRows.front();
  work.Done();
}

// A catalog query compares names with "=": a name longer than the catalog's columns hold is
// no name of an object (binding it would fail with a string truncation instead).
bool FirebirdStatement::NamesNothing() const {
  for (size_t i = 0; i < FParams.size() && i < FInDescribed.size(); ++i) {
    const Variant &value = FParams[i].Value;
    if (value.VarType() != varString) continue;
    const int chars = FirebirdTextChars(FInDescribed[i]);
    if (chars >= 0 && Utf8CharCount(value.AsString()) > chars) return true;
  }
  return false;
}

isc_tr_handle *FirebirdStatement::CursorTr() { return FCursorOwnTr ? &FCursorOwnTr : &FSession->Tr; }

bool FirebirdStatement::FetchCursorRow(Row &row) {
  ISC_STATUS_ARRAY status;
  const ISC_STATUS rc = isc_dsql_fetch(status, &FStmt, 1, FOut.Da());
  if (rc == 100) {
    EndCursor(true);
    return false;
  }
  try {
    if (rc != 0) FirebirdFail(status);
    row.clear();
    for (int i = 0; i < FOut.Count(); ++i)
      row.push_back(FetchedValue(*FSession, CursorTr(), FOut.Var(i), FColumns[static_cast<size_t>(i)]));
  } catch (...) {
    EndCursor(false);
    throw;
  }
  return true;
}

void FirebirdStatement::EndCursor(bool commit) {
  if (!FCursorOpen) return;
  FCursorOpen = false;
  if (FStmt && FSession->Db) {
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &FStmt, DSQL_close);
    if (FCursorOwnTr) {
      // The statement's own transaction, which only read: committed as a buffered read is.
      if (commit) isc_commit_transaction(status, &FCursorOwnTr);
      if (FCursorOwnTr) isc_rollback_transaction(status, &FCursorOwnTr);
    }
  }
  FCursorOwnTr = 0;
}

void FirebirdStatement::Materialize() {
  if (!FCursorOpen || FCursorOwnTr) return;
  // The current row stays current; the rows after it are read into memory.
  std::vector<Row> rows;
  if (FCurrent == 0 && !FRows.empty()) rows.push_back(std::move(FRows.front()));
  try {
    Row row;
    while (FetchCursorRow(row)) rows.push_back(std::move(row));
  } catch (const std::exception &e) {
    FPendingError = e.what();
  }
  FRows = std::move(rows);
}

Variant FirebirdStatement::OutputValue(int index) const {
  if (!FCall || index < 0 || index >= static_cast<int>(FCall->Params.size())) return Unassigned;
  const ParamDirection d = FCall->Params[static_cast<size_t>(index)].Direction;
  if (d == ParamDirection::Input) return Unassigned;
  // The outputs come in the order the procedure declares them, as the call lists them.
  size_t slot = 0;
  for (int i = 0; i < index; ++i)
    if (FCall->Params[static_cast<size_t>(i)].Direction != ParamDirection::Input) ++slot;
  if (slot >= FOutputs.size() || slot >= FColumns.size()) return Unassigned;
  return ReadValue(FOutputs[slot], FColumns[slot]);
}

// Row by row, as every driver does, but an insert of values (one row an execute) is not asked
// for its count after each row: that is a round trip to the server per row.
Statement::BulkResult FirebirdStatement::ExecuteBulk(const std::vector<std::vector<Variant>> &rows,
                                                     const std::vector<TFieldType> &types) {
  Stmt();
  EndCursor(true);
  const bool values = FInsert && FInsertValues && !FCall;
  FBulkInsert = values;
  struct Reset {
    bool &Flag;
    ~Reset() { Flag = false; }
  } reset{FBulkInsert};
  return Statement::ExecuteBulk(rows, types);
}

void FirebirdStatement::Close() {
  EndCursor(true);
  FPendingError.clear();
  ClearRows();
}

}  // namespace Plexaro::Dbx
