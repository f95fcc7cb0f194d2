// One prepared MySQL statement. Execute reads every result set to its end at once and keeps
// the rows, so no result is left pending on the connection: a procedure's OUT values arrive
// as a result set of their own, flagged by the server, and are kept apart from its rows.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/SqlText.h"
#include "platform/dbx/drivers/mysql/Driver.h"

namespace Plexaro::Dbx {

MySqlStatement::MySqlStatement(std::shared_ptr<MySqlSession> session, MYSQL_STMT *stmt, std::string sql,
                               bool countsRows)
    : FSession(std::move(session)), FStmt(stmt), FSql(std::move(sql)), FCountsRows(countsRows) {
  FSession->Statements.insert(this);
  FParams.resize(mysql_stmt_param_count(stmt));
}

MySqlStatement::~MySqlStatement() { Detach(); }

void MySqlStatement::Detach() {
  if (!FStmt) return;
  mysql_stmt_close(FStmt);
  FStmt = nullptr;
  FSession->Statements.erase(this);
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
  FRows.clear();
  FColumns.clear();
  FOutColumns.clear();
  FOutRow.clear();
  FCurrent = -1;
  FRowsAffected = 0;
  mysql_stmt_free_result(stmt);

  std::vector<MYSQL_BIND> binds(FParams.size());
  std::vector<MySqlBuffer> buffers(FParams.size());
  for (size_t i = 0; i < FParams.size(); ++i) BindParam(binds[i], buffers[i], FParams[i], static_cast<int>(i));
  if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data())) MySqlStmtFail(stmt);
  if (mysql_stmt_execute(stmt) != 0) MySqlStmtFail(stmt);

  try {
    ReadResults();
  } catch (...) {
    // Whatever the server still sends is read and dropped, so the connection stays usable.
    mysql_stmt_free_result(stmt);
    while (mysql_stmt_next_result(stmt) == 0) mysql_stmt_free_result(stmt);
    throw;
  }
  if (const my_ulonglong id = mysql_stmt_insert_id(stmt); id != 0) FSession->LastIdentity = static_cast<int64_t>(id);
  if (FFunction) FColumns.clear();
  if (!FProcedure && !FOutRow.empty() && !FCallMapped) MapCallOutputs();
  MarkGeneratedColumns();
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

// Generated columns cannot be written, and the result metadata does not tell them: they are
// looked up once per statement, after every result has been read.
void MySqlStatement::MarkGeneratedColumns() {
  if (!FGeneratedChecked && !FProcedure && !FColumns.empty()) {
    FGeneratedChecked = true;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> generated;
    for (const MySqlOrigin &origin : FOrigins) {
      if (origin.Table.empty() || generated.count({origin.Schema, origin.Table})) continue;
      std::vector<std::string> &names = generated[{origin.Schema, origin.Table}];
      for (const Row &r : MySqlQuery(FSession,
                                     "select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA = ? "
                                     "and TABLE_NAME = ? and EXTRA like '%GENERATED%'",
                                     {origin.Schema, origin.Table}))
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
  const std::string &s = FSql;
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  if (!StartsText("CALL", s.substr(i))) return;
  i += 4;
  const size_t open = s.find('(', i);
  const size_t close = s.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return;
  const std::vector<std::string> name = SplitQualifiedName(Trim(s.substr(i, open - i)), '"');
  std::vector<std::string> args;
  std::string current;
  int depth = 0;
  char quote = 0;
  for (size_t k = open + 1; k < close; ++k) {
    const char c = s[k];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      args.push_back(current);
      current.clear();
      continue;
    }
    current.push_back(c);
  }
  args.push_back(current);
  const auto modes = MySqlQuery(FSession,
                                "select PARAMETER_MODE from information_schema.PARAMETERS where SPECIFIC_SCHEMA = "
                                "coalesce(nullif(?, ''), database()) and SPECIFIC_NAME = ? and ROUTINE_TYPE = "
                                "'PROCEDURE' order by ORDINAL_POSITION",
                                {name.size() > 1 ? name[name.size() - 2] : std::string(), name.back()});
  int placeholder = 0, slot = 0;
  for (size_t a = 0; a < args.size(); ++a) {
    const std::string mode = a < modes.size() && !modes[a][0].IsNull() ? modes[a][0].AsString() : "IN";
    const bool out = SameText(mode, "OUT") || SameText(mode, "INOUT");
    if (out && Trim(args[a]) == "?" && placeholder < static_cast<int>(FPlainOutSlots.size()))
      FPlainOutSlots[static_cast<size_t>(placeholder)] = slot;
    if (out) ++slot;
    placeholder += CountPlaceholders(args[a]);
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
          if (mysql_stmt_fetch_column(stmt, &one, i, 0) != 0) MySqlStmtFail(stmt);
        }
      }
      row.push_back(FetchedValue(b, fields[i], columns[i]));
    }
    rows.push_back(std::move(row));
  }
}

bool MySqlStatement::Next() {
  if (FCurrent < static_cast<long>(FRows.size())) ++FCurrent;
  return FCurrent < static_cast<long>(FRows.size());
}

Variant MySqlStatement::Value(int column) const {
  if (FCurrent < 0 || FCurrent >= static_cast<long>(FRows.size()))
    throw EDriverError(Format(DbxConsts::SNoCurrentRow, {MySqlDriverName}));
  if (column < 0 || column >= static_cast<int>(FColumns.size()))
    throw EDriverError(Format(DbxConsts::SColumnIndex, {MySqlDriverName, column, static_cast<int>(FColumns.size())}));
  return ReadValue(FRows[static_cast<size_t>(FCurrent)][static_cast<size_t>(column)], FColumns[static_cast<size_t>(column)]);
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

void MySqlStatement::Close() {
  FRows.clear();
  FCurrent = -1;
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

}  // namespace

bool MySqlStatement::ExecuteArray(const std::vector<std::vector<Variant>> &rows, size_t from, size_t count,
                                  const std::vector<TFieldType> &types) {
  MYSQL_STMT *stmt = Stmt();
  const size_t columns = FParams.size();
  // Each value through the ordinary binding first, so arrays carry exactly what a single
  // execute would send.
  std::vector<MySqlBuffer> buffers(count * columns);
  std::vector<MYSQL_BIND> singles(count * columns);
  std::vector<MYSQL_BIND> binds(columns);
  std::vector<std::vector<char>> fixed(columns);
  std::vector<std::vector<char *>> pointers(columns);
  std::vector<std::vector<unsigned long>> lengths(columns);
  std::vector<std::vector<char>> indicators(columns, std::vector<char>(count, STMT_INDICATOR_NONE));
  for (size_t c = 0; c < columns; ++c) {
    const TFieldType type = c < types.size() ? types[c] : ftUnknown;
    bool typed = false;
    for (size_t r = 0; r < count; ++r) {
      const std::vector<Variant> &row = rows[from + r];
      MYSQL_BIND &single = singles[r * columns + c];
      BindParam(single, buffers[r * columns + c], MySqlParam{c < row.size() ? row[c] : Variant::Null(), type},
                static_cast<int>(c));
      if (single.buffer_type == MYSQL_TYPE_NULL) {
        indicators[c][r] = STMT_INDICATOR_NULL;
        continue;
      }
      if (!typed) {
        binds[c] = single;
        typed = true;
      } else if (binds[c].buffer_type != single.buffer_type || binds[c].is_unsigned != single.is_unsigned) {
        return false;
      }
    }
    MYSQL_BIND &bind = binds[c];
    if (!typed) {
      std::memset(&bind, 0, sizeof bind);
      bind.buffer_type = MYSQL_TYPE_NULL;
    }
    bind.is_null = nullptr;
    bind.length = nullptr;
    bind.u.indicator = indicators[c].data();
    const size_t size = FixedSizeOf(bind.buffer_type);
    if (bind.buffer_type == MYSQL_TYPE_NULL) {
      bind.buffer = nullptr;
    } else if (size > 0) {
      fixed[c].resize(size * count);
      for (size_t r = 0; r < count; ++r)
        if (indicators[c][r] == STMT_INDICATOR_NONE)
          std::memcpy(&fixed[c][r * size], singles[r * columns + c].buffer, size);
      bind.buffer = fixed[c].data();
    } else {
      pointers[c].resize(count);
      lengths[c].resize(count);
      for (size_t r = 0; r < count; ++r) {
        if (indicators[c][r] != STMT_INDICATOR_NONE) continue;
        const MYSQL_BIND &single = singles[r * columns + c];
        pointers[c][r] = static_cast<char *>(single.buffer);
        lengths[c][r] = single.buffer_length;
      }
      bind.buffer = pointers[c].data();
      bind.length = lengths[c].data();
    }
  }
  unsigned int size = static_cast<unsigned int>(count);
  bool done = mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &size) == 0 &&
              (binds.empty() || mysql_stmt_bind_param(stmt, binds.data()) == 0) && mysql_stmt_execute(stmt) == 0;
  if (done) {
    mysql_stmt_free_result(stmt);
    if (const my_ulonglong id = mysql_stmt_insert_id(stmt); id != 0) FSession->LastIdentity = static_cast<int64_t>(id);
  }
  unsigned int none = 0;
  mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &none);
  return done;
}

Statement::BulkResult MySqlStatement::ExecuteBulk(const std::vector<std::vector<Variant>> &rows,
                                                  const std::vector<TFieldType> &types) {
  Stmt();
  unsigned int status = 0;
  mariadb_get_infov(FSession->Db, MARIADB_CONNECTION_SERVER_STATUS, &status);
  if (FProcedure || !(status & SERVER_STATUS_IN_TRANS) || FParams.empty() || rows.size() < 2)
    return Statement::ExecuteBulk(rows, types);
  BulkResult result;
  FRows.clear();
  FColumns.clear();
  FCurrent = -1;
  FRowsAffected = 0;
  for (size_t from = 0; from < rows.size(); from += BulkChunkRows) {
    const size_t count = std::min(BulkChunkRows, rows.size() - from);
    MySqlRun(FSession->Db, "savepoint plexaro_bulk");
    if (ExecuteArray(rows, from, count, types)) {
      result.Written += count;
      continue;
    }
    // The rows of the refused chunk one at a time: those before the failing one are written
    // again, the failing one reports its own message.
    MySqlRun(FSession->Db, "rollback to savepoint plexaro_bulk");
    const std::vector<std::vector<Variant>> chunk(rows.begin() + static_cast<long>(from),
                                                  rows.begin() + static_cast<long>(from + count));
    const BulkResult single = Statement::ExecuteBulk(chunk, types);
    result.Written += single.Written;
    if (single.FailedRow >= 0) {
      result.FailedRow = static_cast<long>(from) + single.FailedRow;
      result.Error = single.Error;
      break;
    }
  }
  try {
    MySqlRun(FSession->Db, "release savepoint plexaro_bulk");
  } catch (const EDriverError &) {
    // A savepoint that a failed row's rollback took with it is gone already.
  }
  return result;
}

}  // namespace Plexaro::Dbx
