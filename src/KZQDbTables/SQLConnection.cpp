// The pooled connection. Its parameters come from the alias section of the file that the
// custom name or the registry value names at the moment of loading, never from the class
// library's own connection definitions.
#include "src/KZQDbTables/SQLConnection.h"

#include <sys/stat.h>

#include "platform/db/DBConsts.h"
#include "platform/dbx/DbxConsts.h"
#include "platform/rtl/IniFiles.h"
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

void TKZQSQLConnection::UpdateDriverParams() {
  if (ConnectionName().empty()) return;
  if (Connected()) Close();
  FParamsLoaded = false;
  try {
    LoadParamsFromIniFile(GetConfigFileName(false, std::string()));
  } catch (...) {
    FParamsLoaded = true;
    throw;
  }
  FParamsLoaded = true;
}

void TKZQSQLConnection::LoadParamsFromIniFile(const std::string &fileName) {
  if (FParamsLoaded) return;
  if (ConnectionName().empty()) DatabaseError(DbxConsts::SConnectionNameMissing);
  if (!AliasFileExists(fileName)) DatabaseError(Format(DbxConsts::SMissingDriverRegFile, {fileName}));
  TMemIniFile ini(fileName);
  TStringList section;
  ini.ReadSectionValues(ConnectionName(), &section);
  if (section.Count() == 0) DatabaseError(Format(SKZQUnknownAliasName, {ConnectionName()}));
  // The driver's setter may refill Params with the driver's defaults; the alias's entries
  // are put back after it, so exactly they remain.
  TStrings *params = Params();
  params->BeginUpdate();
  try {
    params->Assign(&section);
    SetDriverName(params->Values("DriverName"));
    params->Assign(&section);
  } catch (...) {
    params->EndUpdate();
    throw;
  }
  params->EndUpdate();
  // Kept and shown only: the driver is chosen by DriverName, no library named here is loaded.
  SetVendorLib(section.Values("VendorLib"));
  SetLibraryName(section.Values("LibraryName"));
  SetGetDriverFunc(section.Values("GetDriverFunc"));
  FParamsLoaded = true;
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
