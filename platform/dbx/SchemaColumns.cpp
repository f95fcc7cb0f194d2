// Lays a driver's schema facts out as the lists of either metadata generation.
#include "platform/dbx/SchemaColumns.h"

namespace Plexaro::Dbx {

namespace SC = SchemaColumns;

// Only the exact text "4.0" selects V4; "3.0", an empty string or any other version gives V3.
MetaDataGeneration GenerationOf(const std::string &metaDataVersion) {
  return metaDataVersion == "4.0" ? MetaDataGeneration::V4 : MetaDataGeneration::V3;
}

namespace {

// A name column is sized to its longest value; 128 characters at least.
constexpr int NameSize = 128;

// Every schema column is read-only; size is 0 unless given, which suits the integer and boolean
// columns.
ColumnDesc Col(const char *name, TFieldType type, int size = 0) {
  ColumnDesc c;
  c.Name = name;
  c.DataType = type;
  c.Size = size;
  c.ReadOnly = true;
  return c;
}
// String columns start at NameSize; Make widens them to the longest value.
ColumnDesc Str(const char *name) { return Col(name, ftString, NameSize); }
ColumnDesc Int(const char *name) { return Col(name, ftInteger); }
ColumnDesc Small(const char *name) { return Col(name, ftSmallint); }
ColumnDesc Bool(const char *name) { return Col(name, ftBoolean); }

// Absent catalogs, schemas and the like are NULL rather than empty text.
Variant OrNull(const std::string &s) { return s.empty() ? Variant::Null() : Variant(s); }

// Every list passes through here, so every string column ends up at least NameSize characters wide
// and wider when a value needs it. Example: a 300-character table name makes its column 300.
std::unique_ptr<RowSet> Make(const std::string &owner, std::vector<ColumnDesc> columns, std::vector<Row> rows) {
  FitStringSizes(columns, rows, NameSize);
  return std::make_unique<RowSet>(owner, std::move(columns), std::move(rows));
}

// The trailing return covers a value outside the enum, which the switch does not handle; it falls
// back to the table code.
int V3TableType(TableKind kind) {
  switch (kind) {
    case TableKind::Table: return TableTypeTable;
    case TableKind::View: return TableTypeView;
    case TableKind::SystemTable: return TableTypeSystemTable;
    case TableKind::Synonym: return TableTypeSynonym;
  }
  return TableTypeTable;
}

// The 4.0 lists carry the kind as text rather than as a code; an unknown kind reads as "TABLE".
const char *V4TableType(TableKind kind) {
  switch (kind) {
    case TableKind::Table: return "TABLE";
    case TableKind::View: return "VIEW";
    case TableKind::SystemTable: return "SYSTEM TABLE";
    case TableKind::Synonym: return "SYNONYM";
  }
  return "TABLE";
}

// The codes follow the enum order 1 to 4; a value outside the enum gives 0.
int V3ParamType(ParamDirection d) {
  switch (d) {
    case ParamDirection::Input: return 1;
    case ParamDirection::Output: return 2;
    case ParamDirection::InputOutput: return 3;
    case ParamDirection::Result: return 4;
  }
  return 0;
}

const char *V4ParamMode(ParamDirection d) {
  switch (d) {
    case ParamDirection::Input: return "IN";
    case ParamDirection::Output: return "OUT";
    case ParamDirection::InputOutput: return "INOUT";
    case ParamDirection::Result: return "RESULT";
  }
  return "IN";
}

// True only when every column is ascending; an index with no columns counts as ascending.
bool IndexAscending(const IndexInfo &index) {
  for (const IndexColumnInfo &c : index.Columns)
    if (!c.Ascending) return false;
  return true;
}

// A primary index carries both bits, so its code is 4 | 2 = 6; a unique one gives 2, any other 1.
int V3IndexType(const IndexInfo &index) {
  if (index.Primary) return IndexTypePrimary | IndexTypeUnique;
  return index.Unique ? IndexTypeUnique : IndexTypeNonUnique;
}

}  // namespace

// The generations share most codes and differ for three types. Example: ftFMTBcd gives 8 in V4 and
// 25 in V3; ftCurrency gives 25 in V4 and 7 in V3, where subtype 21 marks it; ftTimeStampOffset
// gives 36 in V4 and 24 in V3. Any type not listed gives 0.
int DataTypeCode(TFieldType type, MetaDataGeneration generation) {
  const bool v4 = generation == MetaDataGeneration::V4;
  switch (type) {
    case ftString: case ftFixedChar: return 1;
    case ftDate: return 2;
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo: return 3;
    case ftBoolean: return 4;
    case ftSmallint: case ftShortint: case ftByte: return 5;
    case ftInteger: case ftAutoInc: return 6;
    case ftFloat: case ftExtended: case ftSingle: return 7;
    case ftBCD: return 8;
    case ftFMTBcd: return v4 ? 8 : 25;
    case ftCurrency: return v4 ? 25 : 7;
    case ftBytes: case ftGuid: return 9;
    case ftTime: return 10;
    case ftDateTime: return 11;
    case ftWord: return 12;
    case ftLongWord: return 13;
    case ftVarBytes: return 15;
    case ftCursor: return 17;
    case ftLargeint: return 18;
    case ftADT: return 20;
    case ftArray: return 21;
    case ftReference: return 22;
    case ftDataSet: return 23;
    case ftTimeStamp: case ftOraTimeStamp: return 24;
    case ftTimeStampOffset: return v4 ? 36 : 24;
    case ftWideString: case ftFixedWideChar: return 26;
    default: return 0;
  }
}

// Subtypes are the same in both generations and set apart types that share a data type code, such
// as ftMemo (22) and ftBlob (23), both of data type 3; any other type gives 0.
int SubTypeCode(TFieldType type) {
  switch (type) {
    case ftCurrency: return 21;
    case ftMemo: case ftWideMemo: return 22;
    case ftBlob: return 23;
    case ftFmtMemo: return 24;
    case ftGraphic: return 26;
    case ftTypedBinary: return 28;
    case ftAutoInc: return 29;
    case ftFixedChar: case ftFixedWideChar: return 31;
    case ftOraClob: return 33;
    case ftOraBlob: return 34;
    default: return 0;
  }
}

// V3 rows lead with a RECNO and carry the kind as a bit code; V4 rows have no RECNO and carry the
// kind as text.
std::unique_ptr<RowSet> TablesList(const std::string &owner, MetaDataGeneration generation,
                                   const std::vector<TableInfo> &tables) {
  std::vector<Row> rows;
  if (generation == MetaDataGeneration::V3) {
    // RECNO counts from 1, so the first table's row has 1.
    int recno = 0;
    for (const TableInfo &t : tables)
      rows.push_back({++recno, OrNull(t.Catalog), OrNull(t.Schema), t.Name, V3TableType(t.Kind)});
    return Make(owner, {Int(SC::RECNO), Str(SC::CATALOG_NAME), Str(SC::SCHEMA_NAME), Str(SC::TABLE_NAME),
                        Int(SC::TABLE_TYPE)},
                std::move(rows));
  }
  for (const TableInfo &t : tables)
    rows.push_back({OrNull(t.Catalog), OrNull(t.Schema), t.Name, V4TableType(t.Kind)});
  return Make(owner, {Str(SC::CatalogName), Str(SC::SchemaName), Str(SC::TableName), Str(SC::TableType)},
              std::move(rows));
}

// V3 and V4 rows differ in layout as well as in names; each branch's row values must match its
// column list position by position.
std::unique_ptr<RowSet> ColumnsList(const std::string &owner, MetaDataGeneration generation,
                                    const std::vector<ColumnInfo> &columns) {
  std::vector<Row> rows;
  if (generation == MetaDataGeneration::V3) {
    int recno = 0;
    for (const ColumnInfo &c : columns) {
      // The bits add up. Example: a row id column with a default gives 1 | 8 = 9; an
      // auto-increment one alone gives 4. A non-empty default text counts as a default.
      int kind = 0;
      if (c.RowId) kind |= ColumnTypeRowId;
      if (c.AutoIncrement) kind |= ColumnTypeAutoIncrement;
      if (!c.DefaultValue.empty()) kind |= ColumnTypeDefault;
      // Nullability goes in as 1 or 0 because COLUMN_NULLABLE is a smallint column, not a boolean.
      rows.push_back({++recno, OrNull(c.Catalog), OrNull(c.Schema), c.Table, c.Name, c.Ordinal, kind,
                      DataTypeCode(c.DataType, generation), OrNull(c.TypeName), SubTypeCode(c.DataType),
                      c.Precision, c.Scale, c.Length, c.Nullable ? 1 : 0});
    }
    return Make(owner,
                {Int(SC::RECNO), Str(SC::CATALOG_NAME), Str(SC::SCHEMA_NAME), Str(SC::TABLE_NAME),
                 Str(SC::COLUMN_NAME), Small(SC::COLUMN_POSITION), Int(SC::COLUMN_TYPE), Small(SC::COLUMN_DATATYPE),
                 Str(SC::COLUMN_TYPENAME), Small(SC::COLUMN_SUBTYPE), Int(SC::COLUMN_PRECISION),
                 Small(SC::COLUMN_SCALE), Int(SC::COLUMN_LENGTH), Small(SC::COLUMN_NULLABLE)},
                std::move(rows));
  }
  // In V4 the flags stay booleans, an empty default becomes NULL, and MaxInline is always 0.
  for (const ColumnInfo &c : columns)
    rows.push_back({OrNull(c.Catalog), OrNull(c.Schema), c.Table, c.Name, OrNull(c.TypeName), c.Precision,
                    c.Scale, c.Ordinal, OrNull(c.DefaultValue), c.Nullable, c.AutoIncrement, 0,
                    DataTypeCode(c.DataType, generation), c.FixedLength, c.Unicode, c.Long, c.Unsigned});
  return Make(owner,
              {Str(SC::CatalogName), Str(SC::SchemaName), Str(SC::TableName), Str(SC::ColumnName),
               Str(SC::TypeName), Int(SC::Precision), Int(SC::Scale), Int(SC::Ordinal), Str(SC::DefaultValue),
               Bool(SC::IsNullable), Bool(SC::IsAutoIncrement), Int(SC::MaxInline), Int(SC::DbxDataType),
               Bool(SC::IsFixedLength), Bool(SC::IsUnicode), Bool(SC::IsLong), Bool(SC::IsUnsigned)},
              std::move(rows));
}

// Both generations give one row per column of each index, so an index without columns adds no row.
std::unique_ptr<RowSet> IndexColumnsSchemaList(const std::string &owner, MetaDataGeneration generation,
                                               const std::vector<IndexInfo> &indexes) {
  std::vector<Row> rows;
  if (generation == MetaDataGeneration::V3) {
    // RECNO runs on across all indexes, while the position restarts at 1 for each index.
    int recno = 0;
    for (const IndexInfo &ix : indexes) {
      int position = 0;
      // PKEY_NAME is set only for a primary index, from its constraint name or, when that is
      // empty, its index name. Example: a primary index "PK_T" with no constraint name gives
      // "PK_T"; a non-primary index gives NULL. The sort order is "A" or "D".
      for (const IndexColumnInfo &c : ix.Columns)
        rows.push_back({++recno, OrNull(ix.Catalog), OrNull(ix.Schema), ix.Table, ix.Name,
                        ix.Primary ? OrNull(ix.ConstraintName.empty() ? ix.Name : ix.ConstraintName) : Variant::Null(),
                        c.Name, ++position, V3IndexType(ix), c.Ascending ? "A" : "D", OrNull(ix.Filter)});
    }
    std::vector<ColumnDesc> cols = {Int(SC::RECNO), Str(SC::CATALOG_NAME), Str(SC::SCHEMA_NAME),
                                    Str(SC::TABLE_NAME), Str(SC::INDEX_NAME), Str(SC::PKEY_NAME),
                                    Str(SC::COLUMN_NAME), Small(SC::COLUMN_POSITION), Small(SC::INDEX_TYPE),
                                    Col(SC::SORT_ORDER, ftString, 1), Str(SC::FILTER)};
    return Make(owner, std::move(cols), std::move(rows));
  }
  // In V4 the constraint name is given for any index and is NULL when empty, with no fallback to
  // the index name; ascending, primary and unique go in as booleans.
  for (const IndexInfo &ix : indexes) {
    int position = 0;
    for (const IndexColumnInfo &c : ix.Columns)
      rows.push_back({OrNull(ix.Catalog), OrNull(ix.Schema), ix.Table, ix.Name, c.Name, ++position, c.Ascending,
                      OrNull(ix.ConstraintName), ix.Primary, ix.Unique});
  }
  return Make(owner,
              {Str(SC::CatalogName), Str(SC::SchemaName), Str(SC::TableName), Str(SC::IndexName),
               Str(SC::ColumnName), Int(SC::Ordinal), Bool(SC::IsAscending), Str(SC::ConstraintName),
               Bool(SC::IsPrimary), Bool(SC::IsUnique)},
              std::move(rows));
}

// V3 rows carry a procedure or function code and the counts of input and output parameters.
std::unique_ptr<RowSet> ProceduresList(const std::string &owner, MetaDataGeneration generation,
                                       const std::vector<ProcedureInfo> &procedures) {
  std::vector<Row> rows;
  if (generation == MetaDataGeneration::V3) {
    int recno = 0;
    for (const ProcedureInfo &p : procedures)
      rows.push_back({++recno, OrNull(p.Catalog), OrNull(p.Schema), p.Name,
                      p.IsFunction ? ProcTypeFunction : ProcTypeProcedure, p.InParams, p.OutParams});
    return Make(owner, {Int(SC::RECNO), Str(SC::CATALOG_NAME), Str(SC::SCHEMA_NAME), Str(SC::PROC_NAME),
                        Int(SC::PROC_TYPE), Small(SC::IN_PARAMS), Small(SC::OUT_PARAMS)},
                std::move(rows));
  }
  // V4 rows drop the parameter counts and give the type as text.
  for (const ProcedureInfo &p : procedures)
    rows.push_back({OrNull(p.Catalog), OrNull(p.Schema), p.Name, p.IsFunction ? "FUNCTION" : "PROCEDURE"});
  return Make(owner, {Str(SC::CatalogName), Str(SC::SchemaName), Str(SC::ProcedureName), Str(SC::ProcedureType)},
              std::move(rows));
}

// The V3 parameter type is the direction's code, 1 for input through 4 for the result; nullability
// goes in as 1 or 0.
std::unique_ptr<RowSet> ProcedureParamsList(const std::string &owner, MetaDataGeneration generation,
                                            const std::vector<ProcedureParamInfo> &params) {
  std::vector<Row> rows;
  if (generation == MetaDataGeneration::V3) {
    int recno = 0;
    for (const ProcedureParamInfo &p : params)
      rows.push_back({++recno, OrNull(p.Catalog), OrNull(p.Schema), p.Procedure, p.Name, V3ParamType(p.Direction),
                      DataTypeCode(p.DataType, generation), SubTypeCode(p.DataType), OrNull(p.TypeName), p.Precision,
                      p.Scale, p.Length, p.Nullable ? 1 : 0, p.Ordinal});
    return Make(owner,
                {Int(SC::RECNO), Str(SC::CATALOG_NAME), Str(SC::SCHEMA_NAME), Str(SC::PROC_NAME),
                 Str(SC::PARAM_NAME), Small(SC::PARAM_TYPE), Small(SC::PARAM_DATATYPE), Small(SC::PARAM_SUBTYPE),
                 Str(SC::PARAM_TYPENAME), Int(SC::PARAM_PRECISION), Small(SC::PARAM_SCALE), Int(SC::PARAM_LENGTH),
                 Small(SC::PARAM_NULLABLE), Small(SC::PARAM_POSITION)},
                std::move(rows));
  }
  // V4 rows give the direction as mode text; IsFixedLength, IsUnicode, IsLong and IsUnsigned are
  // always false.
  for (const ProcedureParamInfo &p : params)
    rows.push_back({OrNull(p.Catalog), OrNull(p.Schema), p.Procedure, p.Name, V4ParamMode(p.Direction),
                    OrNull(p.TypeName), p.Precision, p.Scale, p.Ordinal, p.Nullable,
                    DataTypeCode(p.DataType, generation), false, false, false, false});
  return Make(owner,
              {Str(SC::CatalogName), Str(SC::SchemaName), Str(SC::ProcedureName), Str(SC::ParameterName),
               Str(SC::ParameterMode), Str(SC::TypeName), Int(SC::Precision), Int(SC::Scale), Int(SC::Ordinal),
               Bool(SC::IsNullable), Int(SC::DbxDataType), Bool(SC::IsFixedLength), Bool(SC::IsUnicode),
               Bool(SC::IsLong), Bool(SC::IsUnsigned)},
              std::move(rows));
}

// One row per index; IsAscending is true only when all of its columns are ascending, and an index
// without columns counts as ascending.
std::unique_ptr<RowSet> IndexesCommandList(const std::string &owner, const std::vector<IndexInfo> &indexes) {
  std::vector<Row> rows;
  for (const IndexInfo &ix : indexes)
    rows.push_back({OrNull(ix.Catalog), OrNull(ix.Schema), ix.Table, ix.Name, OrNull(ix.ConstraintName), ix.Primary,
                    ix.Unique, IndexAscending(ix)});
  return Make(owner,
              {Str(SC::CatalogName), Str(SC::SchemaName), Str(SC::TableName), Str(SC::IndexName),
               Str(SC::ConstraintName), Bool(SC::IsPrimary), Bool(SC::IsUnique), Bool(SC::IsAscending)},
              std::move(rows));
}

// One row per column of each index, with the ordinal starting again at 1 for every index.
std::unique_ptr<RowSet> IndexColumnsCommandList(const std::string &owner, const std::vector<IndexInfo> &indexes) {
  std::vector<Row> rows;
  for (const IndexInfo &ix : indexes) {
    int position = 0;
    for (const IndexColumnInfo &c : ix.Columns)
      rows.push_back({OrNull(ix.Catalog), OrNull(ix.Schema), ix.Table, ix.Name, c.Name, ++position, c.Ascending});
  }
  return Make(owner,
              {Str(SC::CatalogName), Str(SC::SchemaName), Str(SC::TableName), Str(SC::IndexName),
               Str(SC::ColumnName), Int(SC::Ordinal), Bool(SC::IsAscending)},
              std::move(rows));
}

}  // namespace Plexaro::Dbx
