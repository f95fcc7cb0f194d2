// The pooled connection. Its parameters come from the alias section of the file that the
// custom name or the registry value names at the moment of loading, never from the class
// library's own connection definitions.
#include "src/KZQDbTables/SQLConnection.h"

#include <sys/stat.h>

#include "platform/db/DBConsts.h"
#include "platform/dbx/DbxConsts.h"
#include "plexaro_build.h"
#include "src/KZQConsts.h"
#include "src/KZQDbTables/ConfigFile.h"
#include "src/KZQDbTables/Database.h"

namespace Plexaro {

namespace {

// The oldest build tests the name itself, so a symbolic link counts without being followed.
bool AliasFileExists(const std::string &fileName) {
  if constexpr (Build::IsOldestBuild) {
    struct stat st;
    return !fileName.empty() && ::lstat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  } else {
    return FileExists(fileName);
  }
}

}  // namespace

TKZQSQLConnection::TKZQSQLConnection(TComponent *owner) : TSQLConnection(owner) {}

TKZQSQLConnection::~TKZQSQLConnection() = default;

TKZQDatabase *TKZQSQLConnection::References(int index) const {
  if (index < 0 || index >= ReferenceCount()) throw EListError(Format(DBConsts::SListIndexError, {index}));
  return FReferences[index];
}

bool TKZQSQLConnection::AnyOtherConnected(const TKZQDatabase *database) const {
  for (TKZQDatabase *reference : FReferences)
    if (reference != database && reference->Connected()) return true;
  return false;
}

void TKZQSQLConnection::CheckDatabaseNameUnique(TKZQDatabase *database) {
  PLEXARO_ASSERT(database != nullptr);
  if (!AnyOtherConnected(nullptr)) return;
  for (TKZQDatabase *reference : FReferences)
    if (reference->Connected() && !reference->HandleShared()) DatabaseError(SKZQNameNotUnique);
  if (!database->HandleShared()) DatabaseError(SKZQNameNotUnique);
}

void TKZQSQLConnection::TryClose(TKZQDatabase *database) {
  PLEXARO_ASSERT(database != nullptr);
  if (!Connected()) return;
  if (AnyOtherConnected(database)) return;
  Close();
}

// A connect right after the alias was set finds the section loaded then still in place (the
// same file, unchanged on disk, and the connection's parameters as that load left them) and
// does not read the file a second time; any other connect reads it afresh.
void TKZQSQLConnection::UpdateDriverParams() {
  if (ConnectionName().empty()) return;
  if (Connected()) Close();
  const std::string fileName = GetConfigFileName(false, std::string());
  if (FLoadedAlias && *FLoadedAlias == LoadedAliasState(fileName)) return;
  FLoadedAlias.reset();
  FParamsLoaded = false;
  try {
    LoadParamsFromIniFile(fileName);
  } catch (...) {
    FParamsLoaded = true;
    throw;
  }
  FParamsLoaded = true;
  FLoadedAlias = LoadedAliasState(fileName);
}

// The alias file has no default of the class library's own: an empty name is a missing file.
void TKZQSQLConnection::LoadParamsFromIniFile(const std::string &fileName) {
  if (!FParamsLoaded && !ConnectionName().empty() && fileName.empty())
    DatabaseError(Format(DbxConsts::SMissingDriverRegFile, {fileName}));
  TSQLConnection::LoadParamsFromIniFile(fileName);
}

bool TKZQSQLConnection::ConnectionsFileExists(const std::string &file) const {
  return AliasFileExists(file);
}

const char *TKZQSQLConnection::UnknownConnectionMessage() const {
  return SKZQUnknownAliasName;
}

TKZQSQLConnection::TLoadedAlias TKZQSQLConnection::LoadedAliasState(const std::string &fileName) const {
  TLoadedAlias state;
  state.FileName = fileName;
  struct stat st;
  if (::stat(fileName.c_str(), &st) == 0) {
    state.Device = st.st_dev;
    state.Inode = st.st_ino;
    state.Size = st.st_size;
    state.ModifiedSeconds = st.st_mtim.tv_sec;
    state.ModifiedNanoseconds = st.st_mtim.tv_nsec;
  }
  state.ConnectionName = ConnectionName();
  state.DriverName = DriverName();
  state.LibraryName = LibraryName();
  state.VendorLib = VendorLib();
  state.GetDriverFunc = GetDriverFunc();
  state.Params = Params()->Text();
  return state;
}

void TKZQSQLConnection::DoConnect() {
  // The section loaded before this connect serves this connect only.
  FLoadedAlias.reset();
  TSQLConnection::DoConnect();
}

bool TKZQSQLConnection::IsMetadataVersion40() const {
  if constexpr (Build::IsOldestBuild) {
    return false;
  } else {
    const TDBXConnection *connection = DBXConnection();
    return connection && connection->DatabaseMetaData().MetaDataVersion() == "4.0";
  }
}

namespace {

enum class TOptionKind { Boolean, Integer, Text };

struct TDriverOption {
  const char *Key;
  int Number;
  TOptionKind Kind;
};

constexpr TDriverOption QuoteCharOption{"UseQuoteChar", 202, TOptionKind::Boolean};

constexpr TDriverOption DriverOptions[] = {
    {"LongStrings", 101, TOptionKind::Boolean},      {"EnableBCD", 102, TOptionKind::Boolean},
    {"InternalName", 201, TOptionKind::Text},        {"FetchAll", 301, TOptionKind::Boolean},
    {"CharLength", 203, TOptionKind::Integer},       {"Prepared", 302, TOptionKind::Boolean},
    {"ParamPrefix", 303, TOptionKind::Boolean},      {"TrimFixedChar", 103, TOptionKind::Boolean},
    {"Charset", 204, TOptionKind::Text},             {"IntegerPrecision", 205, TOptionKind::Integer},
    {"SmallIntPrecision", 206, TOptionKind::Integer}, {"FloatPrecision", 207, TOptionKind::Integer},
    {"BCDPrecision", 208, TOptionKind::Text},        {"EnableBoolean", 304, TOptionKind::Text},
    {"UseUnicode", 209, TOptionKind::Boolean},       {"CommandTimeout", 306, TOptionKind::Integer},
    {"Command Timeout", 306, TOptionKind::Integer},  {"BooleanDomainFields", 402, TOptionKind::Boolean},
    {"RequiredFields", 307, TOptionKind::Text},
};

// Keys without a value are skipped; a value that is no number raises the conversion error,
// which fails the connect.
void SetDriverOption(TSQLConnection &connection, const TDriverOption &option) {
  const std::string value = connection.Params()->Values(option.Key);
  if (value.empty()) return;
  Variant converted;
  switch (option.Kind) {
    case TOptionKind::Boolean: converted = UpperCase(Trim(value)) == "TRUE" ? 1 : 0; break;
    case TOptionKind::Integer:
      converted = StrToInt(std::string(option.Key) == "CharLength" ? Trim(value) : value);
      break;
    case TOptionKind::Text: converted = value; break;
  }
  connection.DriverConnection()->SetOption(option.Number, converted);
}

}  // namespace

void TKZQSQLConnection::ConnectionOptions() {
  TSQLConnection::ConnectionOptions();
  if constexpr (Build::IsOldestBuild) {
    SetDriverOption(*this, QuoteCharOption);
    TSQLConnection::ConnectionOptions();
    for (const TDriverOption &option : DriverOptions) SetDriverOption(*this, option);
  }
}

}  // namespace Plexaro
