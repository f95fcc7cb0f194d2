// Commands and readers over the driver interface. Each connect gets a fresh shared state, so a
// command made before a disconnect stays dead after the next connect instead of running on
// a connection it was not made for.
#include "platform/dbx/DBXMetaData.h"

#include "platform/dbx/DbxConsts.h"
#include "platform/dbx/DriverApi.h"

namespace Plexaro {

// Commands and readers hold this state by shared pointer, and Detach clears Driver in it, so any
// of them kept past a disconnect raises here with the driver's name rather than calling a
// connection that is gone.
void TDBXConnectionState::CheckOpen() const {
  if (!Driver) throw Dbx::EDriverError(Format(DbxConsts::SConnectionClosed, {DriverName}));
}

std::string TDBXValue::GetString() const { return VarToStr(FValue); }
// IsNull also counts Unassigned, so the numeric and boolean readers give false, 0 or 0.0 for an
// empty value as well as for Null.
bool TDBXValue::GetBoolean() const { return IsNull() ? false : FValue.AsBoolean(); }
int32_t TDBXValue::GetInt32() const { return IsNull() ? 0 : FValue.AsInteger(); }
int64_t TDBXValue::GetInt64() const { return IsNull() ? 0 : FValue.AsInt64(); }
double TDBXValue::GetDouble() const { return IsNull() ? 0.0 : FValue.AsDouble(); }

// ---- TDBXReader

TDBXReader::TDBXReader(std::shared_ptr<TDBXConnectionState> state, std::unique_ptr<Dbx::Statement> statement)
    : FState(std::move(state)), FStatement(std::move(statement)) {}

TDBXReader::~TDBXReader() = default;

int TDBXReader::ColumnCount() const { return static_cast<int>(FStatement->Columns().size()); }

std::string TDBXReader::ColumnName(int ordinal) const {
  const auto &columns = FStatement->Columns();
  // Ordinals count from 0, so with 3 columns ordinal 3 raises "<driver>: column 3 does not exist;
  // the result has 3".
  if (ordinal < 0 || ordinal >= static_cast<int>(columns.size()))
    throw Dbx::EDriverError(
        Format(DbxConsts::SColumnIndex, {FState->DriverName, ordinal, static_cast<int>(columns.size())}));
  return columns[static_cast<size_t>(ordinal)].Name;
}

int TDBXReader::GetOrdinal(const std::string &name) const {
  const auto &columns = FStatement->Columns();
  // A linear scan with exact comparison: the first column of that name wins when names repeat.
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].Name == name) return static_cast<int>(i);
  return -1;
}

bool TDBXReader::Next() {
  // Checked on every step, so a reader kept open across a disconnect fails here instead of
  // reaching the driver's statement.
  FState->CheckOpen();
  return FStatement->Next();
}

TDBXValue TDBXReader::Value(int ordinal) const {
  FState->CheckOpen();
  return TDBXValue(FStatement->Value(ordinal));
}

void TDBXReader::Close() { FStatement->Close(); }

// ---- TDBXCommand

TDBXCommand::TDBXCommand(std::shared_ptr<TDBXConnectionState> state) : FState(std::move(state)) {}

TDBXCommand::~TDBXCommand() = default;

std::unique_ptr<Dbx::Statement> TDBXCommand::Run() {
  FState->CheckOpen();
  // Reset before anything can raise, so a failed run leaves 0 rather than the previous command's
  // count; a metadata command also leaves it 0.
  FRowsAffected = 0;
  std::unique_ptr<Dbx::Statement> statement;
  if (FCommandType == TDBXCommandTypes::DbxMetaData) {
    statement = FState->Driver->ExecuteMetaDataCommand(FText);
    statement->Execute();
  } else if (FCommandType == TDBXCommandTypes::DbxSQL) {
    // Text that is only blanks counts as no statement and is refused before the driver prepares
    // anything.
    if (Trim(FText).empty()) DatabaseError(DbxConsts::SNoSQLStatement);
    statement = FState->Driver->Prepare(FText);
    statement->Execute();
    FRowsAffected = statement->RowsAffected();
  } else {
    DatabaseError(Format(DbxConsts::SBadCommandType, {FCommandType}));
  }
  return statement;
}

std::unique_ptr<TDBXReader> TDBXCommand::ExecuteQuery() {
  // The reader gets the same shared state, so it dies with the connection just as the command
  // does.
  return std::make_unique<TDBXReader>(FState, Run());
}

// The statement is dropped as soon as Run returns, so any rows it produced are never read.
void TDBXCommand::ExecuteUpdate() { Run(); }

// ---- TDBXConnection

const std::string &TDBXConnection::DriverName() const {
  // A static empty string keeps the returned reference valid while no driver is attached.
  static const std::string none;
  return FState ? FState->DriverName : none;
}

std::unique_ptr<TDBXCommand> TDBXConnection::CreateCommand() {
  // Before any Attach there is no state, so the message carries an empty driver name.
  if (!FState) throw Dbx::EDriverError(Format(DbxConsts::SConnectionClosed, {std::string()}));
  FState->CheckOpen();
  return std::make_unique<TDBXCommand>(FState);
}

void TDBXConnection::Attach(Dbx::Connection *driver) {
  // Detach runs first so commands from the previous connection lose their driver, and the fresh
  // state means they never reach this new one.
  Detach();
  PLEXARO_ASSERT(driver != nullptr);
  FState = std::make_shared<TDBXConnectionState>();
  FState->Driver = driver;
  FState->DriverName = driver->DriverName();
  const Dbx::DriverCapabilities caps = driver->Capabilities();
  // Copied once per Attach; Detach leaves these values in place, so DatabaseMetaData still reports
  // the last driver after a disconnect.
  FMetaData.FMetaDataVersion = driver->MetaDataVersion();
  FMetaData.FQuoteChar = driver->QuoteChar();
  FMetaData.FSupportsTransactions = caps.Transactions;
  FMetaData.FSupportsNestedTransactions = caps.NestedTransactions;
  FMetaData.FSupportsStoredProcedures = caps.StoredProcedures;
}

void TDBXConnection::Detach() {
  // Clearing Driver inside the shared state reaches every command and reader still holding it;
  // reset only drops this connection's own reference.
  if (FState) FState->Driver = nullptr;
  FState.reset();
}

}  // namespace Plexaro
