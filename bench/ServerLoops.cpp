// The client-library loops the batch mover is measured against on MariaDB and on Firebird.
// Each is compiled only where its client library was found; otherwise it reports that.
#include "bench/ServerLoops.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef PLEXARO_BENCH_MYSQL
#include <mysql.h>
#endif
#ifdef PLEXARO_BENCH_FIREBIRD
#include <ibase.h>
#endif

namespace BenchServers {
namespace {

// The one insert both client loops prepare, with six positional parameters in the source's column
// order.
const char *const InsertSql = "insert into T (ID, NAME, QTY, PRICE, STAMP, NOTE) values (?, ?, ?, ?, ?, ?)";

// The source rows in key order, one step at a time; the column values stay valid until the next step.
class SourceRows {
 public:
  // Opens the file read-only and prepares the select. A failure in either throws, and the
  // destructor then still finalizes and closes whatever was made.
  explicit SourceRows(const std::string &file) {
    if (sqlite3_open_v2(file.c_str(), &FDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Fail("open " + file);
    if (sqlite3_prepare_v2(FDb, "select ID, NAME, QTY, PRICE, STAMP, NOTE from T", -1, &FStmt, nullptr) != SQLITE_OK)
      Fail("select");
  }
  ~SourceRows() {
    sqlite3_finalize(FStmt);
    sqlite3_close(FDb);
  }
  SourceRows(const SourceRows &) = delete;
  SourceRows &operator=(const SourceRows &) = delete;

  // True for each row. At the end it returns false, and on a step error it throws with SQLite's
  // message.
  bool Next() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail("select");
    return false;
  }
  bool IsNull(int column) const { return sqlite3_column_type(FStmt, column) == SQLITE_NULL; }
  int64_t Int(int column) const { return sqlite3_column_int64(FStmt, column); }
  double Real(int column) const { return sqlite3_column_double(FStmt, column); }
  // The pointer and Bytes belong to the current row and are overwritten by the next Next.
  const char *Text(int column) const { return reinterpret_cast<const char *>(sqlite3_column_text(FStmt, column)); }
  int Bytes(int column) const { return sqlite3_column_bytes(FStmt, column); }

 private:
  [[noreturn]] void Fail(const std::string &what) const {
    throw std::runtime_error(what + ": " + (FDb ? sqlite3_errmsg(FDb) : "no database"));
  }
  sqlite3 *FDb = nullptr;
  sqlite3_stmt *FStmt = nullptr;
};

// Copies a text value into a fixed buffer, refusing one that does not fit.
size_t CopyText(const SourceRows &rows, int column, char *buffer, size_t size) {
  // Bytes excludes the terminating zero, so a value exactly as long as the buffer still fits;
  // nothing is terminated, and the caller keeps the returned length.
  const size_t length = static_cast<size_t>(rows.Bytes(column));
  if (length > size) throw std::runtime_error("source text longer than the loop's buffer");
  std::memcpy(buffer, rows.Text(column), length);
  return length;
}

}  // namespace

#ifdef PLEXARO_BENCH_MYSQL
// Copies the SQLite rows into the server's T over one prepared statement with autocommit off. With
// arrayRows > 0 it sends up to that many rows per execute; otherwise it sends one row per execute
// into fixed bound buffers. With commitEvery > 0 it commits after that many rows, and a last
// commit takes the remainder.
void MySqlHandLoop(const std::string &sourceFile, const MySqlSettings &settings, int arrayRows, int commitEvery) {
  SourceRows rows(sourceFile);
  MYSQL *db = mysql_init(nullptr);
  if (!db) throw std::runtime_error("mysql_init failed");
  MYSQL_STMT *stmt = nullptr;
  // Closes the statement, if one was made, and the connection before throwing, so each error
  // leaves nothing open.
  auto fail = [&](const std::string &what, const char *message) {
    const std::string text = what + ": " + message;
    if (stmt) mysql_stmt_close(stmt);
    mysql_close(db);
    throw std::runtime_error(text);
  };
  // An empty host or socket goes to the library as null, so the library's default is used.
  auto orNull = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
  if (!mysql_real_connect(db, orNull(settings.Host), settings.User.c_str(), settings.Password.c_str(),
                          settings.Database.c_str(), settings.Port, orNull(settings.Socket), 0))
    fail("connect", mysql_error(db));
  if (mysql_set_character_set(db, "utf8mb4") != 0) fail("character set", mysql_error(db));
  // Autocommit off, so rows only become durable at the explicit commits below.
  if (mysql_autocommit(db, 0) != 0) fail("autocommit", mysql_error(db));
  stmt = mysql_stmt_init(db);
  if (!stmt) fail("statement", mysql_error(db));
  if (mysql_stmt_prepare(stmt, InsertSql, std::strlen(InsertSql)) != 0) fail("prepare", mysql_stmt_error(stmt));

  long long id = 0, qty = 0;
  double price = 0;
  char name[256], stamp[64], note[256];
  unsigned long lengths[6] = {};
  my_bool nulls[6] = {};
  MYSQL_BIND bind[6];
  std::memset(bind, 0, sizeof bind);
  auto number = [&](int i, enum_field_types type, void *buffer) {
    bind[i].buffer_type = type;
    bind[i].buffer = buffer;
    bind[i].is_null = &nulls[i];
  };
  auto text = [&](int i, char *buffer, size_t size) {
    bind[i].buffer_type = MYSQL_TYPE_STRING;
    bind[i].buffer = buffer;
    bind[i].buffer_length = size;
    bind[i].length = &lengths[i];
    bind[i].is_null = &nulls[i];
  };
  if (arrayRows > 0) {
    // Column-wise arrays: numbers side by side, texts as pointers into one buffer per row.
    const size_t n = static_cast<size_t>(arrayRows);
    std::vector<long long> ids(n), qtys(n);
    std::vector<double> prices(n);
    std::vector<std::string> texts(3 * n);
    std::vector<char *> pointers(3 * n);
    std::vector<unsigned long> textLengths(3 * n);
    // One indicator byte per value, laid out by column: column i's indicators for rows 0..n-1 sit
    // at i*n..i*n+n-1.
    std::vector<char> indicators(6 * n);
    auto column = [&](int i, enum_field_types type, void *buffer, unsigned long *length) {
      bind[i].buffer_type = type;
      bind[i].buffer = buffer;
      bind[i].length = length;
      // With arrays, NULL travels through the per-row indicator instead of is_null.
      bind[i].u.indicator = &indicators[static_cast<size_t>(i) * n];
    };
    column(0, MYSQL_TYPE_LONGLONG, ids.data(), nullptr);
    // Each text column gets its own slice of the pointer and length arrays: column 1 at 0, column
    // 4 at n, column 5 at 2n.
    column(1, MYSQL_TYPE_STRING, &pointers[0], &textLengths[0]);
    column(2, MYSQL_TYPE_LONGLONG, qtys.data(), nullptr);
    column(3, MYSQL_TYPE_DOUBLE, prices.data(), nullptr);
    column(4, MYSQL_TYPE_STRING, &pointers[n], &textLengths[n]);
    column(5, MYSQL_TYPE_STRING, &pointers[2 * n], &textLengths[2 * n]);
    const int textColumns[3] = {1, 4, 5};
    bool more = true;
    int inBatch = 0;
    while (more) {
      size_t count = 0;
      // An array ends where a commit is due, so the commits fall where a row loop's would.
      const size_t limit = commitEvery > 0 ? std::min(n, static_cast<size_t>(commitEvery - inBatch)) : n;
      // The assignment to more keeps the source's state: if the array stops at its limit, more
      // stays true and the next array continues.
      while (count < limit && (more = rows.Next())) {
        for (int i = 0; i < 6; ++i) indicators[static_cast<size_t>(i) * n + count] = rows.IsNull(i) ? STMT_INDICATOR_NULL : STMT_INDICATOR_NONE;
        ids[count] = rows.Int(0);
        qtys[count] = rows.Int(2);
        prices[count] = rows.Real(3);
        for (int t = 0; t < 3; ++t) {
          const size_t slot = static_cast<size_t>(t) * n + count;
          const int c = textColumns[t];
          // A NULL text is stored empty, since its Bytes is 0, and its indicator already marks it
          // NULL.
          texts[slot].assign(rows.IsNull(c) ? "" : rows.Text(c), static_cast<size_t>(rows.Bytes(c)));
          // Refreshed after every assign, because the assign can move the string's characters.
          pointers[slot] = texts[slot].data();
          textLengths[slot] = static_cast<unsigned long>(texts[slot].size());
        }
        ++count;
      }
      // The source ran out exactly at an array boundary, so there is nothing left to execute.
      if (count == 0) break;
      unsigned int size = static_cast<unsigned int>(count);
      // The array size and the bind are set again before each execute, because the last array can
      // be shorter than n.
      if (mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &size) != 0) fail("array size", mysql_stmt_error(stmt));
      if (mysql_stmt_bind_param(stmt, bind) != 0) fail("bind", mysql_stmt_error(stmt));
      if (mysql_stmt_execute(stmt) != 0) fail("insert", mysql_stmt_error(stmt));
      inBatch += static_cast<int>(count);
      if (commitEvery > 0 && inBatch == commitEvery) {
        if (mysql_commit(db) != 0) fail("commit", mysql_error(db));
        inBatch = 0;
      }
    }
    // Commits what is left after the last full batch, or everything when commitEvery is 0.
    if (mysql_commit(db) != 0) fail("commit", mysql_error(db));
    mysql_stmt_close(stmt);
    mysql_close(db);
    return;
  }
  number(0, MYSQL_TYPE_LONGLONG, &id);
  text(1, name, sizeof name);
  number(2, MYSQL_TYPE_LONGLONG, &qty);
  number(3, MYSQL_TYPE_DOUBLE, &price);
  text(4, stamp, sizeof stamp);  // the server reads the time stamp from its text
  text(5, note, sizeof note);
  // Bound once: each execute reads the same buffers, lengths and null flags, which the loop
  // rewrites per row.
  if (mysql_stmt_bind_param(stmt, bind) != 0) fail("bind", mysql_stmt_error(stmt));

  int inBatch = 0;
  while (rows.Next()) {
    for (int i = 0; i < 6; ++i) nulls[i] = rows.IsNull(i);
    if (!nulls[0]) id = rows.Int(0);
    // A NULL column's buffer and length are left untouched; the null flag alone decides.
    if (!nulls[1]) lengths[1] = CopyText(rows, 1, name, sizeof name);
    if (!nulls[2]) qty = rows.Int(2);
    if (!nulls[3]) price = rows.Real(3);
    if (!nulls[4]) lengths[4] = CopyText(rows, 4, stamp, sizeof stamp);
    if (!nulls[5]) lengths[5] = CopyText(rows, 5, note, sizeof note);
    if (mysql_stmt_execute(stmt) != 0) fail("insert", mysql_stmt_error(stmt));
    // The counter only moves when commits are asked for; with commitEvery 0 everything waits for
    // the final commit.
    if (commitEvery > 0 && ++inBatch == commitEvery) {
      if (mysql_commit(db) != 0) fail("commit", mysql_error(db));
      inBatch = 0;
    }
  }
  if (mysql_commit(db) != 0) fail("commit", mysql_error(db));
  mysql_stmt_close(stmt);
  mysql_close(db);
}

// Streams T with mysql_use_result, so rows arrive as fetched and none are held. For each non-null
// value it adds its length and first byte, so every value is touched.
long long MySqlWalk(const MySqlSettings &settings) {
  MYSQL *db = mysql_init(nullptr);
  if (!db) throw std::runtime_error("mysql_init failed");
  auto fail = [&](const std::string &what) {
    const std::string text = what + ": " + mysql_error(db);
    mysql_close(db);
    throw std::runtime_error(text);
  };
  auto orNull = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
  if (!mysql_real_connect(db, orNull(settings.Host), settings.User.c_str(), settings.Password.c_str(),
                          settings.Database.c_str(), settings.Port, orNull(settings.Socket), 0))
    fail("connect");
  if (mysql_set_character_set(db, "utf8mb4") != 0) fail("character set");
  const char *sql = "select ID, NAME, QTY, PRICE, STAMP, NOTE from T";
  if (mysql_real_query(db, sql, std::strlen(sql)) != 0) fail("select");
  MYSQL_RES *result = mysql_use_result(db);
  if (!result) fail("use_result");
  long long count = 0, bytes = 0;
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    const unsigned long *lengths = mysql_fetch_lengths(result);
    for (int i = 0; i < 6; ++i)
      if (row[i]) bytes += static_cast<long long>(lengths[i]) + row[i][0];
    ++count;
  }
  // mysql_fetch_row returns null both at the end and on an error, so the error number is checked
  // after the loop.
  const bool failed = mysql_errno(db) != 0;
  mysql_free_result(result);
  if (failed) fail("fetch");
  mysql_close(db);
  // The byte total takes part in the result, so the reads that build it count.
  return bytes >= 0 ? count : -1;
}
#else
void MySqlHandLoop(const std::string &, const MySqlSettings &, int, int) {
  throw std::runtime_error("built without the MariaDB client library");
}
long long MySqlWalk(const MySqlSettings &) { throw std::runtime_error("built without the MariaDB client library"); }
#endif

#ifdef PLEXARO_BENCH_FIREBIRD
namespace {

// fb_interpret writes one message of the status vector per call and moves the pointer on. It
// returns 0 when none is left, so every message ends up joined into the exception's text.
[[noreturn]] void FirebirdFail(const std::string &what, const ISC_STATUS *status) {
  std::string text = what + ":";
  char line[512];
  const ISC_STATUS *vector = status;
  while (fb_interpret(line, sizeof line, &vector) > 0) text += std::string(" ") + line;
  throw std::runtime_error(text);
}

// Each entry is the tag, one length byte, then the bytes. That is why an empty value is left out
// and one over 255 bytes is refused.
void AddDpbText(std::vector<char> &dpb, char tag, const std::string &value) {
  if (value.empty()) return;
  if (value.size() > 255) throw std::runtime_error("connection setting too long");
  dpb.push_back(tag);
  dpb.push_back(static_cast<char>(value.size()));
  dpb.insert(dpb.end(), value.begin(), value.end());
}

}  // namespace

// Attaches with the connection's user, password and UTF8 as the client character set. It prepares
// the insert, rebinds its six parameters to the loop's own variables, executes once per source
// row, and commits every commitEvery rows, starting a new transaction each time.
void FirebirdHandLoop(const std::string &sourceFile, const FirebirdSettings &settings, int commitEvery) {
  SourceRows rows(sourceFile);
  ISC_STATUS_ARRAY status{};
  std::vector<char> dpb{isc_dpb_version1};
  AddDpbText(dpb, isc_dpb_user_name, settings.User);
  AddDpbText(dpb, isc_dpb_password, settings.Password);
  AddDpbText(dpb, isc_dpb_lc_ctype, "UTF8");
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  isc_stmt_handle stmt = 0;
  // Room for six XSQLVARs. sqln is that capacity, and describe_bind reports the real parameter
  // count in sqld.
  std::vector<char> sqldaSpace(XSQLDA_LENGTH(6));
  XSQLDA *in = reinterpret_cast<XSQLDA *>(sqldaSpace.data());
  in->version = SQLDA_VERSION1;
  in->sqln = 6;
  // Whatever fails, what was opened is released before the error goes on.
  auto cleanUp = [&] {
    ISC_STATUS_ARRAY ignored{};
    if (stmt) isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
    if (tr) isc_rollback_transaction(ignored, &tr);
    if (db) isc_detach_database(ignored, &db);
  };
  try {
    if (isc_attach_database(status, 0, settings.Database.c_str(), &db, static_cast<short>(dpb.size()), dpb.data()))
      FirebirdFail("attach", status);
    if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr)) FirebirdFail("transaction", status);
    if (isc_dsql_allocate_statement(status, &db, &stmt)) FirebirdFail("statement", status);
    if (isc_dsql_prepare(status, &tr, &stmt, 0, InsertSql, SQL_DIALECT_V6, nullptr)) FirebirdFail("prepare", status);
    if (isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, in)) FirebirdFail("describe", status);
    if (in->sqld != 6) throw std::runtime_error("the insert does not have six parameters");

    // The parameters are described in the loop's own types; the engine converts them.
    ISC_INT64 id = 0, qty = 0;
    double price = 0;
    char name[256], stamp[64], note[256];
    short nulls[6] = {};
    auto set = [&](int i, short type, void *data, short length) {
      XSQLVAR &v = in->sqlvar[i];
      // Setting the low bit marks the parameter nullable, so the engine reads sqlind, where -1
      // means NULL.
      v.sqltype = static_cast<short>(type | 1);
      v.sqlscale = 0;
      v.sqllen = length;
      v.sqldata = static_cast<char *>(data);
      v.sqlind = &nulls[i];
    };
    set(0, SQL_INT64, &id, sizeof id);
    set(1, SQL_TEXT, name, 0);
    set(2, SQL_INT64, &qty, sizeof qty);
    set(3, SQL_DOUBLE, &price, sizeof price);
    set(4, SQL_TEXT, stamp, 0);  // the engine reads the time stamp from its text
    // The subtype describe_bind left for this parameter is reset along with its type, now that the
    // time stamp goes as text.
    in->sqlvar[4].sqlsubtype = 0;
    set(5, SQL_TEXT, note, 0);
    int inBatch = 0;
    while (rows.Next()) {
      for (int i = 0; i < 6; ++i) nulls[i] = rows.IsNull(i) ? -1 : 0;
      if (!nulls[0]) id = rows.Int(0);
      // For text, sqllen carries the current value's length. It is set per row and always fits a
      // short, since CopyText stops at 256.
      if (!nulls[1]) in->sqlvar[1].sqllen = static_cast<short>(CopyText(rows, 1, name, sizeof name));
      if (!nulls[2]) qty = rows.Int(2);
      if (!nulls[3]) price = rows.Real(3);
      if (!nulls[4]) in->sqlvar[4].sqllen = static_cast<short>(CopyText(rows, 4, stamp, sizeof stamp));
      if (!nulls[5]) in->sqlvar[5].sqllen = static_cast<short>(CopyText(rows, 5, note, sizeof note));
      if (isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, in)) FirebirdFail("insert", status);
      if (commitEvery > 0 && ++inBatch == commitEvery) {
        // The prepared insert stays prepared across the commit, as the batch mover's does.
        if (isc_commit_transaction(status, &tr)) FirebirdFail("commit", status);
        // A commit ends the transaction handle, so a new one is started for the next batch.
        if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr)) FirebirdFail("transaction", status);
        inBatch = 0;
      }
    }
    // On success each handle is released in order and zeroed, so the cleanup in the catch never
    // releases one twice.
    if (isc_dsql_free_statement(status, &stmt, DSQL_drop)) FirebirdFail("free", status);
    stmt = 0;
    if (isc_commit_transaction(status, &tr)) FirebirdFail("commit", status);
    tr = 0;
    if (isc_detach_database(status, &db)) FirebirdFail("detach", status);
    db = 0;
  } catch (...) {
    cleanUp();
    throw;
  }
}
// Prepares the select with the output descriptor filled in, gives each column its own buffer, and
// fetches every row, adding the first byte of each non-null value. It returns the rows fetched.
long long FirebirdWalk(const FirebirdSettings &settings) {
  ISC_STATUS_ARRAY status{};
  std::vector<char> dpb{isc_dpb_version1};
  AddDpbText(dpb, isc_dpb_user_name, settings.User);
  AddDpbText(dpb, isc_dpb_password, settings.Password);
  AddDpbText(dpb, isc_dpb_lc_ctype, "UTF8");
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  isc_stmt_handle stmt = 0;
  std::vector<char> sqldaSpace(XSQLDA_LENGTH(6));
  XSQLDA *out = reinterpret_cast<XSQLDA *>(sqldaSpace.data());
  out->version = SQLDA_VERSION1;
  out->sqln = 6;
  auto cleanUp = [&] {
    ISC_STATUS_ARRAY ignored{};
    if (stmt) isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
    if (tr) isc_rollback_transaction(ignored, &tr);
    if (db) isc_detach_database(ignored, &db);
  };
  long long count = 0, sum = 0;
  try {
    const char *sql = "select ID, NAME, QTY, PRICE, STAMP, NOTE from T";
    if (isc_attach_database(status, 0, settings.Database.c_str(), &db, static_cast<short>(dpb.size()), dpb.data()))
      FirebirdFail("attach", status);
    if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr)) FirebirdFail("transaction", status);
    if (isc_dsql_allocate_statement(status, &db, &stmt)) FirebirdFail("statement", status);
    if (isc_dsql_prepare(status, &tr, &stmt, 0, sql, SQL_DIALECT_V6, out)) FirebirdFail("prepare", status);
    if (out->sqld != 6) throw std::runtime_error("the select does not have six columns");
    std::vector<std::vector<char>> data(6);
    short nulls[6] = {};
    for (int i = 0; i < 6; ++i) {
      XSQLVAR &v = out->sqlvar[i];
      // Two bytes beyond sqllen leave room for a VARCHAR's two-byte length prefix, which sqllen
      // does not include.
      data[static_cast<size_t>(i)].resize(static_cast<size_t>(v.sqllen) + 2);
      v.sqldata = data[static_cast<size_t>(i)].data();
      v.sqlind = &nulls[i];
    }
    if (isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, nullptr)) FirebirdFail("select", status);
    ISC_STATUS rc;
    // isc_dsql_fetch returns 0 for each row and 100 at the end; anything else is an error.
    while ((rc = isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out)) == 0) {
      for (int i = 0; i < 6; ++i)
        if (nulls[i] == 0) sum += out->sqlvar[i].sqldata[0];
      ++count;
    }
    if (rc != 100) FirebirdFail("fetch", status);
    // Nothing was written, so the cleanup's rollback simply ends the read transaction before
    // detaching.
    cleanUp();
  } catch (...) {
    cleanUp();
    throw;
  }
  // The sum takes part in the result, so the reads that build it count.
  return sum >= LLONG_MIN ? count : -1;
}
#else
// Without the Firebird client library both Firebird entry points keep their signatures but only
// throw.
void FirebirdHandLoop(const std::string &, const FirebirdSettings &, int) {
  throw std::runtime_error("built without the Firebird client library");
}
long long FirebirdWalk(const FirebirdSettings &) { throw std::runtime_error("built without the Firebird client library"); }
#endif

}  // namespace BenchServers
