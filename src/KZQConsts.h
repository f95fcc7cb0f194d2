// The suite's own messages, spelled as programs built on it expect to see them.
#pragma once

namespace Plexaro {

// Value name, then key.
inline constexpr const char *SKZQRegistryParamNotRead =
    "Cannot read Windows registry parameter \"%s\" of key \"%s\"";

}  // namespace Plexaro

// Session, database and pooled connection.
namespace Plexaro {

inline constexpr const char *SKZQUnknownAliasName = "Unknown alias name %s";
inline constexpr const char *SKZQAliasNameRequired = "Alias name required for \"%s\" component";
inline constexpr const char *SKZQDatabaseNameRequired = "Database name required for \"%s\" Alias";
inline constexpr const char *SKZQNameNotUnique = "Name not unique in this context";
inline constexpr const char *SKZQSessionAddAliasNotImpl = "TKZQSession.InternalAddAlias not implemented";
inline constexpr const char *SKZQSessionDeleteAliasNotImpl = "TKZQSession.InternalDeleteAlias not implemented";
inline constexpr const char *SKZQSessionConfigModeNotImpl = "TKZQSession.SetConfigMode not implemented";
inline constexpr const char *SKZQDatabaseDirectoryNotImpl = "TKZQDatabase.SetDirectory not implemented";
inline constexpr const char *SKZQTDatabaseDirectoryNotImpl = "TDatabase.SetDirectory not implemented";

}  // namespace Plexaro

// Key fields, index definitions and the SQL metadata data set.
namespace Plexaro {

inline constexpr const char *SKZQUnexpectedDBXVersion = "Unexpected DBX metadata version.";

}  // namespace Plexaro

// Data sets and their immediate updates.
namespace Plexaro {

inline constexpr const char *SKZQNoKeySpecified = "Cannot update or delete record - no key specified";
inline constexpr const char *SKZQUpdateFailed = "Update failed. Record changed or deleted by another user.";
inline constexpr const char *SKZQDeleteFailed = "Delete failed. Record deleted by another user.";

}  // namespace Plexaro
