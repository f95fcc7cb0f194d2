// A fake connection: transactions by depth, identity and schema facts from the script.
#include <algorithm>

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/StatementText.h"
#include "platform/dbx/drivers/fake/Driver.h"

namespace Plexaro::Dbx {

// The session is shared with every statement prepared here, so closing this connection or losing
// it to a fault also fails their own open checks.
FakeConnection::FakeConnection() : FSession(std::make_shared<FakeSession>()) {}

FakeConnection::~FakeConnection() {
  // Any exception from Close is swallowed here, so destroying a connection never throws.
  try {
    Close();
  } catch (...) {
  }
}

void FakeConnection::CheckOpen() const {
  if (!FSession->Open) throw EDriverError(Format(DbxConsts::SConnectionClosed, {FakeDriverName}));
}

std::unique_ptr<Statement> FakeConnection::Prepare(const std::string &sql) {
  CheckOpen();
  FakeScript &script = TheFakeScript();
  // The prepare is logged and counted as a Prepare occurrence before the text is checked, so a
  // blank or multi-statement text still shows in the log and can meet a scripted fault.
  script.Log.push_back({"prepare", sql, {}});
  // Passing the session lets a LoseConnectionOn fault at Prepare close this connection.
  script.Hit(FakePoint::Prepare, FSession.get());
  if (IsBlankSql(sql)) throw EDriverError(Format(DbxConsts::SNoStatement, {FakeDriverName}));
  if (!TrailingStatement(sql).empty()) throw EDriverError(Format(DbxConsts::SSecondStatement, {FakeDriverName}));
  // The parameter count comes from the placeholders in the text, and false marks a plain
  // statement, which Execute logs as "execute".
  return std::make_unique<FakeStatement>(FSession, sql, CountPlaceholders(sql), false);
}

std::unique_ptr<Statement> FakeConnection::PrepareProcedure(const std::string &name,
                                                            const std::vector<ProcedureParamDesc> &params) {
  CheckOpen();
  // A driver scripted without stored procedures refuses here, before anything is logged or
  // counted.
  if (!Capabilities().StoredProcedures) throw EDriverError(Format(DbxConsts::SNoProcedures, {FakeDriverName}));
  TheFakeScript().Log.push_back({"prepare", name, {}});
  TheFakeScript().Hit(FakePoint::Prepare);
  // One parameter per description, whatever its direction; true makes Execute log the run as
  // "call".
  return std::make_unique<FakeStatement>(FSession, name, static_cast<int>(params.size()), true);
}

void FakeConnection::BeginTransaction(TTransIsolationLevel isolation) {
  CheckOpen();
  FakeScript &script = TheFakeScript();
  // The isolation level is logged as its integer code.
  script.Log.push_back({"begin", IntToStr(static_cast<int>(isolation)), {}});
  script.Hit(FakePoint::Begin, FSession.get());
  // The Begin occurrence is counted before this check, so a refused nested begin still uses up a
  // Begin count.
  if (FSession->Depth > 0 && !Capabilities().NestedTransactions)
    throw EDriverError(Format(DbxConsts::SNestedTransaction, {FakeDriverName}));
  ++FSession->Depth;
}

void FakeConnection::Commit() {
  CheckOpen();
  FakeScript &script = TheFakeScript();
  script.Log.push_back({"commit", "", {}});
  // Commit with no transaction is logged but fails before it counts as a Commit occurrence.
  if (FSession->Depth == 0) throw EDriverError(Format(DbxConsts::SNoTransaction, {FakeDriverName}));
  try {
    script.Hit(FakePoint::Commit, FSession.get());
  } catch (...) {
    // A connection-losing fault has already reset Depth to 0, hence the guard; otherwise the level
    // is dropped only when the script says failed ends end the transaction.
    if (script.FailedEndEndsTransaction && FSession->Depth > 0) --FSession->Depth;
    throw;
  }
  --FSession->Depth;
}

void FakeConnection::Rollback() {
  CheckOpen();
  FakeScript &script = TheFakeScript();
  script.Log.push_back({"rollback", "", {}});
  // Same order as Commit: logged, checked, then counted as a Rollback occurrence.
  if (FSession->Depth == 0) throw EDriverError(Format(DbxConsts::SNoTransaction, {FakeDriverName}));
  try {
    script.Hit(FakePoint::Rollback, FSession.get());
  } catch (...) {
    if (script.FailedEndEndsTransaction && FSession->Depth > 0) --FSession->Depth;
    throw;
  }
  --FSession->Depth;
}

int64_t FakeConnection::LastIdentity() {
  CheckOpen();
  // The identity is global to the script: whichever statement last executed with an Identity
  // result set it, on any connection.
  return TheFakeScript().Identity;
}

std::string FakeConnection::QuoteIdentifier(std::string_view name) const {
  const std::string q = QuoteChar();
  // Only the first character of QuoteChar is used, on both sides: a QuoteChar of "[]" quotes with
  // '[' before and after; an empty one falls back to a double quote.
  const char c = q.empty() ? '"' : q.front();
  return QuoteName(name, c, c);
}

bool FakeConnection::IsReservedWord(std::string_view word) const {
  const auto &words = TheFakeScript().ReservedWords;
  return std::any_of(words.begin(), words.end(), [&](const std::string &w) { return SameText(w, word); });
}

bool FakeConnection::SetOption(int option, const Variant &value) {
  // No open check: every option is accepted and logged with its value as the one parameter.
  TheFakeScript().Log.push_back({"option", IntToStr(option), {value}});
  return true;
}

void FakeConnection::Close() {
  // A connection a fault already closed returns here, so no close is logged for it.
  if (!FSession->Open) return;
  FakeScript &script = TheFakeScript();
  // An open transaction is logged as a rollback and dropped without passing the Rollback fault
  // point.
  if (FSession->Depth > 0) {
    script.Log.push_back({"rollback", "", {}});
    FSession->Depth = 0;
  }
  script.Log.push_back({"close", "", {}});
  FSession->Open = false;
}

}  // namespace Plexaro::Dbx
