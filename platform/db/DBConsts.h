// The quoted messages of the database framework.
#pragma once

namespace Plexaro::DBConsts {

// Parameters, index definitions and collections of definitions.
inline constexpr const char *SParameterNotFound = "Parameter '%s' not found";
// Takes the index name; the '%s' in every message here is filled through DatabaseErrorFmt.
inline constexpr const char *SIndexNotFound = "Index '%s' not found";
// Takes two arguments: the duplicated name, then the collection it was found in.
inline constexpr const char *SDuplicateName = "Duplicate name '%s' in %s";
// The only message here with an integer placeholder, the index that was out of range.
inline constexpr const char *SListIndexError = "List index out of bounds (%d)";
inline constexpr const char *SVarArrayBounds = "Variant or safe array index out of bounds";

// Data sets, fields and field definitions.
inline constexpr const char *SDataSetClosed = "Cannot perform this operation on a closed dataset";
// CheckInactive raises this for an open data set, unless the component is updating or designing,
// in which case it closes the data set instead.
inline constexpr const char *SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char *SDataSetReadOnly = "Cannot modify a read-only dataset";
// Delete raises this when there is no current record to remove.
inline constexpr const char *SDataSetEmpty = "Cannot perform this operation on an empty dataset";
// UpdateRecord and WriteFieldValue raise this outside the edit or write modes they accept.
inline constexpr const char *SNotEditing = "Dataset not in edit or insert mode";
// BindFields raises this with the field's display name when a data field has no matching field
// definition.
inline constexpr const char *SFieldNotFound = "Field '%s' not found";
inline constexpr const char *SUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char *SInvalidFieldSize = "Invalid field size";
inline constexpr const char *SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char *SFieldRequired = "Field '%s' must have a value";
inline constexpr const char *SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char *SFieldNameMissing = "Field name missing";
inline constexpr const char *SDataSetMissing = "Field '%s' has no dataset";
// These three take two arguments: the offending text first, then the field name.
inline constexpr const char *SInvalidIntegerValue = "'%s' is not a valid integer value for field '%s'";
inline constexpr const char *SInvalidFloatValue = "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char *SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char *SProviderSQLNotSupported = "SQL not supported";
// CheckOperation raises this as EAbort when an error handler answers daAbort.
inline constexpr const char *SOperationAborted = "Operation aborted";

// Data sources, data links and connections.
inline constexpr const char *SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char *SDataSourceChange = "DataSource cannot be changed";
inline constexpr const char *SConnectionClosed = "Cannot perform this operation on a closed connection";

}  // namespace Plexaro::DBConsts
