// The messages of the provider, the client data set and the data packet layer.
#pragma once

namespace Plexaro::DBClientConsts {

// Client data set.
inline constexpr const char *SNoDataProvider = "Missing data provider or data packet";
// SNoDataProvider above and the messages down to SMasterDetailFields are plain texts with no
// placeholders, so they are raised as they stand.
inline constexpr const char *SProviderNotFound = "Provider not available";
inline constexpr const char *SNoFieldDefs = "Missing field definitions";
inline constexpr const char *SRecordNotFound = "Record not found";
inline constexpr const char *SCloneSourceInactive = "Cannot clone a closed dataset";
inline constexpr const char *SCloneConnectionInvalid =
    "CloneConnection invalid: distinct ClientDataSet descendents";
inline constexpr const char *SNoFileName = "Missing FileName";
inline constexpr const char *SNoDeltaRecord = "No delta record";
inline constexpr const char *SApplyUpdatesFirst = "Must apply updates before refreshing data";
inline constexpr const char *SNoSQLStatement = "No SQL statement available";
inline constexpr const char *SMasterDetailFields = "The detail index has fewer fields than MasterFields";

// Provider and resolver.
inline constexpr const char *SNoDataSet = "Missing DataSet property";
inline constexpr const char *SNoTableName = "Unable to resolve records.  Table name not found.";
inline constexpr const char *SNoKeySpecified = "Unable to find record.  No key specified.";
// Format text with one %s placeholder, filled by the caller.
inline constexpr const char *SNoFieldToWrite =
    "Unable to write the record: none of its changed fields can be written to table %s";
inline constexpr const char *SRecordChanged = "Record not found or changed by another user";
// Format text with one %d placeholder for a count.
inline constexpr const char *STooManyRecordsModified = "Too many records updated: %d";
inline constexpr const char *SCommandTextNotAllowed = "CommandText changes are not allowed";
inline constexpr const char *SNoUpdateFields = "No fields to update";
inline constexpr const char *SRefreshNotFound = "Record to refresh not found";

// Data packets.
inline constexpr const char *SInvalidDataPacket = "Invalid data packet";
// The %s placeholder takes the parse-result description that pugixml gives when the document does
// not parse.
inline constexpr const char *SInvalidPacketXml = "Invalid data packet: %s";
// The field name comes first, then the fieldtype, joined to its SUBTYPE by '/' when one was given.
inline constexpr const char *SUnknownPacketFieldType = "Field '%s' has an unsupported type '%s'";
// Raised on writing, with the field name and its type name, when a type has no entry even after
// StoredType maps it to its nearest kin.
inline constexpr const char *SUnmappedFieldType = "Field '%s' of type %s cannot be stored in a data packet";
// The attribute text exactly as read comes first, then the field name.
inline constexpr const char *SInvalidPacketValue = "Invalid value '%s' for field '%s'";

// Filter and aggregate expressions.
inline constexpr const char *SExprError = "Invalid expression '%s': %s near %s at position %d";
inline constexpr const char *SExprEmpty = "the expression is empty";
inline constexpr const char *SExprUnexpected = "unexpected text";
inline constexpr const char *SExprUnterminatedName = "field name without closing bracket";
inline constexpr const char *SExprUnterminatedString = "string without closing quote";
inline constexpr const char *SExprNestedAggregate = "aggregate inside an aggregate";
inline constexpr const char *SExprAggregateInFilter = "aggregates are not allowed in a filter";
inline constexpr const char *SExprFieldOutsideAggregate = "field outside an aggregate function";
inline constexpr const char *SExprFieldNotFound = "Field '%s' not found in expression '%s'";
inline constexpr const char *SExprNotNumeric = "Cannot sum or average the value '%s'";
inline constexpr const char *SExprNotBoolean = "Expression '%s' is not a condition";

}  // namespace Plexaro::DBClientConsts
