// The suite's core unit KZQDbTables: alias configuration, engine errors, the session, databases
// with their connections and transactions, field classes, the table, query and stored-procedure
// data sets, update SQL and the batch mover.
#pragma once

#include "src/KZQBDE/EngineErrors.h"
#include "src/KZQDbTables/ConfigFile.h"
#include "src/KZQDbTables/Session.h"
#include "src/KZQDbTables/Database.h"
#include "src/KZQDbTables/SQLConnection.h"
#include "src/KZQDbTables/Transaction.h"
#include "src/KZQDbTables/FieldClasses.h"
#include "src/KZQDbTables/InternalSQLDataSet.h"
#include "src/KZQDbTables/DBDataSet.h"
#include "src/KZQDbTables/Query.h"
#include "src/KZQDbTables/Table.h"
#include "src/KZQDbTables/StoredProc.h"
#include "src/KZQDbTables/UpdateSQL.h"
#include "src/KZQDbTables/BatchMove.h"
#include "src/KZQDbTables/KeyLookup.h"
