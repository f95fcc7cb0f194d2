// A connection to a MySQL or MariaDB server: opening with the session settings every
// connection needs, preparing exactly one statement, transactions and identities.
#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/StatementText.h"
#include "platform/dbx/drivers/mysql/Driver.h"

namespace Plexaro::Dbx {

namespace {

const char *IsolationSql(TTransIsolationLevel level) {
  switch (level) {
    case xilDIRTYREAD: return "READ UNCOMMITTED";
    case xilREPEATABLEREAD: return "REPEATABLE READ";
    default: return "READ COMMITTED";
  }
}

int Seconds(const DriverParams &params, const char *name, int fallback) {
  const std::string text = Trim(params.Value(name));
  return std::clamp(text.empty() ? fallback : StrToIntDef(text, fallback), 0, 31536000);
}

// Only these statements report rows of their own; DDL that copies a table reports none.
bool CountsRows(const std::string &sql) {
  const std::string word = FirstWord(sql, TSqlDialect::MySql());
  return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE" || word == "CALL" ||
         word == "LOAD";
}

}  // namespace

std::string MySqlFirstStatement(const std::string &sql) {
  // With ANSI_QUOTES and NO_BACKSLASH_ESCAPES the session's literals follow these rules. A
  // semicolon inside BEGIN ... END (a routine's body) or CASE ... END ends nothing. The server
  // itself refuses a second statement as well: this check names the fault and lets trailing
  // semicolons and comments pass.
  int depth = 0;
  std::string previous;  // the last word, upper case
  return SingleStatement(sql, MySqlDriverName, TSqlDialect::MySql(), [&](const TSqlToken &token) {
    if (token.Kind == TSqlTokenKind::Word) {
      const std::string word = UpperCase(token.Value);
      // END closes a BEGIN or a CASE; in END IF, END LOOP, END WHILE and END REPEAT the END
      // closed nothing that was counted, so the word after it gives the level back.
      if (word == "BEGIN" || (word == "CASE" && previous != "END")) ++depth;
      else if (word == "END" && depth > 0) --depth;
      else if (previous == "END" && (word == "IF" || word == "LOOP" || word == "WHILE" || word == "REPEAT")) ++depth;
      previous = word;
    } else if (token.Kind == TSqlTokenKind::String || token.Kind == TSqlTokenKind::QuotedIdentifier) {
      previous.clear();
    }
    return depth == 0;
  });
}

std::string MySqlRoutineName(const std::string &name) {
  // Every part is quoted again, so no text of the name can end the identifier.
  std::string text;
  const TQualifiedName qualified = ReadQualifiedName(Trim(name), TSqlDialect::MySql(), TNameWords::AnyText);
  for (const std::string &part : qualified.Names()) {
    if (!text.empty()) text += ".";
    text += QuoteName(part, '"', '"');
  }
  if (text.empty()) throw EDriverError(std::string(MySqlDriverName) + ": no procedure name is given");
  return text;
}

MYSQL *MySqlConnect(const DriverParams &params, std::string &why, int &code) {
  MYSQL *db = mysql_init(nullptr);
  if (!db) {
    why = "the client library cannot start a connection";
    code = 0;
    return nullptr;
  }
  const unsigned connectTimeout = static_cast<unsigned>(Seconds(params, "ConnectTimeout", 10));
  const unsigned noLocalFiles = 0;
  mysql_optionsv(db, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_optionsv(db, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);  // no file of the client is ever read
  mysql_optionsv(db, MYSQL_SET_CHARSET_NAME, "utf8mb4");

  const std::string host = Trim(params.Value("HostName"));
  const std::string socket = Trim(params.Value("Socket"));
  const std::string database = Trim(params.Value("Database"));
  const std::string user = params.Value("User_Name");
  const std::string password = params.Value("Password");
  const int port = StrToIntDef(Trim(params.Value("Port")), 0);
  // CLIENT_FOUND_ROWS: an update counts the rows it matched, also those it left unchanged.
  // No CLIENT_MULTI_STATEMENTS: the server itself refuses a second statement.
  if (!mysql_real_connect(db, host.empty() ? nullptr : host.c_str(), user.c_str(), password.c_str(),
                          database.empty() ? nullptr : database.c_str(), static_cast<unsigned>(std::max(port, 0)),
                          socket.empty() ? nullptr : socket.c_str(), CLIENT_FOUND_ROWS | CLIENT_MULTI_RESULTS)) {
    const std::string where = !socket.empty() ? "the socket " + socket
                              : host.empty()  ? std::string("the local server")
                                              : host + (port > 0 ? ":" + IntToStr(port) : std::string());
    why = "cannot connect to " + where + ": " + mysql_error(db);
    code = static_cast<int>(mysql_errno(db));
    mysql_close(db);
    return nullptr;
  }
  return db;
}

MySqlConnection::MySqlConnection(const DriverParams &params) : FSession(std::make_shared<MySqlSession>()) {
  std::string why;
  int code = 0;
  MYSQL *db = MySqlConnect(params, why, code);
  if (!db) throw EDriverError(std::string(MySqlDriverName) + ": " + why, code);
  FSession->Params = params;
  FSession->Db = db;
  FSession->DefaultIsolation = params.TransIsolation(MySqlDriverName);
  try {
    const std::string lock = IntToStr(Seconds(params, "LockTimeout", 10));
    // ANSI_QUOTES: "..." quotes names; NO_BACKSLASH_ESCAPES: '...' literals are standard SQL,
    // with doubled quotes as the only escape.
    MySqlRun(db, "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@sql_mode, ''), 'ANSI_QUOTES', 'NO_BACKSLASH_ESCAPES'), "
                 "SESSION innodb_lock_wait_timeout = " + lock + ", SESSION lock_wait_timeout = " + lock);
    MySqlRun(db, std::string("SET SESSION TRANSACTION ISOLATION LEVEL ") + IsolationSql(FSession->DefaultIsolation));
  } catch (...) {
    mysql_close(db);
    FSession->Db = nullptr;
    throw;
  }
}

MySqlConnection::~MySqlConnection() { Close(); }

MYSQL *MySqlConnection::Db() const {
  if (!FSession->Db) throw EDriverError(Format(DbxConsts::SConnectionClosed, {MySqlDriverName}));
  return FSession->Db;
}

std::unique_ptr<MySqlStatement> MySqlConnection::PrepareText(const std::string &sql) {
  MYSQL_STMT *stmt = MySqlPrepare(*FSession, sql);
  return std::make_unique<MySqlStatement>(FSession, stmt, sql, CountsRows(sql));
}

std::unique_ptr<Statement> MySqlConnection::Prepare(const std::string &sql) {
  return PrepareText(MySqlFirstStatement(sql));
}

std::unique_ptr<Statement> MySqlConnection::PrepareProcedure(const std::string &name,
                                                             const std::vector<ProcedureParamDesc> &params) {
  const bool function = std::any_of(params.begin(), params.end(),
                                    [](const ProcedureParamDesc &p) { return p.Direction == ParamDirection::Result; });
  // A procedure takes a placeholder for every parameter (OUT ones too); a function for its
  // arguments, and its value is the one column of the row it yields.
  std::string args;
  for (const ProcedureParamDesc &p : params) {
    if (p.Direction == ParamDirection::Result) continue;
    args += args.empty() ? "?" : ", ?";
  }
  const std::string routine = MySqlRoutineName(name);
  auto st = PrepareText((function ? "SELECT " : "CALL ") + routine + "(" + args + ")");
  st->SetProcedure(params, function);
  return st;
}

void MySqlConnection::BeginTransaction(TTransIsolationLevel isolation) {
  MYSQL *db = Db();
  if (TransactionDepth() > 0) throw EDriverError(Format(DbxConsts::SNestedTransaction, {MySqlDriverName}));
  // Code 0, which a begin without arguments sends, takes the connection's own level.
  const TTransIsolationLevel level =
      isolation == xilDIRTYREAD || isolation == xilREPEATABLEREAD ? isolation : FSession->DefaultIsolation;
  MySqlSettle(*FSession);
  MySqlRun(db, std::string("SET TRANSACTION ISOLATION LEVEL ") + IsolationSql(level));
  MySqlRun(db, "START TRANSACTION");
}

void MySqlConnection::Commit() {
  MYSQL *db = Db();
  if (TransactionDepth() == 0) throw EDriverError(Format(DbxConsts::SNoTransaction, {MySqlDriverName}));
  MySqlSettle(*FSession);
  MySqlRun(db, "COMMIT");
}

void MySqlConnection::Rollback() {
  MYSQL *db = Db();
  if (TransactionDepth() == 0) throw EDriverError(Format(DbxConsts::SNoTransaction, {MySqlDriverName}));
  MySqlSettle(*FSession);
  MySqlRun(db, "ROLLBACK");
}

// The server's own flag: a transaction begun by SQL text counts, and one that DDL ended
// implicitly does not.
int MySqlConnection::TransactionDepth() const {
  if (!FSession->Db) return 0;
  unsigned int status = 0;
  mariadb_get_infov(FSession->Db, MARIADB_CONNECTION_SERVER_STATUS, &status);
  return (status & SERVER_STATUS_IN_TRANS) ? 1 : 0;
}

int64_t MySqlConnection::LastIdentity() {
  Db();
  return FSession->LastIdentity;
}

// MariaDB's list of reserved words, sorted, for names that must be quoted.
bool MySqlConnection::IsReservedWord(std::string_view word) const {
  static const char *const Words[] = {
      "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE", "BETWEEN",
      "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE", "CHAR", "CHARACTER",
      "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT", "CONTINUE", "CONVERT", "CREATE", "CROSS",
      "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR",
      "DATABASE", "DATABASES", "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND", "DEC", "DECIMAL",
      "DECLARE", "DEFAULT", "DELAYED", "DELETE", "DELETE_DOMAIN_ID", "DESC", "DESCRIBE", "DETERMINISTIC",
      "DISTINCT", "DISTINCTROW", "DIV", "DOUBLE", "DO_DOMAIN_IDS", "DROP", "DUAL", "EACH", "ELSE", "ELSEIF",
      "ENCLOSED", "ESCAPED", "EXCEPT", "EXISTS", "EXIT", "EXPLAIN", "FALSE", "FETCH", "FLOAT", "FLOAT4",
      "FLOAT8", "FOR", "FORCE", "FOREIGN", "FROM", "FULLTEXT", "GENERAL", "GRANT", "GROUP", "HAVING",
      "HIGH_PRIORITY", "HOUR_MICROSECOND", "HOUR_MINUTE", "HOUR_SECOND", "IF", "IGNORE", "IGNORE_DOMAIN_IDS",
      "IGNORE_SERVER_IDS", "IN", "INDEX", "INFILE", "INNER", "INOUT", "INSENSITIVE", "INSERT", "INT", "INT1",
      "INT2", "INT3", "INT4", "INT8", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ITERATE", "JOIN",
      "KEY", "KEYS", "KILL", "LEADING", "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES", "LOAD",
      "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LONG", "LONGBLOB", "LONGTEXT", "LOOP", "LOW_PRIORITY",
      "MASTER_HEARTBEAT_PERIOD", "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH", "MAXVALUE", "MEDIUMBLOB",
      "MEDIUMINT", "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND", "MINUTE_SECOND", "MOD", "MODIFIES",
      "NATURAL", "NOT", "NO_WRITE_TO_BINLOG", "NULL", "NUMERIC", "OFFSET", "ON", "OPTIMIZE", "OPTION",
      "OPTIONALLY", "OR", "ORDER", "OUT", "OUTER", "OUTFILE", "OVER", "PAGE_CHECKSUM", "PARSE_VCOL_EXPR",
      "PARTITION", "POSITION", "PRECISION", "PRIMARY", "PROCEDURE", "PURGE", "RANGE", "READ", "READS",
      "READ_WRITE", "REAL", "RECURSIVE", "REFERENCES", "REF_SYSTEM_ID", "REGEXP", "RELEASE", "RENAME",
      "REPEAT", "REPLACE", "REQUIRE", "RESIGNAL", "RESTRICT", "RETURN", "RETURNING", "REVOKE", "RIGHT",
      "RLIKE", "ROWS", "ROW_NUMBER", "SCHEMA", "SCHEMAS", "SECOND_MICROSECOND", "SELECT", "SENSITIVE",
      "SEPARATOR", "SET", "SHOW", "SIGNAL", "SLOW", "SMALLINT", "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION",
      "SQLSTATE", "SQLWARNING", "SQL_BIG_RESULT", "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL",
      "STARTING", "STATS_AUTO_RECALC", "STATS_PERSISTENT", "STATS_SAMPLE_PAGES", "STRAIGHT_JOIN", "TABLE",
      "TERMINATED", "THEN", "TINYBLOB", "TINYINT", "TINYTEXT", "TO", "TRAILING", "TRIGGER", "TRUE", "UNDO",
      "UNION", "UNIQUE", "UNLOCK", "UNSIGNED", "UPDATE", "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME",
      "UTC_TIMESTAMP", "VALUES", "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "WHEN", "WHERE", "WHILE",
      "WINDOW", "WITH", "WRITE", "XOR", "YEAR_MONTH", "ZEROFILL"};
  const std::string upper = UpperCase(std::string(word));
  return std::binary_search(std::begin(Words), std::end(Words), upper,
                            [](const auto &a, const auto &b) { return std::string_view(a) < std::string_view(b); });
}

DriverCapabilities MySqlConnection::Capabilities() const {
  DriverCapabilities c;
  c.Transactions = true;
  c.NestedTransactions = false;
  c.SchemaQualifiedNames = true;  // database.table
  c.StoredProcedures = true;
  c.BulkDefaults = FSession->Db && MySqlBulkSupported(FSession->Db);
  return c;
}

void MySqlConnection::Close() {
  MYSQL *db = FSession->Db;
  if (!db) return;
  if (FSession->Pending || FSession->PendingHandle) {
    // Rows are still coming: they go with the connection instead of being read to the end
    // first. Nothing waits for the server any more, and the server rolls back an open
    // transaction of a connection that goes.
    mariadb_cancel(db);
    FSession->Pending = nullptr;
  } else if (TransactionDepth() > 0) {
    mysql_real_query(db, "ROLLBACK", 8);
  }
  if (MYSQL_STMT *handle = FSession->PendingHandle) {
    FSession->PendingHandle = nullptr;
    mysql_stmt_close(handle);
    FSession->PendingBinds.clear();
    FSession->PendingBuffers.clear();
  }
  while (!FSession->Statements.empty()) (*FSession->Statements.begin())->Detach();
  mysql_close(db);
  FSession->Db = nullptr;
}

}  // namespace Plexaro::Dbx
