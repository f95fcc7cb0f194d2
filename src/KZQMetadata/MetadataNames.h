// The names of the columns of the schema lists, one set per metadata version: code reads a
// schema list's fields under the names these objects give and never spells one itself.
#pragma once

#include <string>

#include "platform/rtl/Classes.h"

namespace Plexaro {

// Each function gives the name of one schema column for the version the object stands for;
// an empty name means the version's lists have no such column.
class TKZQMetadataNames : public TObject {
 public:
  virtual std::string META_TABLE_NAME() const = 0;
  virtual std::string META_CATALOG_NAME() const = 0;
  virtual std::string META_SCHEMA_NAME() const = 0;
  virtual std::string META_TABLE_TYPE() const = 0;
  virtual std::string META_COLUMN_NAME() const = 0;
  virtual std::string META_COLUMN_POSITION() const = 0;
  virtual std::string META_COLUMN_TYPENAME() const = 0;
  virtual std::string META_COLUMN_DATATYPE() const = 0;
  virtual std::string META_COLUMN_LENGTH() const = 0;
  virtual std::string META_COLUMN_PRECISION() const = 0;
  virtual std::string META_COLUMN_SCALE() const = 0;
  virtual std::string META_COLUMN_NULLABLE() const = 0;
  virtual std::string META_INDEX_NAME() const = 0;
  virtual std::string META_PKEY_NAME() const = 0;
  // Version 3: an integer bit set (4 primary, 2 unique); version 4.0: the Boolean "IsPrimary".
  virtual std::string META_INDEX_TYPE() const = 0;
  virtual std::string META_FILTER() const = 0;
  virtual std::string META_SORT_ORDER() const = 0;
};

// The older schema lists: upper-case names with underscores.
class TKZQDBX3MetadataNames final : public TKZQMetadataNames {
 public:
  std::string META_TABLE_NAME() const override { return "TABLE_NAME"; }
  std::string META_CATALOG_NAME() const override { return "CATALOG_NAME"; }
  std::string META_SCHEMA_NAME() const override { return "SCHEMA_NAME"; }
  std::string META_TABLE_TYPE() const override { return "TABLE_TYPE"; }
  std::string META_COLUMN_NAME() const override { return "COLUMN_NAME"; }
  std::string META_COLUMN_POSITION() const override { return "COLUMN_POSITION"; }
  std::string META_COLUMN_TYPENAME() const override { return "COLUMN_TYPENAME"; }
  std::string META_COLUMN_DATATYPE() const override { return "COLUMN_DATATYPE"; }
  std::string META_COLUMN_LENGTH() const override { return "COLUMN_LENGTH"; }
  std::string META_COLUMN_PRECISION() const override { return "COLUMN_PRECISION"; }
  std::string META_COLUMN_SCALE() const override { return "COLUMN_SCALE"; }
  std::string META_COLUMN_NULLABLE() const override { return "COLUMN_NULLABLE"; }
  std::string META_INDEX_NAME() const override { return "INDEX_NAME"; }
  std::string META_PKEY_NAME() const override { return "PKEY_NAME"; }
  std::string META_INDEX_TYPE() const override { return "INDEX_TYPE"; }
  std::string META_FILTER() const override { return "FILTER"; }
  std::string META_SORT_ORDER() const override { return "SORT_ORDER"; }
};

// Metadata version 4.0: mixed-case names; its lists have no length, filter or sort order.
class TKZQDBX4MetadataNames final : public TKZQMetadataNames {
 public:
  std::string META_TABLE_NAME() const override { return "TableName"; }
  std::string META_CATALOG_NAME() const override { return "CatalogName"; }
  std::string META_SCHEMA_NAME() const override { return "SchemaName"; }
  std::string META_TABLE_TYPE() const override { return "TableType"; }
  std::string META_COLUMN_NAME() const override { return "ColumnName"; }
  std::string META_COLUMN_POSITION() const override { return "Ordinal"; }
  std::string META_COLUMN_TYPENAME() const override { return "TypeName"; }
  std::string META_COLUMN_DATATYPE() const override { return "DbxDataType"; }
  std::string META_COLUMN_LENGTH() const override { return std::string(); }
  std::string META_COLUMN_PRECISION() const override { return "Precision"; }
  std::string META_COLUMN_SCALE() const override { return "Scale"; }
  std::string META_COLUMN_NULLABLE() const override { return "IsNullable"; }
  std::string META_INDEX_NAME() const override { return "IndexName"; }
  std::string META_PKEY_NAME() const override { return "ConstraintName"; }
  std::string META_INDEX_TYPE() const override { return "IsPrimary"; }
  std::string META_FILTER() const override { return std::string(); }
  std::string META_SORT_ORDER() const override { return std::string(); }
};

// A program reads the names of a schema list through the list's MetadataNames.

}  // namespace Plexaro
