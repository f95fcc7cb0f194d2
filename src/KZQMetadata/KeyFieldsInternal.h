// The steps of the key-field and index-definition routines, shown to the unit's own tests:
// names in metadata commands, field lists, and the merge of an older index schema list.
#pragma once

#include <string>

namespace Plexaro {

class TDataSet;
class TIndexDef;
class TIndexDefs;

namespace KZQMetadataInternal {

// schema.table, or the table alone without a schema; a part holding a blank or a double quote
// goes in double quotes (embedded ones doubled) unless it is quoted already, so the metadata
// command reads it as one name.
std::string QualifiedTableName(const std::string &schemaName, const std::string &tableName);
// The index name in double quotes (embedded ones doubled) when it holds a blank, a dot or a
// double quote; otherwise unchanged.
std::string QuoteIndexName(const std::string &name);
// name when list is empty, else list;name.
std::string AddFieldName(const std::string &list, const std::string &name);
// Puts column at the 1-based place position of def's Fields, padding with empty entries; a
// position below 1 has no place and changes nothing.
void PlaceOracleIndexField(TIndexDef &def, const std::string &column, int position);
// Rebuilds indexDefs from an open older-style index schema list (one row per index column),
// read from its first row under the older column names. oracle: the columns go by their
// position, whatever order the rows come in.
void MergeDBX3IndexRows(TDataSet &schemaList, TIndexDefs &indexDefs, bool oracle);

}  // namespace KZQMetadataInternal
}  // namespace Plexaro
