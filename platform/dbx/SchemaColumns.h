// The schema lists in both metadata generations: their column names, their order and types,
// and how a driver's schema facts become rows. Version 3.0 lists have upper-case names and a
// leading RECNO; version 4.0 lists and metadata commands have mixed-case names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dbx/RowSet.h"

namespace Plexaro::Dbx {

enum class MetaDataGeneration { V3, V4 };
MetaDataGeneration GenerationOf(const std::string &metaDataVersion);  // "4.0" gives V4

namespace SchemaColumns {

// Version 3.0 (positions in the comments).
inline constexpr const char *RECNO = "RECNO";                        // 0 in every list
inline constexpr const char *CATALOG_NAME = "CATALOG_NAME";          // 1
inline constexpr const char *SCHEMA_NAME = "SCHEMA_NAME";            // 2
inline constexpr const char *TABLE_NAME = "TABLE_NAME";              // 3
inline constexpr const char *TABLE_TYPE = "TABLE_TYPE";              // 4 (tables)
inline constexpr const char *COLUMN_NAME = "COLUMN_NAME";            // 4 (columns), 6 (indexes)
inline constexpr const char *COLUMN_POSITION = "COLUMN_POSITION";    // 5 (columns), 7 (indexes)
inline constexpr const char *COLUMN_TYPE = "COLUMN_TYPE";            // 6
inline constexpr const char *COLUMN_DATATYPE = "COLUMN_DATATYPE";    // 7
inline constexpr const char *COLUMN_TYPENAME = "COLUMN_TYPENAME";    // 8
inline constexpr const char *COLUMN_SUBTYPE = "COLUMN_SUBTYPE";      // 9
inline constexpr const char *COLUMN_PRECISION = "COLUMN_PRECISION";  // 10
inline constexpr const char *COLUMN_SCALE = "COLUMN_SCALE";          // 11
inline constexpr const char *COLUMN_LENGTH = "COLUMN_LENGTH";        // 12
inline constexpr const char *COLUMN_NULLABLE = "COLUMN_NULLABLE";    // 13
inline constexpr const char *INDEX_NAME = "INDEX_NAME";              // 4 (indexes)
inline constexpr const char *PKEY_NAME = "PKEY_NAME";                // 5
inline constexpr const char *INDEX_TYPE = "INDEX_TYPE";              // 8
inline constexpr const char *SORT_ORDER = "SORT_ORDER";              // 9
inline constexpr const char *FILTER = "FILTER";                      // 10
inline constexpr const char *PROC_NAME = "PROC_NAME";                // 3 (procedures, params)
inline constexpr const char *PROC_TYPE = "PROC_TYPE";                // 4
inline constexpr const char *IN_PARAMS = "IN_PARAMS";                // 5
inline constexpr const char *OUT_PARAMS = "OUT_PARAMS";              // 6
inline constexpr const char *PARAM_NAME = "PARAM_NAME";              // 4 (params)
inline constexpr const char *PARAM_TYPE = "PARAM_TYPE";              // 5
inline constexpr const char *PARAM_DATATYPE = "PARAM_DATATYPE";      // 6
inline constexpr const char *PARAM_SUBTYPE = "PARAM_SUBTYPE";        // 7
inline constexpr const char *PARAM_TYPENAME = "PARAM_TYPENAME";      // 8
inline constexpr const char *PARAM_PRECISION = "PARAM_PRECISION";    // 9
inline constexpr const char *PARAM_SCALE = "PARAM_SCALE";            // 10
inline constexpr const char *PARAM_LENGTH = "PARAM_LENGTH";          // 11
inline constexpr const char *PARAM_NULLABLE = "PARAM_NULLABLE";      // 12
inline constexpr const char *PARAM_POSITION = "PARAM_POSITION";      // 13

// Version 4.0. Every list starts CatalogName (0), SchemaName (1); the rest by list:
// GetTables: TableName 2, TableType 3.
// GetColumns: TableName 2, ColumnName 3, TypeName 4, Precision 5, Scale 6, Ordinal 7,
//   DefaultValue 8, IsNullable 9, IsAutoIncrement 10, MaxInline 11, DbxDataType 12,
//   IsFixedLength 13, IsUnicode 14, IsLong 15, IsUnsigned 16.
// GetIndexes: TableName 2, IndexName 3, ConstraintName 4, IsPrimary 5, IsUnique 6, IsAscending 7.
// GetIndexColumns: TableName 2, IndexName 3, ColumnName 4, Ordinal 5, IsAscending 6.
// The index schema list (stIndexes): the GetIndexColumns columns, then ConstraintName 7,
//   IsPrimary 8, IsUnique 9: one row per column of each index.
// GetProcedures: ProcedureName 2, ProcedureType 3.
// GetProcedureParameters: ProcedureName 2, ParameterName 3, ParameterMode 4, TypeName 5,
//   Precision 6, Scale 7, Ordinal 8, IsNullable 9, DbxDataType 10, IsFixedLength 11,
//   IsUnicode 12, IsLong 13, IsUnsigned 14.
inline constexpr const char *CatalogName = "CatalogName";
inline constexpr const char *SchemaName = "SchemaName";
inline constexpr const char *TableName = "TableName";
inline constexpr const char *TableType = "TableType";
inline constexpr const char *ColumnName = "ColumnName";
inline constexpr const char *TypeName = "TypeName";
inline constexpr const char *Precision = "Precision";
inline constexpr const char *Scale = "Scale";
inline constexpr const char *Ordinal = "Ordinal";
inline constexpr const char *DefaultValue = "DefaultValue";
inline constexpr const char *IsNullable = "IsNullable";
inline constexpr const char *IsAutoIncrement = "IsAutoIncrement";
inline constexpr const char *MaxInline = "MaxInline";
inline constexpr const char *DbxDataType = "DbxDataType";
inline constexpr const char *IsFixedLength = "IsFixedLength";
inline constexpr const char *IsUnicode = "IsUnicode";
inline constexpr const char *IsLong = "IsLong";
inline constexpr const char *IsUnsigned = "IsUnsigned";
inline constexpr const char *IndexName = "IndexName";
inline constexpr const char *ConstraintName = "ConstraintName";
inline constexpr const char *IsPrimary = "IsPrimary";
inline constexpr const char *IsUnique = "IsUnique";
inline constexpr const char *IsAscending = "IsAscending";
inline constexpr const char *ProcedureName = "ProcedureName";
inline constexpr const char *ProcedureType = "ProcedureType";
inline constexpr const char *ParameterName = "ParameterName";
inline constexpr const char *ParameterMode = "ParameterMode";

}  // namespace SchemaColumns

// Codes in the version 3.0 lists.
inline constexpr int TableTypeTable = 1, TableTypeView = 2, TableTypeSystemTable = 4,
                     TableTypeSynonym = 8;                              // TABLE_TYPE
inline constexpr int ColumnTypeRowId = 1, ColumnTypeAutoIncrement = 4,
                     ColumnTypeDefault = 8;                             // COLUMN_TYPE bits
inline constexpr int IndexTypeNonUnique = 1, IndexTypeUnique = 2,
                     IndexTypePrimary = 4;                              // INDEX_TYPE bits
inline constexpr int ProcTypeProcedure = 1, ProcTypeFunction = 2;       // PROC_TYPE
// The data type codes (COLUMN_DATATYPE, PARAM_DATATYPE in 3.0; DbxDataType in 4.0) and the
// 3.0 subtype codes of a field type.
int DataTypeCode(TFieldType type, MetaDataGeneration generation);
int SubTypeCode(TFieldType type);

// The lists, laid out for a generation. owner names the driver in messages.
std::unique_ptr<RowSet> TablesList(const std::string &owner, MetaDataGeneration generation,
                                   const std::vector<TableInfo> &tables);
std::unique_ptr<RowSet> ColumnsList(const std::string &owner, MetaDataGeneration generation,
                                    const std::vector<ColumnInfo> &columns);
// One row per column of each index (stIndexes in either generation).
std::unique_ptr<RowSet> IndexColumnsSchemaList(const std::string &owner, MetaDataGeneration generation,
                                               const std::vector<IndexInfo> &indexes);
std::unique_ptr<RowSet> ProceduresList(const std::string &owner, MetaDataGeneration generation,
                                       const std::vector<ProcedureInfo> &procedures);
std::unique_ptr<RowSet> ProcedureParamsList(const std::string &owner, MetaDataGeneration generation,
                                            const std::vector<ProcedureParamInfo> &params);
// The 4.0 commands GetIndexes (one row per index) and GetIndexColumns (one row per column).
std::unique_ptr<RowSet> IndexesCommandList(const std::string &owner, const std::vector<IndexInfo> &indexes);
std::unique_ptr<RowSet> IndexColumnsCommandList(const std::string &owner, const std::vector<IndexInfo> &indexes);

}  // namespace Plexaro::Dbx
