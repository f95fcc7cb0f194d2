// TKZQSQLConnection: the pooled connection that the databases of one database name share. It
// loads its driver and parameters from the alias configuration file, refuses unwanted sharing
// and closes only when none of its databases is connected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dbx/SqlConnection.h"

namespace Plexaro {

class TKZQDatabase;
class TKZQSession;

// A class reference: a factory that makes an object of the class (or a descendant) for an
// owner, two-phase like Create<T>. Two references are the same class when they are the same
// pointer, which KZQClassOf guarantees per class.
template <typename Base>
struct TKZQClassInfo {
  Base *(*Create)(TComponent *owner);
};

template <typename T, typename Base>
const TKZQClassInfo<Base> *KZQClassOf() {
  static_assert(std::is_base_of_v<Base, T>);
  static const TKZQClassInfo<Base> info{[](TComponent *owner) -> Base * { return Create<T>(owner); }};
  return &info;
}

class TKZQSQLConnection;
using TKZQSQLConnectionClass = const TKZQClassInfo<TKZQSQLConnection> *;

class TKZQSQLConnection : public TSQLConnection {
 public:
  explicit TKZQSQLConnection(TComponent *owner);
  ~TKZQSQLConnection() override;
  static TKZQSQLConnectionClass ClassRef() { return KZQClassOf<TKZQSQLConnection, TKZQSQLConnection>(); }

  // Raises "Name not unique in this context" unless database may connect: the first user
  // always may; later ones only when every connected user and database have HandleShared.
  void CheckDatabaseNameUnique(TKZQDatabase *database);
  // Closes the connection unless another of its databases is connected.
  void TryClose(TKZQDatabase *database);
  // With an alias name: closes the connection and loads the alias section from the file
  // GetConfigFileName names now, unless the section loaded by the last call is still what
  // that file and the connection hold and no connect came since (the alias set just before a
  // connect is read once). Afterwards the parameters count as loaded even when the load
  // failed, so the class library never loads any of its own.
  void UpdateDriverParams();
  // The class library's loader, for the alias file: an empty name is a missing file, the
  // oldest build takes a symbolic link without following it, and a missing section raises
  // "Unknown alias name %s".
  void LoadParamsFromIniFile(const std::string &fileName = std::string()) override;
  // True while open on a driver that reports the metadata version "4.0"; always False in the
  // oldest build.
  bool IsMetadataVersion40() const;

  // The databases that use this connection, in the order they joined; the session keeps
  // this list, the connection only reads it.
  int ReferenceCount() const { return static_cast<int>(FReferences.size()); }
  TKZQDatabase *References(int index) const;
  // True when a database of the list other than database is connected.
  bool AnyOtherConnected(const TKZQDatabase *database) const;

 protected:
  // The oldest build also hands the alias's driver options to the driver here.
  void ConnectionOptions() override;
  void DoConnect() override;
  bool ConnectionsFileExists(const std::string &file) const override;
  const char *UnknownConnectionMessage() const override;

 private:
  friend class TKZQSession;
  // What a load of the alias section left: the file as it was on disk and the connection's
  // parameters right after it.
  struct TLoadedAlias {
    std::string FileName;
    uint64_t Device = 0, Inode = 0;
    int64_t Size = -1, ModifiedSeconds = 0, ModifiedNanoseconds = 0;
    std::string ConnectionName, DriverName, LibraryName, VendorLib, GetDriverFunc, Params;
    bool operator==(const TLoadedAlias &) const = default;
  };
  TLoadedAlias LoadedAliasState(const std::string &fileName) const;

  std::vector<TKZQDatabase *> FReferences;  // not owned
  std::optional<TLoadedAlias> FLoadedAlias;  // the last load, until the next connect
};

}  // namespace Plexaro
