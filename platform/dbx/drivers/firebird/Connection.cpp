// A connection to a Firebird database, through the embedded engine (a file path) or a server
// (host:path): attaching in dialect 3 with UTF8, preparing exactly one statement,
// transactions, identities through RETURNING, and rolling back before detaching.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <set>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/StatementText.h"
#include "platform/dbx/drivers/firebird/Driver.h"

namespace Plexaro::Dbx {

namespace {

bool IsWord(const TSqlToken &token, const char *word) { return token.IsWord(word); }

// The client library takes SIGINT and SIGTERM for itself at the first attach, and with its
// handlers in place neither signal ends the program any more. An attach runs inside this
// guard, which puts back what either signal did before.
class TSignalGuard {
 public:
  TSignalGuard() {
    for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], nullptr, &FBefore[i]);
  }
  ~TSignalGuard() {
    for (size_t i = 0; i < std::size(Signals); ++i) {
      struct sigaction now {};
      sigaction(Signals[i], nullptr, &now);
      if (Handler(now) != Handler(FBefore[i]) || now.sa_flags != FBefore[i].sa_flags)
        sigaction(Signals[i], &FBefore[i], nullptr);
    }
  }
  TSignalGuard(const TSignalGuard &) = delete;
  TSignalGuard &operator=(const TSignalGuard &) = delete;

 private:
  static constexpr int Signals[] = {SIGINT, SIGTERM};
  static void *Handler(const struct sigaction &a) {
    return (a.sa_flags & SA_SIGINFO) ? reinterpret_cast<void *>(a.sa_sigaction) : reinterpret_cast<void *>(a.sa_handler);
  }
  struct sigaction FBefore[std::size(Signals)] {};
};

std::mutex &AttachMutex() {
  static std::mutex m;
  return m;
}

// The attachments of the process. The client library tears itself down at exit, and the
// driver's objects may be freed later than that (by the program's own finalization): each
// attachment still open is detached by a handler registered after the first attach, which
// therefore runs before the client library's teardown.
struct TLiveSessions {
  std::mutex Lock;
  std::set<FirebirdSession *> Sessions;
};

TLiveSessions &LiveSessions() {
  static TLiveSessions live;
  return live;
}

void DetachAtExit() {
  TLiveSessions &live = LiveSessions();
  const std::lock_guard lock(live.Lock);
  while (!live.Sessions.empty()) {
    FirebirdSession *session = *live.Sessions.begin();
    live.Sessions.erase(live.Sessions.begin());
    FirebirdDetach(*session);
  }
}

void AddLiveSession(FirebirdSession *session) {
  static std::once_flag registered;
  TLiveSessions &live = LiveSessions();
  std::call_once(registered, [] { std::atexit(DetachAtExit); });
  const std::lock_guard lock(live.Lock);
  live.Sessions.insert(session);
}

void RemoveLiveSession(FirebirdSession *session) {
  TLiveSessions &live = LiveSessions();
  const std::lock_guard lock(live.Lock);
  live.Sessions.erase(session);
}

}  // namespace

void FirebirdDetach(FirebirdSession &session) {
  if (!session.Db) return;
  ISC_STATUS_ARRAY status;
  // Cursors of statements' own transactions end before the attachment does.
  for (FirebirdStatement *statement : session.Statements) statement->Close();
  if (session.Tr) isc_rollback_transaction(status, &session.Tr);
  session.Tr = 0;
  while (!session.Statements.empty()) (*session.Statements.begin())->Detach();
  isc_detach_database(status, &session.Db);
  session.Db = 0;
}

std::string FirebirdFirstStatement(const std::string &sql) {
  // A semicolon inside BEGIN ... END (a procedure's body, EXECUTE BLOCK) or CASE ... END ends
  // nothing. The server parses one statement only: this check names the fault and lets
  // trailing semicolons and comments pass.
  int depth = 0;
  // A procedure, trigger, function or package, and EXECUTE BLOCK, declare their variables
  // between AS and the body's BEGIN: those semicolons belong to the body too.
  std::vector<std::string> head;  // the statement's first words
  bool module = false, declarations = false;
  return SingleStatement(sql, FirebirdDriverName, TSqlDialect::Firebird(), [&](const TSqlToken &token) {
    if (token.Kind != TSqlTokenKind::Word) return depth == 0 && !declarations;
    const std::string word = UpperCase(token.Value);
    if (head.size() < 4) {
      head.push_back(word);
      const std::string h = head.front();
      module = (h == "EXECUTE" && head.size() > 1 && head[1] == "BLOCK") ||
               ((h == "CREATE" || h == "ALTER" || h == "RECREATE") &&
                std::any_of(head.begin() + 1, head.end(), [](const std::string &w) {
                  return w == "PROCEDURE" || w == "TRIGGER" || w == "FUNCTION" || w == "PACKAGE";
                }));
    }
    if (module && word == "AS" && depth == 0) {
      declarations = true;
      module = false;
    }
    if (word == "BEGIN" || word == "CASE") {
      ++depth;
      declarations = false;
    } else if (word == "END" && depth > 0) {
      --depth;
    }
    return depth == 0 && !declarations;
  });
}

std::string FirebirdStoredName(const std::string &name) {
  const std::string t = Trim(name);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return StringReplaceAll(t.substr(1, t.size() - 2), "\"\"", "\"");
  return UpperCase(t);
}

FirebirdConnection::FirebirdConnection(const DriverParams &params) : FSession(std::make_shared<FirebirdSession>()) {
  const std::string database = Trim(params.Value("Database"));
  if (database.empty()) throw EDriverError(std::string(FirebirdDriverName) + ": the parameter Database names no database");
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  auto add = [&](int item, const std::string &value) {
    if (value.empty()) return;
    dpb += static_cast<char>(item);
    dpb += static_cast<char>(std::min<size_t>(value.size(), 255));
    dpb += value.substr(0, 255);
  };
  add(isc_dpb_user_name, params.Value("User_Name"));
  add(isc_dpb_password, params.Value("Password"));
  add(isc_dpb_sql_role_name, params.Value("Role"));
  add(isc_dpb_lc_ctype, "UTF8");
  dpb += static_cast<char>(isc_dpb_sql_dialect);
  dpb += static_cast<char>(4);
  dpb += std::string("\x03\x00\x00\x00", 4);
  ISC_STATUS_ARRAY status;
  isc_db_handle db = 0;
  {
    const std::lock_guard lock(AttachMutex());
    const TSignalGuard signals;
    isc_attach_database(status, 0, database.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
  }
  if (status[0] == 1 && status[1]) FirebirdFail(status, "cannot open the database \"" + database + "\": ");
  FSession->Db = db;
  AddLiveSession(FSession.get());
  FSession->DefaultIsolation = params.TransIsolation(FirebirdDriverName);
  const std::string lock = Trim(params.Value("LockTimeout"));
  FSession->LockTimeout = std::clamp(lock.empty() ? 10 : StrToIntDef(lock, 10), 0, 32767);
}

FirebirdConnection::~FirebirdConnection() { Close(); }

void FirebirdConnection::CheckOpen() const {
  if (!FSession->Db) throw EDriverError(Format(DbxConsts::SConnectionClosed, {FirebirdDriverName}));
}

std::string FirebirdConnection::WithIdentityReturning(const std::string &sql) {
  // INSERT INTO t [(columns)] VALUES (...) or DEFAULT VALUES, without RETURNING of its own.
  const std::vector<TSqlToken> t = TokenizeSql(sql, false, TSqlDialect::Firebird());
  if (t.size() < 4 || !IsWord(t[0], "INSERT") || !IsWord(t[1], "INTO")) return {};
  for (const TSqlToken &k : t)
    if (IsWord(k, "RETURNING")) return {};
  // The table as stored: quoted as written, a word in upper case.
  const std::string table = t[2].Kind == TSqlTokenKind::Word ? UpperCase(t[2].Value) : t[2].Identifier();
  if (table.empty()) return {};
  size_t i = 3;
  if (t[i].IsSymbol('(')) {
    int depth = 0;
    for (; i < t.size(); ++i) {
      if (t[i].IsSymbol('(')) ++depth;
      if (t[i].IsSymbol(')') && --depth == 0) break;
    }
    ++i;
  }
  if (i >= t.size() || !(IsWord(t[i], "VALUES") || IsWord(t[i], "DEFAULT"))) return {};
  const auto identity = CatalogQuery(
      "select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ? "
                                      "and RDB$IDENTITY_TYPE is not null order by RDB$FIELD_POSITION",
                                      {table});
  if (identity.empty()) return {};
  return sql + " RETURNING " + QuoteIdentifier(identity.front()[0].AsString());
}

std::unique_ptr<Statement> FirebirdConnection::Prepare(const std::string &sql) {
  CheckOpen();
  const std::string text = FirebirdFirstStatement(sql);
  const std::vector<TSqlToken> tokens = TokenizeSql(text, false, TSqlDialect::Firebird());
  if (!tokens.empty() && (IsWord(tokens[0], "COMMIT") || IsWord(tokens[0], "ROLLBACK") ||
                          (IsWord(tokens[0], "SET") && tokens.size() > 1 && IsWord(tokens[1], "TRANSACTION"))))
    throw EDriverError(std::string(FirebirdDriverName) +
                       ": transactions are begun, committed and rolled back through the connection, not by SQL text");
  const std::string withIdentity = WithIdentityReturning(text);
  if (!withIdentity.empty()) {
    try {
      auto st = std::make_unique<FirebirdStatement>(FSession, withIdentity);
      st->SetIdentityReturning();
      return st;
    } catch (const EDriverError &) {
      // The statement as written says why it cannot be prepared.
    }
  }
  return std::make_unique<FirebirdStatement>(FSession, text);
}

std::unique_ptr<Statement> FirebirdConnection::PrepareProcedure(const std::string &name,
                                                                const std::vector<ProcedureParamDesc> &params) {
  CheckOpen();
  const std::string stored = FirebirdStoredName(name);
  if (stored.empty()) throw EDriverError(std::string(FirebirdDriverName) + ": no procedure name is given");
  // RDB$PROCEDURE_TYPE 1: selectable (it suspends rows), 2: executable.
  const auto kind = CatalogQuery(
      "select coalesce(RDB$PROCEDURE_TYPE, 0) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = ? "
                                  "and RDB$PACKAGE_NAME is null",
                                  {stored});
  FirebirdCall call;
  call.Params = params;
  call.Selectable = !kind.empty() && kind.front()[0].AsInteger() == 1;
  std::string args;
  for (const ProcedureParamDesc &p : params)
    if (p.Direction == ParamDirection::Input || p.Direction == ParamDirection::InputOutput) args += args.empty() ? "?" : ", ?";
  const std::string target = QuoteIdentifier(stored) + (args.empty() ? std::string() : "(" + args + ")");
  auto st = std::make_unique<FirebirdStatement>(FSession,
                                                (call.Selectable ? "SELECT * FROM " : "EXECUTE PROCEDURE ") + target);
  st->SetCall(std::move(call));
  return st;
}

void FirebirdConnection::BeginTransaction(TTransIsolationLevel isolation) {
  CheckOpen();
  if (FSession->Tr) throw EDriverError(Format(DbxConsts::SNestedTransaction, {FirebirdDriverName}));
  // Code 0, which a begin without arguments sends, takes the connection's own level.
  const TTransIsolationLevel level =
      isolation == xilDIRTYREAD || isolation == xilREPEATABLEREAD ? isolation : FSession->DefaultIsolation;
  const std::string tpb = FirebirdTpb(level, FSession->LockTimeout, false);
  struct {
    isc_db_handle *Db;
    long TpbLength;
    const char *Tpb;
  } teb{&FSession->Db, static_cast<long>(tpb.size()), tpb.data()};
  ISC_STATUS_ARRAY status;
  isc_tr_handle tr = 0;
  isc_start_multiple(status, &tr, 1, &teb);
  FirebirdCheck(status);
  FSession->Tr = tr;
}

void FirebirdConnection::Commit() {
  CheckOpen();
  if (!FSession->Tr) throw EDriverError(Format(DbxConsts::SNoTransaction, {FirebirdDriverName}));
  for (FirebirdStatement *statement : FSession->Statements) statement->Materialize();
  ISC_STATUS_ARRAY status;
  isc_commit_transaction(status, &FSession->Tr);  // a failed commit leaves the transaction open
  FirebirdCheck(status);
}

void FirebirdConnection::Rollback() {
  CheckOpen();
  if (!FSession->Tr) throw EDriverError(Format(DbxConsts::SNoTransaction, {FirebirdDriverName}));
  for (FirebirdStatement *statement : FSession->Statements) statement->Materialize();
  ISC_STATUS_ARRAY status;
  isc_rollback_transaction(status, &FSession->Tr);
  FirebirdCheck(status);
}

int64_t FirebirdConnection::LastIdentity() {
  CheckOpen();
  return FSession->LastIdentity;
}

// Firebird's list of reserved words (3.0, with the words later versions add), sorted, for names that must be quoted.
bool FirebirdConnection::IsReservedWord(std::string_view word) const {
  static const char *const Words[] = {
      "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
      "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHARACTER", "CHARACTER_LENGTH",
      "CHAR_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR",
      "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE",
      "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR",
      "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC",
      "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL",
      "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GDSCODE",
      "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE", "INSERT",
      "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG", "LOWER", "MAX",
      "MAXIMUM_SEGMENT", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT",
      "NULL", "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER",
      "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE", "RDB$DB_KEY",
      "RDB$RECORD_VERSION", "REAL", "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX",
      "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY",
      "REGR_SYY", "RELEASE", "RETURN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW",
      "ROWS", "ROW_COUNT", "SAVEPOINT", "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR",
      "SMALLINT", "SOME", "SQLCODE", "SQLSTATE", "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN",
      "TIME", "TIMESTAMP", "TO", "TRAILING", "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN",
      "UPDATE", "UPDATING", "UPPER", "USER", "USING", "VALUE", "VALUES", "VARCHAR", "VARIABLE", "VARYING",
      "VAR_POP", "VAR_SAMP", "VIEW", "WHEN", "WHERE", "WHILE", "WITH", "YEAR"};
  const std::string upper = UpperCase(std::string(word));
  return std::binary_search(std::begin(Words), std::end(Words), upper,
                            [](const auto &a, const auto &b) { return std::string_view(a) < std::string_view(b); });
}

DriverCapabilities FirebirdConnection::Capabilities() const {
  DriverCapabilities c;
  c.Transactions = true;
  c.NestedTransactions = false;
  c.SchemaQualifiedNames = false;  // no schemas
  c.StoredProcedures = true;
  return c;
}

void FirebirdConnection::Close() {
  if (!FSession->Db) return;
  RemoveLiveSession(FSession.get());
  FirebirdDetach(*FSession);
}

}  // namespace Plexaro::Dbx
