// The Firebird driver object: its parameters, connecting, how client errors become messages,
// and the transactions and descriptor areas the connection and its statements share.
#include "platform/dbx/drivers/firebird/Driver.h"

#include "plexaro_build.h"

namespace Plexaro::Dbx {

std::vector<std::string> FirebirdDriver::DefaultParams() const {
  // Database: a file path for the embedded engine, or host:path for a server. LockTimeout is
  // seconds: no statement waits longer for another transaction's lock.
  return {"Database=",
          "User_Name=",
          "Password=",
          "Role=",
          "LockTimeout=10",
          std::string(FirebirdDriverName) + " TransIsolation=" + Build::ReadCommittedName};
}

std::unique_ptr<Connection> FirebirdDriver::DoConnect(const DriverParams &params) {
  return std::make_unique<FirebirdConnection>(params);
}

// The client's messages name objects, files and users, never a password.
void FirebirdFail(const ISC_STATUS *status, const std::string &context) {
  std::string text;
  const ISC_STATUS *p = status;
  char buffer[1024];
  while (fb_interpret(buffer, sizeof buffer, &p) > 0) {
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  if (text.empty()) text = "unknown client error";
  const int code = static_cast<int>(status[1]);
  throw EDriverError(std::string(FirebirdDriverName) + ": " + context + text, code);
}

void FirebirdCheck(const ISC_STATUS *status) {
  if (status[0] == 1 && status[1] != 0) FirebirdFail(status);
}

std::string FirebirdTpb(TTransIsolationLevel level, int lockTimeout, bool readOnly) {
  std::string tpb;
  tpb += static_cast<char>(isc_tpb_version3);
  tpb += static_cast<char>(readOnly ? isc_tpb_read : isc_tpb_write);
  // There is no dirty read: read committed, reading the latest committed version, is the
  // lowest level the server has.
  if (level == xilREPEATABLEREAD) {
    tpb += static_cast<char>(isc_tpb_concurrency);
  } else {
    tpb += static_cast<char>(isc_tpb_read_committed);
    tpb += static_cast<char>(isc_tpb_rec_version);
  }
  if (lockTimeout <= 0) {
    tpb += static_cast<char>(isc_tpb_nowait);
  } else {
    tpb += static_cast<char>(isc_tpb_wait);
    tpb += static_cast<char>(isc_tpb_lock_timeout);
    tpb += static_cast<char>(4);
    for (int i = 0; i < 4; ++i) tpb += static_cast<char>((static_cast<unsigned>(lockTimeout) >> (8 * i)) & 0xff);
  }
  return tpb;
}

namespace {

struct Teb {
  isc_db_handle *Db;
  long TpbLength;
  const char *Tpb;
};

}  // namespace

FirebirdWork::FirebirdWork(FirebirdSession &session, bool readOnly) : FSession(session), FOwn(session.Tr == 0) {
  if (!FOwn) return;
  const std::string tpb = FirebirdTpb(session.DefaultIsolation, session.LockTimeout, readOnly);
  Teb teb{&session.Db, static_cast<long>(tpb.size()), tpb.data()};
  ISC_STATUS_ARRAY status;
  isc_start_multiple(status, &FOwnTr, 1, &teb);
  FirebirdCheck(status);
}

FirebirdWork::~FirebirdWork() {
  if (FOwn && FOwnTr) {
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &FOwnTr);
  }
}

void FirebirdWork::Done() {
  if (!FOwn || !FOwnTr) return;
  ISC_STATUS_ARRAY status;
  isc_commit_transaction(status, &FOwnTr);
  FirebirdCheck(status);
}

void FirebirdSqlDa::Resize(int n) {
  n = std::max(n, 1);
  const size_t bytes = XSQLDA_LENGTH(static_cast<size_t>(n));
  FMemory.assign((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), std::max_align_t{});
  Da()->version = SQLDA_VERSION1;
  Da()->sqln = static_cast<ISC_SHORT>(n);
  Da()->sqld = 0;
}

}  // namespace Plexaro::Dbx
