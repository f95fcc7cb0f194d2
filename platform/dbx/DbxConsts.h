// The messages of the driver framework and its drivers. Driver messages begin with the driver's
// name; none of them ever carries a password or a connection string.
#pragma once

namespace Plexaro::DbxConsts {

// Driver registry and module loading.
inline constexpr const char *SDriverNotFound =
    "Driver \"%s\" is not available: it is not built in and no module %s was found in the driver folders";
// Each "Driver ... is not available" message takes the requested driver name first.
inline constexpr const char *SDriverBadName = "Driver \"%s\" is not available: the name is not a valid driver name";
// Arguments: the driver name, the module, then the loader's own reason.
inline constexpr const char *SDriverModuleLoad = "Driver \"%s\" is not available: the module %s cannot be loaded: %s";
// The third argument is the entry point name that was looked up.
inline constexpr const char *SDriverModuleNoEntry =
    "Driver \"%s\" is not available: the module %s has no entry point %s";
inline constexpr const char *SDriverModuleRefused =
    "Driver \"%s\" is not available: the module %s was built for another driver interface";
// The third argument is the driver name the module reports, which differs from the one asked for.
inline constexpr const char *SDriverModuleName =
    "Driver \"%s\" is not available: the module %s holds the driver \"%s\"";

// Parameters every driver shares.
inline constexpr const char *SBadMetaDataVersion = "MetaDataVersion must be \"3.0\" or \"4.0\", not \"%s\"";

// Statement and connection rules every driver keeps.
inline constexpr const char *SSecondStatement =
    "%s: the command text holds more than one statement; one execute runs exactly one statement";
// Like the other messages in this group, this one takes the driver's name as its first argument.
inline constexpr const char *SNoStatement = "%s: the command text holds no statement";
// CheckOpen passes the state's DriverName; CreateCommand passes an empty one before any Attach, so
// that message begins with ": the connection is closed".
inline constexpr const char *SConnectionClosed = "%s: the connection is closed";
// Arguments: driver name, the requested index, then the count.
inline constexpr const char *SParamIndex = "%s: parameter %d does not exist; the statement has %d";
// Used by BufferedStatement::Value and TDBXReader::ColumnName with driver name, ordinal and column
// count; for example ordinal 5 of 2 columns gives "column 5 does not exist; the result has 2".
inline constexpr const char *SColumnIndex = "%s: column %d does not exist; the result has %d";
// Raised by BufferedStatement::Value when the position is -1 (Next not called yet) or past the
// last row.
inline constexpr const char *SNoCurrentRow = "%s: there is no current row";
inline constexpr const char *SNoProcedures = "%s: this driver has no stored procedures";
inline constexpr const char *SNestedTransaction =
    "%s: a transaction is already open and this driver has no nested transactions";
inline constexpr const char *SNoTransaction = "%s: no transaction is open";
inline constexpr const char *SNotExecuted = "%s: the statement has not been executed";

// Schema lists and metadata commands.
inline constexpr const char *SBadSchemaType = "No schema list of type %d";
// Takes the metadata command name as written in the command text.
inline constexpr const char *SUnknownMetaDataCommand = "Unknown metadata command \"%s\"";
inline constexpr const char *SMetaDataCommandArgs = "The metadata command %s needs %s";
// Takes the whole command text, not just the broken name.
inline constexpr const char *SMetaDataQuote = "Unterminated quoted name in the metadata command \"%s\"";

}  // namespace Plexaro::DbxConsts

// The SQL connection, its transactions and the SQL data sets.
namespace Plexaro::DbxConsts {

// These messages carry no driver prefix, unlike the driver-rule group above.
inline constexpr const char *SMissingSQLConnection = "SQLConnection property required for this operation";
inline constexpr const char *SInvalidTransaction = "Invalid transaction Object";
inline constexpr const char *SConnectionNameMissing = "Connection name missing";
inline constexpr const char *SMissingDriverRegFile = "Driver/Connection Registry File '%s' not found";
inline constexpr const char *SUnknownConnectionName = "Connection definition '%s' not found";
inline constexpr const char *SMissingDriverName = "Missing Driver Name";
inline constexpr const char *SNoTransactionSupport = "%s: this driver does not support transactions";
// The argument is formatted as an unsigned number.
inline constexpr const char *STransactionIdActive = "Transaction %u is already active";
inline constexpr const char *SLoginNoHandler =
    "Login prompt requested for %s, but no login handler is set: set OnLogin or turn LoginPrompt off";
// TDBXCommand::Run raises this for text that is empty after trimming.
inline constexpr const char *SNoSQLStatement = "No SQL statement available";
inline constexpr const char *SNoCursor = "Cursor not returned from Query";
inline constexpr const char *SNoParameterValue = "No value for parameter '%s'";
inline constexpr const char *SUniDirectional = "Operation not allowed on a unidirectional dataset";
// Takes the command type string as the caller set it.
inline constexpr const char *SBadCommandType = "Unknown command type \"%s\"";

}  // namespace Plexaro::DbxConsts
