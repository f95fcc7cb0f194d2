// One prepared MySQL statement. Execute reads every result set to its end at once and keeps
// the rows: a procedure's OUT values arrive as a result set of their own, flagged by the
// server, and are kept apart from its rows. A forward-only SELECT instead leaves its rows on
// the connection and reads them as they are asked for; the session's one pending result is
// read into memory (or dropped, when no one reads it) before anything else runs there.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/StatementText.h"
#include "platform/dbx/drivers/mysql/Driver.h"

namespace Plexaro::Dbx {

MySqlStatement::MySqlStatement(std::shared_ptr<MySqlSession> session, MYSQL_STMT *stmt, std::string sql,
                               bool countsRows)
    : BufferedStatement(MySqlDriverName),
      FSession(std::move(session)),
      FStmt(stmt),
      FSql(std::move(sql)),
      FCountsRows(countsRows) {
  FSelect = [&] {
    const std::string word = FirstWord(FSql, TSqlDialect::MySql());
    return word == "SELECT" || word == "WITH";
  }();
  FSession->Statements.insert(this);
  FParams.resize(mysql_stmt_param_count(stmt));
  // Where the result columns come from, as prepared: a result read as asked for has its
  // generated columns looked up before it executes (see LookUpGeneratedColumns).
  if (mysql_stmt_field_count(stmt) > 0)
    if (MYSQL_RES *meta = mysql_stmt_result_metadata(stmt)) {
      const MYSQL_FIELD *f = mysql_fetch_fields(meta);
      for (unsigned i = 0; i < mysql_num_fields(meta); ++i)
        FPreparedOrigins.push_back(
            {f[i].db ? f[i].db : "", f[i].org_table ? f[i].org_table : "", f[i].org_name ? f[i].org_name : ""});
      mysql_free_result(meta);
    }
}

MySqlStatement::~MySqlStatement() { Detach(); }

void MySqlStatement::Detach() {
  if (!FStmt) return;
  FSession->Statements.erase(this);
  MYSQL_STMT *stmt = FStmt;
  FStmt = nullptr;
  if (FCursorMeta) mysql_free_result(FCursorMeta);
  FCursorMeta = nullptr;
  FCursorFields = nullptr;
  FReading = false;
  if (FRowsComing && FSession->Db && FSession->Pending == this) {
    FSession->Pending = nullptr;
    // Freed half read: the rest is dropped, and the handle closed, only when the connection has
    // something else to do (closing it drops them with it).
    FRowsComing = false;
    FSession->PendingHandle = stmt;
    FSession->PendingBinds = std::move(FCursorBinds);
    FSession->PendingBuffers = std::move(FCursorBuffers);
    return;
  }
  FRowsComing = false;
  if (FSession->Db) MySqlSettle(*FSession);
  mysql_stmt_close(stmt);
}

void MySqlSettle(MySqlSession &session, const MySqlStatement *self) {
  if (MYSQL_STMT *handle = session.PendingHandle) {
    session.PendingHandle = nullptr;
    MySqlDropRows(session, handle);
    mysql_stmt_close(handle);
    session.PendingBinds.clear();
    session.PendingBuffers.clear();
  }
  if (session.Pending && session.Pending != self) session.Pending->Settle();
}

MYSQL_STMT *MySqlPrepare(MySqlSession &session, const std::string &sql) {
  MYSQL *db = session.Db;
  if (!db) throw EDriverError(Format(DbxConsts::SConnectionClosed, {MySqlDriverName}));
  MySqlSettle(session);
  MYSQL_STMT *stmt = mysql_stmt_init(db);
  if (!stmt) MySqlFail(db);
  if (mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    const std::string why = mysql_stmt_error(stmt);
    const int code = static_cast<int>(mysql_stmt_errno(stmt));
    mysql_stmt_close(stmt);
    throw EDriverError(std::string(MySqlDriverName) + ": " + why, code);
  }
  return stmt;
}

void MySqlStatement::Settle() {
  if (FReading) ReadRestIntoMemory();
  else EndStream();
}

MYSQL_STMT *MySqlStatement::Stmt() const {
  if (!FStmt || !FSession->Db) throw EDriverError(Format(DbxConsts::SConnectionClosed, {MySqlDriverName}));
  return FStmt;
}

void MySqlStatement::SetProcedure(std::vector<ProcedureParamDesc> params, bool function) {
  FProcParams = std::move(params);
  FProcedure = true;
  FFunction = function;
}

int MySqlStatement::ParamCount() const {
  Stmt();
  return static_cast<int>(FProcedure ? FProcParams.size() : FParams.size());
}

int MySqlStatement::PlaceholderOf(int index) const {
  if (!FFunction) return index;
  if (FProcParams[static_cast<size_t>(index)].Direction == ParamDirection::Result) return -1;
  int placeholder = 0;
  for (int i = 0; i < index; ++i)
    if (FProcParams[static_cast<size_t>(i)].Direction != ParamDirection::Result) ++placeholder;
  return placeholder;
}

void MySqlStatement::Bind(int index, const Variant &value, TFieldType type) {
  const int count = ParamCount();
  if (index < 0 || index >= count) throw EDriverError(Format(DbxConsts::SParamIndex, {MySqlDriverName, index, count}));
  const int placeholder = PlaceholderOf(index);
  if (placeholder >= 0 && placeholder < static_cast<int>(FParams.size()))
    FParams[static_cast<size_t>(placeholder)] = MySqlParam{value, type};
}

void MySqlStatement::ClearBindings() {
  Stmt();
  for (MySqlParam &p : FParams) p = MySqlParam{};
}

void MySqlStatement::Execute() {
  MYSQL_STMT *stmt = Stmt();
  EndStream();
  MySqlSettle(*FSession, this);
  FRows.clear();
  FPendingError.clear();
  FColumns.clear();
  FOutColumns.clear();
  FOutRow.clear();
  FCurrent = -1;
  FRowsAffected = 0;
  FStreamed = false;
  mysql_stmt_free_result(stmt);

  std::vector<MYSQL_BIND> binds(FParams.size());
  std::vector<MySqlBuffer> buffers(FParams.size());
  for (size_t i = 0; i < FParams.size(); ++i) BindParam(binds[i], buffers[i], FParams[i], static_cast<int>(i));
  if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data())) MySqlStmtFail(stmt);
  // A forward-only SELECT leaves its rows on the connection, read as Next asks for them: no
  // server cursor, which would have the server copy the whole result into a temporary table
  // before the first row. Other statements with rows (CHECK TABLE, EXPLAIN, SHOW ...) and
  // procedure calls, which may send several results, are read whole.
  const bool stream = FForwardOnly && !FProcedure && mysql_stmt_field_count(stmt) > 0 && FSelect;
  // Nothing else can run once the rows come: the catalog is asked first.
  if (stream) LookUpGeneratedColumns();
  if (mysql_stmt_execute(stmt) != 0) FailExecute();
  if (stream && mysql_stmt_field_count(stmt) > 0) {
    OpenStream();
    MarkGeneratedColumns();
    return;
  }

  try {
    ReadResults();
  } catch (...) {
    Discard();
    throw;
  }
  if (const my_ulonglong id = mysql_stmt_insert_id(stmt); id != 0) FSession->LastIdentity = static_cast<int64_t>(id);
  if (FFunction) FColumns.clear();
  if (!FProcedure && !FOutRow.empty() && !FCallMapped) MapCallOutputs();
  MarkGeneratedColumns();
}

// Whatever the server still sends for the statement is read and dropped, and the statement is
// reset, so the connection stays usable for the next statement.
void MySqlStatement::Discard() {
  MYSQL_STMT *stmt = FStmt;
  mysql_stmt_free_result(stmt);
  while (mysql_stmt_more_results(stmt) && mysql_stmt_next_result(stmt) == 0) mysql_stmt_free_result(stmt);
  mysql_stmt_reset(stmt);
}

void MySqlStatement::FailExecute() {
  try {
    MySqlStmtFail(FStmt);  // the message is taken before the reset clears it
  } catch (...) {
    Discard();
    throw;
  }
}

void MySqlStatement::ReadResults() {
  MYSQL_STMT *stmt = FStmt;
  MYSQL *db = FSession->Db;
  bool haveRows = false;
  for (;;) {
    if (mysql_stmt_field_count(stmt) > 0) {
      unsigned int status = 0;
      mariadb_get_infov(db, MARIADB_CONNECTION_SERVER_STATUS, &status);
      std::vector<ColumnDesc> columns;
      std::vector<Row> rows;
      std::vector<MySqlOrigin> origins;
      FetchResult(columns, rows, origins);
      if ((status & SERVER_PS_OUT_PARAMS) || FFunction) {
        FOutColumns = std::move(columns);
        if (!rows.empty()) FOutRow = std::move(rows.front());
      } else if (!haveRows) {  // the first result set a procedure selects; later ones are read and dropped
        FColumns = std::move(columns);
        FRows = std::move(rows);
        if (FOrigins.empty()) FOrigins = std::move(origins);
        haveRows = true;
      }
    } else if (FCountsRows) {
      const my_ulonglong affected = mysql_stmt_affected_rows(stmt);
      if (affected != static_cast<my_ulonglong>(-1)) FRowsAffected = static_cast<int64_t>(affected);
    }
    const int rc = mysql_stmt_next_result(stmt);
    if (rc == -1) break;
    if (rc > 0) MySqlStmtFail(stmt);
  }
}

void MySqlStatement::LookUpGeneratedColumns() {
  if (FGeneratedChecked || FProcedure || FPreparedOrigins.empty()) return;
  if (FOrigins.empty()) FOrigins = FPreparedOrigins;
  MarkGeneratedColumns();
}

// Generated columns cannot be written, and the result metadata does not tell them: they are
// looked up once per statement, after every result has been read.
void MySqlStatement::MarkGeneratedColumns() {
  if (!FGeneratedChecked && !FProcedure && (!FColumns.empty() || !FOrigins.empty())) {
    FGeneratedChecked = true;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> generated;
    for (const MySqlOrigin &origin : FOrigins) {
      if (origin.Table.empty() || generated.count({origin.Schema, origin.Table})) continue;
      std::vector<std::string> &names = generated[{origin.Schema, origin.Table}];
      const auto query = MySqlCatalogStatement(FSession,
                                               "select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA = ? "
                                               "and TABLE_NAME = ? and EXTRA like '%GENERATED%'");
      for (const Row &r : RunCatalogQuery(*query, {origin.Schema, origin.Table}))
        names.push_back(r[0].AsString());
    }
    for (size_t i = 0; i < FOrigins.size(); ++i) {
      const auto it = generated.find({FOrigins[i].Schema, FOrigins[i].Table});
      if (it == generated.end()) continue;
      for (const std::string &n : it->second)
        if (SameText(n, FOrigins[i].Column)) FGeneratedColumns.push_back(i);
    }
  }
  for (size_t i : FGeneratedColumns)
    if (i < FColumns.size()) FColumns[i].ReadOnly = true;
}

// The OUT result set holds a procedure's OUT and INOUT parameters in order; the procedure's
// parameter modes tell which arguments of the CALL those are, and so which placeholders.
void MySqlStatement::MapCallOutputs() {
  FCallMapped = true;
  FPlainOutSlots.assign(FParams.size(), -1);
  // CALL name(arguments): the arguments are split at the commas outside parentheses.
  const std::vector<TSqlToken> tokens = TokenizeSql(FSql, true, TSqlDialect::MySql());
  size_t k = 0;
  auto skipTrivia = [&] {
    while (k < tokens.size() && tokens[k].IsTrivia()) ++k;
  };
  skipTrivia();
  if (k >= tokens.size() || !tokens[k].IsWord("CALL")) return;
  const size_t nameBegin = ++k < tokens.size() ? tokens[k].Offset : FSql.size();
  while (k < tokens.size() && !tokens[k].IsSymbol('(')) ++k;
  if (k >= tokens.size()) return;
  const std::vector<std::string> name = ReadQualifiedName(Trim(FSql.substr(nameBegin, tokens[k].Offset - nameBegin)),
                                                          TSqlDialect::MySql(), TNameWords::AnyText)
                                            .Names();
  std::vector<std::string> args(1);
  int depth = 0;
  for (++k; k < tokens.size(); ++k) {
    const TSqlToken &t = tokens[k];
    if (t.IsSymbol('(')) ++depth;
    if (t.IsSymbol(')') && depth-- == 0) break;
    if (t.IsSymbol(',') && depth == 0) args.emplace_back();
    else args.back() += TokenText(FSql, t);
  }
  const auto query = MySqlCatalogStatement(FSession,
                                           "select PARAMETER_MODE from information_schema.PARAMETERS where SPECIFIC_SCHEMA = "
                                           "coalesce(nullif(?, ''), database()) and SPECIFIC_NAME = ? and ROUTINE_TYPE = "
                                           "'PROCEDURE' order by ORDINAL_POSITION");
  const auto modes = RunCatalogQuery(*query, {name.size() > 1 ? name[name.size() - 2] : std::string(), name.back()});
  int placeholder = 0, slot = 0;
  for (size_t a = 0; a < args.size(); ++a) {
    const std::string mode = a < modes.size() && !modes[a][0].IsNull() ? modes[a][0].AsString() : "IN";
    const bool out = SameText(mode, "OUT") || SameText(mode, "INOUT");
    if (out && Trim(args[a]) == "?" && placeholder < static_cast<int>(FPlainOutSlots.size()))
      FPlainOutSlots[static_cast<size_t>(placeholder)] = slot;
    if (out) ++slot;
    placeholder += CountPlaceholders(args[a], TSqlDialect::MySql());
  }
}

void MySqlStatement::FetchResult(std::vector<ColumnDesc> &columns, std::vector<Row> &rows,
                                 std::vector<MySqlOrigin> &origins) {
  MYSQL_STMT *stmt = FStmt;
  MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
  if (!meta) MySqlStmtFail(stmt);
  const unsigned count = mysql_num_fields(meta);
  const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
  struct Closer {
    MYSQL_STMT *Stmt;
    MYSQL_RES *Meta;
    ~Closer() {
      mysql_stmt_free_result(Stmt);
      mysql_free_result(Meta);
    }
  } closer{stmt, meta};
  if (mysql_stmt_store_result(stmt) != 0) MySqlStmtFail(stmt);
  for (unsigned i = 0; i < count; ++i) {
    columns.push_back(MySqlColumnOf(fields[i]));
    origins.push_back({fields[i].db ? fields[i].db : "", fields[i].org_table ? fields[i].org_table : "",
                       fields[i].org_name ? fields[i].org_name : ""});
  }
  std::vector<MYSQL_BIND> binds(count);
  std::vector<MySqlBuffer> buffers(count);
  for (unsigned i = 0; i < count; ++i) BindResult(binds[i], buffers[i], fields[i]);
  if (mysql_stmt_bind_result(stmt, binds.data()) != 0) MySqlStmtFail(stmt);
  for (;;) {
    const int rc = mysql_stmt_fetch(stmt);
    if (rc == MYSQL_NO_DATA) break;
    if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) MySqlStmtFail(stmt);
    rows.push_back(FetchedRow(binds, buffers, fields, columns));
  }
}

Row MySqlStatement::FetchedRow(std::vector<MYSQL_BIND> &binds, std::vector<MySqlBuffer> &buffers,
                               const MYSQL_FIELD *fields, const std::vector<ColumnDesc> &columns) {
  const size_t count = columns.size();
  Row row;
  row.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    MySqlBuffer &b = buffers[i];
    if (IsVariableLength(fields[i])) {
      b.Bytes.clear();
      if (!b.IsNull && b.Length > 0) {
        // Variable-length values come by their length, which the fetch has just reported.
        b.Bytes.resize(b.Length);
        MYSQL_BIND one = binds[i];
        one.buffer = b.Bytes.data();
        one.buffer_length = b.Length;
        if (mysql_stmt_fetch_column(FStmt, &one, i, 0) != 0) MySqlStmtFail(FStmt);
      }
    }
    row.push_back(FetchedValue(b, fields[i], columns[i]));
  }
  return row;
}

// ---- Rows read as asked for

namespace {

// Rows read and dropped before a dropped result is stopped on the server: about as long as
// stopping it takes.
constexpr int DropReadRows = 2000;

// Asks the server, over a connection of its own, to stop the query the connection runs; a
// query that has ended meanwhile is not found, and nothing else is touched.
void StopRunningQuery(MySqlSession &session) {
  std::string why;
  int code = 0;
  MYSQL *side = MySqlConnect(session.Params, why, code);
  if (!side) return;
  const std::string find = "select QUERY_ID from information_schema.PROCESSLIST where ID = " +
                           IntToStr(static_cast<int64_t>(mysql_thread_id(session.Db)));
  std::string queryId;
  if (mysql_real_query(side, find.data(), static_cast<unsigned long>(find.size())) == 0)
    if (MYSQL_RES *res = mysql_store_result(side)) {
      if (MYSQL_ROW row = mysql_fetch_row(res); row && row[0]) queryId = row[0];
      mysql_free_result(res);
    }
  if (!queryId.empty() && queryId.find_first_not_of("0123456789") == std::string::npos) {
    const std::string kill = "kill query id " + queryId;
    mysql_real_query(side, kill.data(), static_cast<unsigned long>(kill.size()));
  }
  mysql_close(side);
}

}  // namespace

void MySqlDropRows(MySqlSession &session, MYSQL_STMT *stmt) {
  for (int i = 0; i < DropReadRows; ++i) {
    const int rc = mysql_stmt_fetch(stmt);
    if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) {
      mysql_stmt_reset(stmt);  // the end, or a failure that ended the rows
      return;
    }
  }
  StopRunningQuery(session);
  // Resetting reads what the server still sends (the rows on their way, then the end the stop
  // gives) and drops it; the bound parameters stay.
  mysql_stmt_reset(stmt);
}

void MySqlStatement::OpenStream() {
  MYSQL_STMT *stmt = FStmt;
  FRowsComing = FReading = FStreamed = true;
  FSession->Pending = this;
  FCursorMeta = mysql_stmt_result_metadata(stmt);
  if (!FCursorMeta) {
    try {
      MySqlStmtFail(stmt);
    } catch (...) {
      EndStream();
      throw;
    }
  }
  const unsigned count = mysql_num_fields(FCursorMeta);
  FCursorFields = mysql_fetch_fields(FCursorMeta);
  std::vector<MySqlOrigin> origins;
  for (unsigned i = 0; i < count; ++i) {
    const MYSQL_FIELD &f = FCursorFields[i];
    FColumns.push_back(MySqlColumnOf(f));
    origins.push_back({f.db ? f.db : "", f.org_table ? f.org_table : "", f.org_name ? f.org_name : ""});
  }
  if (FOrigins.empty()) FOrigins = std::move(origins);
  FCursorBinds.assign(count, MYSQL_BIND{});
  FCursorBuffers.assign(count, MySqlBuffer{});
  for (unsigned i = 0; i < count; ++i) BindResult(FCursorBinds[i], FCursorBuffers[i], FCursorFields[i]);
  if (count > 0 && mysql_stmt_bind_result(stmt, FCursorBinds.data()) != 0) {
    try {
      MySqlStmtFail(stmt);
    } catch (...) {
      EndStream();
      throw;
    }
  }
}

bool MySqlStatement::FetchStreamRow(Row &row) {
  const int rc = mysql_stmt_fetch(FStmt);
  if (rc == MYSQL_NO_DATA) {
    FRowsComing = false;  // the server has sent the end: the connection is free again
    EndStream();
    return false;
  }
  if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) {
    // The server's failure half way through the rows ends them; the client library leaves its
    // message on the connection rather than on the statement.
    FRowsComing = false;
    try {
      if (mysql_stmt_errno(FStmt) == 0 && FSession->Db && mysql_errno(FSession->Db) != 0) MySqlFail(FSession->Db);
      MySqlStmtFail(FStmt);
    } catch (const EDriverError &) {
      EndStream();
      throw;
    }
  }
  row = FetchedRow(FCursorBinds, FCursorBuffers, FCursorFields, FColumns);
  return true;
}

void MySqlStatement::EndStream() {
  if (FSession->Pending == this) FSession->Pending = nullptr;
  if (FRowsComing && FStmt && FSession->Db) MySqlDropRows(*FSession, FStmt);
  FRowsComing = FReading = false;
  if (FCursorMeta) mysql_free_result(FCursorMeta);
  FCursorMeta = nullptr;
  FCursorFields = nullptr;
}

// Another command needs the connection: the reader goes on from the same row, over the rest in
// memory. A failure met on the way is raised by the Next that passes the rows read.
void MySqlStatement::ReadRestIntoMemory() {
  std::vector<Row> rows;
  if (FCurrent == 0 && !FRows.empty()) rows.push_back(std::move(FRows.front()));
  try {
    Row row;
    while (FetchStreamRow(row)) rows.push_back(std::move(row));
  } catch (const std::exception &e) {
    FPendingError = e.what();
  }
  FRows = std::move(rows);
}

Variant MySqlStatement::OutputValue(int index) const {
  if (!FProcedure) {
    if (index < 0 || index >= static_cast<int>(FPlainOutSlots.size()) || FPlainOutSlots[static_cast<size_t>(index)] < 0)
      return Unassigned;
    const size_t slot = static_cast<size_t>(FPlainOutSlots[static_cast<size_t>(index)]);
    return slot < FOutRow.size() && slot < FOutColumns.size() ? ReadValue(FOutRow[slot], FOutColumns[slot]) : Unassigned;
  }
  if (index < 0 || index >= static_cast<int>(FProcParams.size())) return Unassigned;
  const ParamDirection d = FProcParams[static_cast<size_t>(index)].Direction;
  size_t slot = 0;
  if (FFunction) {
    if (d != ParamDirection::Result) return Unassigned;
  } else {
    if (d != ParamDirection::Output && d != ParamDirection::InputOutput) return Unassigned;
    // The OUT result set holds the OUT and INOUT parameters in call order.
    for (int i = 0; i < index; ++i) {
      const ParamDirection e = FProcParams[static_cast<size_t>(i)].Direction;
      if (e == ParamDirection::Output || e == ParamDirection::InputOutput) ++slot;
    }
  }
  if (slot >= FOutRow.size() || slot >= FOutColumns.size()) return Unassigned;
  return ReadValue(FOutRow[slot], FOutColumns[slot]);
}

// Closed half read, the rows still coming are left on the connection until it has something
// else to do: reading and dropping them costs as much as reading them, and a connection that
// closes next drops them with it.
void MySqlStatement::Close() {
  FReading = false;
  if (FCursorMeta) mysql_free_result(FCursorMeta);
  FCursorMeta = nullptr;
  FCursorFields = nullptr;
  if (!FRowsComing) EndStream();
  FPendingError.clear();
  ClearRows();
}

// ---- Bulk execute

namespace {

constexpr size_t BulkChunkRows = 500;

size_t FixedSizeOf(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_TINY: return sizeof(signed char);
    case MYSQL_TYPE_LONGLONG: return sizeof(int64_t);
    case MYSQL_TYPE_DOUBLE: return sizeof(double);
    case MYSQL_TYPE_FLOAT: return sizeof(float);
    // Times, texts and bytes go as an array of pointers (the client library packs only
    // numbers side by side).
    default: return 0;
  }
}

bool IsTimeType(enum_field_types type) {
  return type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_TIME || type == MYSQL_TYPE_DATETIME ||
         type == MYSQL_TYPE_TIMESTAMP;
}

bool InTransaction(MYSQL *db) {
  unsigned int status = 0;
  mariadb_get_infov(db, MARIADB_CONNECTION_SERVER_STATUS, &status);
  return (status & SERVER_STATUS_IN_TRANS) != 0;
}

}  // namespace

bool MySqlBulkSupported(MYSQL *db) {
  unsigned long capabilities = 0, extended = 0;
  if (!db || mariadb_get_infov(db, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) != 0 ||
      mariadb_get_infov(db, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) != 0)
    return false;
  // A MySQL server (CLIENT_MYSQL) has no array execute; MariaDB says so in its extended flags.
  return !(capabilities & CLIENT_MYSQL) && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

bool MySqlStatement::ExecuteArray(const std::vector<std::vector<Variant>> &rows, size_t from, size_t count,
                                  const std::vector<TFieldType> &types, std::string &error) {
  MYSQL_STMT *stmt = Stmt();
  const size_t columns = FParams.size();
  // The arrays are kept from chunk to chunk: after the first chunk they are refilled in place.
  FArray.resize(columns);
  FArrayBinds.resize(columns);
  try {
    for (size_t c = 0; c < columns; ++c) {
      const TFieldType type = c < types.size() ? types[c] : ftUnknown;
      MySqlArrayColumn &column = FArray[c];
      column.Indicators.assign(count, STMT_INDICATOR_NONE);
      column.Arena.clear();
      column.Offsets.assign(count, 0);
      column.Lengths.assign(count, 0);
      bool typed = false;
      enum_field_types bufferType = MYSQL_TYPE_NULL;
      bool isUnsigned = false;
      size_t size = 0;
      for (size_t r = 0; r < count; ++r) {
        const std::vector<Variant> &row = rows[from + r];
        const Variant &value = c < row.size() ? row[c] : Unassigned;
        // Unassigned: the column's DEFAULT, as though the insert left the column out.
        if (value.IsEmpty()) {
          column.Indicators[r] = STMT_INDICATOR_DEFAULT;
          continue;
        }
        if (value.IsNull()) {
          column.Indicators[r] = STMT_INDICATOR_NULL;
          continue;
        }
        // Each value through the ordinary binding, so arrays carry exactly what a single
        // execute would send.
        MYSQL_BIND single;
        BindParam(single, FScratch, MySqlParam{value, type}, static_cast<int>(c));
        if (!typed) {
          typed = true;
          bufferType = single.buffer_type;
          isUnsigned = single.is_unsigned;
          size = FixedSizeOf(bufferType);
          if (size > 0) column.Fixed.resize(size * count);
          else if (IsTimeType(bufferType)) column.Times.resize(count);
        } else if (bufferType != single.buffer_type || isUnsigned != single.is_unsigned) {
          error = "values of several kinds in one column";
          return false;  // a column whose values change their kind: one row at a time
        }
        if (size > 0) {
          std::memcpy(&column.Fixed[r * size], single.buffer, size);
        } else if (IsTimeType(bufferType)) {
          column.Times[r] = FScratch.Time;
        } else {
          column.Offsets[r] = column.Arena.size();
          column.Lengths[r] = single.buffer_length;
          column.Arena.append(static_cast<const char *>(single.buffer), single.buffer_length);
        }
      }
      MYSQL_BIND &bind = FArrayBinds[c];
      std::memset(&bind, 0, sizeof bind);
      bind.u.indicator = column.Indicators.data();
      if (!typed) {
        // Every value NULL or DEFAULT: the indicators say all; the values are empty texts.
        bufferType = MYSQL_TYPE_STRING;
        size = 0;
      }
      bind.buffer_type = bufferType;
      bind.is_unsigned = isUnsigned;
      if (size > 0) {
        bind.buffer = column.Fixed.data();
      } else {
        column.Pointers.assign(count, nullptr);
        for (size_t r = 0; r < count; ++r) {
          if (column.Indicators[r] != STMT_INDICATOR_NONE) continue;
          column.Pointers[r] = IsTimeType(bufferType) ? reinterpret_cast<char *>(&column.Times[r])
                                                      : column.Arena.data() + column.Offsets[r];
        }
        bind.buffer = column.Pointers.data();
        if (!IsTimeType(bufferType)) bind.length = column.Lengths.data();
      }
    }
  } catch (const std::exception &e) {
    error = e.what();
    return false;
  }
  unsigned int size = static_cast<unsigned int>(count);
  const bool done = mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &size) == 0 &&
                    (FArrayBinds.empty() || mysql_stmt_bind_param(stmt, FArrayBinds.data()) == 0) &&
                    mysql_stmt_execute(stmt) == 0;
  if (done) {
    mysql_stmt_free_result(stmt);
    if (const my_ulonglong id = mysql_stmt_insert_id(stmt); id != 0) FSession->LastIdentity = static_cast<int64_t>(id);
  } else {
    try {
      MySqlStmtFail(stmt);
    } catch (const std::exception &e) {
      error = e.what();
    }
  }
  // Later single executes bind one value per parameter again.
  unsigned int none = 0;
  mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &none);
  return done;
}

Statement::BulkResult MySqlStatement::ExecuteBulk(const std::vector<std::vector<Variant>> &rows,
                                                  const std::vector<TFieldType> &types) {
  Stmt();
  EndStream();
  MySqlSettle(*FSession, this);
  if (FProcedure || FParams.empty() || !MySqlBulkSupported(FSession->Db)) return Statement::ExecuteBulk(rows, types);
  BulkResult result;
  FRows.clear();
  FColumns.clear();
  FCurrent = -1;
  FRowsAffected = 0;
  std::string error;
  for (size_t from = 0; from < rows.size(); from += BulkChunkRows) {
    const size_t count = std::min(BulkChunkRows, rows.size() - from);
    const bool inTransaction = InTransaction(FSession->Db);
    if (ExecuteArray(rows, from, count, types, error)) {
      result.Written += count;
      continue;
    }
    if (count == 1) {
      result.FailedRow = static_cast<long>(from);
      result.Error = error;
      break;
    }
    // A refused array execute is one statement that the server undid as a whole (InnoDB rolls
    // back a failed statement by itself), unless it took the whole transaction with it (a
    // deadlock): then nothing of the chunk may be written again outside it.
    if (inTransaction && !InTransaction(FSession->Db)) {
      result.FailedRow = static_cast<long>(from);
      result.Error = error;
      break;
    }
    // The rows of the refused chunk one at a time, so the failing row reports its own message.
    for (size_t r = from; r < from + count; ++r) {
      if (!ExecuteArray(rows, r, 1, types, error)) {
        result.FailedRow = static_cast<long>(r);
        result.Error = error;
        return result;
      }
      ++result.Written;
    }
  }
  return result;
}

}  // namespace Plexaro::Dbx
