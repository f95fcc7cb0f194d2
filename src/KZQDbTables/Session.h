// TKZQSession, the engine-style session: the list of every database of the process, the pool
// of shared connections by database name, and the alias queries; and the one global session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"
#include "platform/rtl/Strings.h"
#include "src/KZQDbTables/SQLConnection.h"

namespace Plexaro {

class TKZQDatabase;

enum TConfigModes { cfmVirtual, cfmPersistent, cfmSession };
using TConfigMode = TSet<TConfigModes>;

class TKZQSession;
using TKZQSessionClass = const TKZQClassInfo<TKZQSession> *;

// Databases register with the global session only; a session a program makes itself keeps an
// empty list and pool, so its FindDatabase always makes a new database (which registers with
// the global session). Alias queries answer from the cached copy of the alias configuration
// file, made on the first query and never reloaded.
class TKZQSession : public TComponent {
 public:
  explicit TKZQSession(TComponent *owner);
  ~TKZQSession() override;
  // Forgets the databases (they stay alive) and frees the pooled connections, newest entry
  // first; each tells its databases, which then forget it.
  void BeforeDestruction() override;
  static TKZQSessionClass ClassRef() { return KZQClassOf<TKZQSession, TKZQSession>(); }

  int DatabaseCount() const { return GetDatabaseCount(); }
  TKZQDatabase *Databases(int index) const { return GetDatabase(index); }
  bool SQLHourGlass() const { return FSQLHourGlass; }
  void SetSQLHourGlass(bool value) { FSQLHourGlass = value; }
  const std::string &NetFileDir() const { return FNetFileDir; }
  void SetNetFileDir(const std::string &value) { FNetFileDir = value; }
  const std::string &PrivateDir() const { return FPrivateDir; }
  void SetPrivateDir(const std::string &value) { FPrivateDir = value; }
  TConfigMode ConfigMode() const { return FConfigMode; }
  // Only [cfmSession]; anything else raises "TKZQSession.SetConfigMode not implemented".
  void SetConfigMode(TConfigMode value);

  // The first registered database of that name (without case); otherwise a new one with
  // alias name and database name both that name, already in the pool. Never nullptr.
  TKZQDatabase *FindDatabase(const std::string &databaseName);
  // The distinct database names in case-insensitive order (an unnamed database gives "").
  void GetDatabaseNames(TStrings *list);
  TKZQDatabase *GetDatabase(int index) const;  // EListError out of range

  // The sections, the entries of one section as "key=value" lines, the "DriverName" of one
  // section (empty when the alias or the key is missing).
  void GetAliasNames(TStrings *list);
  void GetAliasParams(const std::string &aliasName, TStrings *list);
  std::string GetAliasDriverName(const std::string &aliasName);
  // The user tables of the database of that name (found or made as FindDatabase does),
  // listed on its shared connection in the state that has; extensions and systemTables are
  // not used.
  void GetTableNames(const std::string &databaseName, const std::string &pattern, bool extensions,
                     bool systemTables, TStrings *list);

  // The engine's alias editing: each raises "... not implemented".
  void AddAlias(const std::string &name, const std::string &driver, TStrings *list);
  void DeleteAlias(const std::string &name);
  void AddStandardAlias(const std::string &name, const std::string &path, const std::string &defaultDriver);

 protected:
  // The pooled connection of that database name and its position, or nullptr.
  TKZQSQLConnection *FindConnection(const std::string &name) const;
  TKZQSQLConnection *FindConnection(const std::string &name, int &index) const;
  virtual void InternalGetTableNames(const std::string &databaseName, const std::string &pattern, bool extensions,
                                     bool systemTables, TStrings *list);
  // The class of the pooled connections; a descendant session may return a descendant.
  virtual TKZQSQLConnectionClass GetSQLConnectionClass();
  void InternalAddAlias(const std::string &name, const std::string &driver, TStrings *list, TConfigMode mode,
                        bool persist);
  void InternalDeleteAlias(const std::string &name, TConfigMode mode, bool persist);
  int GetDatabaseCount() const { return static_cast<int>(FDatabases.size()); }

  void AddDatabase(TKZQDatabase *database);
  void RemoveDatabase(TKZQDatabase *database);
  // Joins database to the pool entry of its DatabaseName, making the entry when missing.
  TKZQSQLConnection *AddConnection(TKZQDatabase *database);
  // Takes database out of the pool entry of its DatabaseName; the last one out frees the
  // connection. Nothing when the database is not in that entry.
  void ReleaseConnection(TKZQDatabase *database);
  void RemoveConnection(int index);

 private:
  friend class TKZQDatabase;
  friend void FinalizeKZQSession();
  // The global session when there is one; never makes it (destructors and notifications).
  static TKZQSession *Existing();
  // The ownerless databases FindDatabase made live for the whole run; the unit frees them
  // when it is finalized, before the session.
  static void KeepOnTheFly(TKZQDatabase *database);
  static void ForgetOnTheFly(TKZQDatabase *database) noexcept;

  bool FSQLHourGlass = true;
  std::vector<TKZQDatabase *> FDatabases;  // not owned, in order of construction
  // Sorted, without case, duplicates refused; the objects are the connections, which the
  // session owns.
  std::unique_ptr<TStringList> FConnections;
  std::string FPrivateDir;
  TConfigMode FConfigMode;
  std::string FNetFileDir;
  bool FReleased = false;
};

// The global session, made on first use from the session class, without owner.
TKZQSession *KZQSession();
TKZQSession *Session();
// nullptr means TKZQSession. Another class than the current one frees the global session, so
// that the next KZQSession makes one of the new class.
void SetKZQSessionClass(TKZQSessionClass sessionClass);

// Part of the unit's finalization: frees the databases FindDatabase made, then the global
// session, and puts the session class back to TKZQSession.
void FinalizeKZQSession();

}  // namespace Plexaro
