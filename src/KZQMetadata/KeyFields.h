// What the server knows about a table's indexes, read through a database's pooled connection:
// the object name a schema query is given, the primary-key columns and the index definitions.
#pragma once

#include <string>

namespace Plexaro {

class TKZQDatabase;
class TIndexDefs;
class TStrings;

// The name in double quotes when its upper-case form holds ".DBF", ".DB" or ".TXT" (such a
// name would otherwise read as a qualified one); otherwise the name unchanged.
std::string AdjustSchemaInfoObjName(const std::string &name);

// Appends the names of the table's primary-key columns to keyFields and returns how many it
// appended; keyFields is never cleared. Opens the database when it is not connected.
// Database, table name and list are required (assertions).
int GetKeyFieldNames(TKZQDatabase *database, const std::string &tableName, TStrings *keyFields);

// Replaces the contents of indexDefs by the table's indexes. The definitions are cleared only
// once the server answered; a failure while reading leaves the definitions built so far.
// Database, table name and list are required (assertions).
void UpdateDataSetIndexDefs(TKZQDatabase *database, const std::string &tableName, TIndexDefs *indexDefs);

}  // namespace Plexaro
