// The driver framework's object interface of an open connection: TDBXConnection with its
// database metadata, and TDBXCommand / TDBXReader, which run SQL and the version 4.0 metadata
// commands ("GetIndexes T", "GetIndexColumns T I", ...) and read their rows by position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/Variant.h"

namespace Plexaro {

namespace Dbx {
class Connection;
class Statement;
}  // namespace Dbx

namespace TDBXCommandTypes {
inline constexpr const char *DbxSQL = "Dbx.SQL";            // the text is one SQL statement
inline constexpr const char *DbxMetaData = "Dbx.MetaData";  // the text is a metadata command
}  // namespace TDBXCommandTypes

// The metadata commands; a command text is the name, then its arguments separated by blanks:
// GetTables [pattern [types]], GetColumns table [pattern], GetIndexes table,
// GetIndexColumns table [index], GetProcedures [pattern], GetProcedureParameters proc [pattern].
namespace TDBXMetaDataCommands {
inline constexpr const char *GetTables = "GetTables";
inline constexpr const char *GetColumns = "GetColumns";
inline constexpr const char *GetIndexes = "GetIndexes";
inline constexpr const char *GetIndexColumns = "GetIndexColumns";
inline constexpr const char *GetProcedures = "GetProcedures";
inline constexpr const char *GetProcedureParameters = "GetProcedureParameters";
}  // namespace TDBXMetaDataCommands

// The driver connection behind a TDBXConnection, shared with every command and reader made
// from it. The SQL connection clears Driver when it closes, so a command or reader kept past
// the close fails with a clear message instead of touching a dead connection.
struct TDBXConnectionState {
  Dbx::Connection *Driver = nullptr;  // nullptr once the connection closed
  std::string DriverName;             // for messages
  void CheckOpen() const;             // raises "<driver>: the connection is closed"
};

// One value of a reader's current row. The typed readers give "", 0 or False for Null.
class TDBXValue {
 public:
  explicit TDBXValue(Variant value) : FValue(std::move(value)) {}
  bool IsNull() const { return FValue.IsEmptyOrNull(); }
  const Variant &AsVariant() const { return FValue; }
  std::string GetString() const;
  std::string GetWideString() const { return GetString(); }
  bool GetBoolean() const;
  int32_t GetInt32() const;
  int64_t GetInt64() const;
  double GetDouble() const;

 private:
  Variant FValue;
};

// The rows of one executed command, read forward. Columns count from 0.
class TDBXReader {
 public:
  TDBXReader(std::shared_ptr<TDBXConnectionState> state, std::unique_ptr<Dbx::Statement> statement);
  ~TDBXReader();
  TDBXReader(const TDBXReader &) = delete;
  TDBXReader &operator=(const TDBXReader &) = delete;

  int ColumnCount() const;
  std::string ColumnName(int ordinal) const;
  int GetOrdinal(const std::string &name) const;  // the column of that name (exact case), -1 if none
  bool Next();                                    // false past the last row
  TDBXValue Value(int ordinal) const;             // of the current row
  void Close();                                   // drops the rows

 private:
  std::shared_ptr<TDBXConnectionState> FState;
  std::unique_ptr<Dbx::Statement> FStatement;
};

class TDBXCommand {
 public:
  explicit TDBXCommand(std::shared_ptr<TDBXConnectionState> state);
  ~TDBXCommand();
  TDBXCommand(const TDBXCommand &) = delete;
  TDBXCommand &operator=(const TDBXCommand &) = delete;

  const std::string &CommandType() const { return FCommandType; }
  void SetCommandType(const std::string &value) { FCommandType = value; }  // Dbx.SQL by default
  const std::string &Text() const { return FText; }
  void SetText(const std::string &value) { FText = value; }

  // Runs the command and hands its rows to the caller. An unknown command type raises.
  std::unique_ptr<TDBXReader> ExecuteQuery();
  // Runs the command without reading rows; RowsAffected tells what it changed.
  void ExecuteUpdate();
  int64_t RowsAffected() const { return FRowsAffected; }

 private:
  std::unique_ptr<Dbx::Statement> Run();
  std::shared_ptr<TDBXConnectionState> FState;
  std::string FCommandType = TDBXCommandTypes::DbxSQL;
  std::string FText;
  int64_t FRowsAffected = 0;
};

// What the driver says about the open connection, read once when it connected.
class TDBXDatabaseMetaData {
 public:
  const std::string &MetaDataVersion() const { return FMetaDataVersion; }  // "4.0" or "3.0"
  const std::string &QuoteChar() const { return FQuoteChar; }
  bool SupportsTransactions() const { return FSupportsTransactions; }
  bool SupportsNestedTransactions() const { return FSupportsNestedTransactions; }
  bool SupportsStoredProcedures() const { return FSupportsStoredProcedures; }

 private:
  friend class TDBXConnection;
  std::string FMetaDataVersion;
  std::string FQuoteChar;
  bool FSupportsTransactions = false;
  bool FSupportsNestedTransactions = false;
  bool FSupportsStoredProcedures = false;
};

// The object interface of an open SQL connection. TSQLConnection owns it and hands it out
// only while connected.
class TDBXConnection {
 public:
  TDBXConnection() = default;
  TDBXConnection(const TDBXConnection &) = delete;
  TDBXConnection &operator=(const TDBXConnection &) = delete;

  bool IsOpen() const { return FState && FState->Driver; }
  const std::string &DriverName() const;
  const TDBXDatabaseMetaData &DatabaseMetaData() const { return FMetaData; }
  // A new command on this connection; the caller owns it. Raises when closed.
  std::unique_ptr<TDBXCommand> CreateCommand();

  // Used by TSQLConnection when it connects and disconnects.
  void Attach(Dbx::Connection *driver);
  void Detach();

 private:
  std::shared_ptr<TDBXConnectionState> FState;
  TDBXDatabaseMetaData FMetaData;
};

}  // namespace Plexaro
