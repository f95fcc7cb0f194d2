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

// Batch move.
namespace Plexaro {

inline constexpr const char *SKZQInvalidBatchMoveParams = "Invalid batch move parameters";
inline constexpr const char *SKZQBatchAppendFailed = "Append failed:\r\n%s";
inline constexpr const char *SKZQBatchAppendError = "Append Error: %s\r\n%s";
inline constexpr const char *SKZQBatchUpdateFailed = "Update failed:\r\n%s";
inline constexpr const char *SKZQBatchUpdateError = "Update Error: %s\r\n%s";
inline constexpr const char *SKZQBatchDeleteFailed = "Delete failed:\r\n%s";
inline constexpr const char *SKZQBatchDeleteError = "Delete Error: %s\r\n%s";
// Records of the batch, then the message of the failure that lost it.
inline constexpr const char *SKZQBatchLost = "Batch of %d records not written:\r\n%s";
inline constexpr const char *SKZQBatchMayBeWritten = "Batch of %d records may have been written:\r\n%s";
// The keyed lookup of the update modes.
inline constexpr const char *SKZQKeyLookupNotConnected = "The target database has no open connection";
inline constexpr const char *SKZQAmbiguousTableName =
    "The target has several tables named %s in different letter case: name the table exactly";

}  // namespace Plexaro

// Table.
namespace Plexaro {

inline constexpr const char *SKZQMasterDetailError =
    "Error in master/detail definition: insufficient IndexFieldNames information";
// Table name, owner name, message of the failure.
inline constexpr const char *SKZQOpenTableError = "Error opening table \"%s\" of Module \"%s\": \"%s\"";
inline constexpr const char *SKZQCreateTableNotImpl = "CreateTable for \"%s\" not implemented";
inline constexpr const char *SKZQGetExistsNotImpl = "GetExists not implemented";
inline constexpr const char *SKZQSetTableTypeNotAccepted = "TKZQTable.SetTableType Value not accepted";

}  // namespace Plexaro

// Cached updates, update SQL and the database's multi-set apply.
namespace Plexaro {

// The messages of the failing records, each followed by a line break.
inline constexpr const char *SKZQUpdateError = "Update error: \"%s\"";
inline constexpr const char *SKZQNotInCachedUpdateMode = "Not in cached update mode";
// The data set's name, then the database's.
inline constexpr const char *SKZQNotOwnedBy = "Cannot update, %s is not owned by %s";

}  // namespace Plexaro
