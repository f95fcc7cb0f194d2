// The names of the schema lists' columns in both metadata versions.
#include "src/KZQMetadata.h"
#include "src/KZQMetadata/MetadataNamesInternal.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace Plexaro;

namespace {

// One row per schema-list name: the accessor to call, a label for the failure trace, and the text
// expected from the version-3 object and from the 4.0 object.
struct NameCase {
  // A pointer to a const member function with no arguments, so the same row can be called on
  // either object with .* and gives that version's name.
  std::string (TKZQMetadataNames::*Function)() const;
  const char *Label;
  const char *Dbx3;
  const char *Dbx4;
};

// Seventeen rows, one per accessor; the loops below go through them in this order.
const NameCase Names[] = {
    {&TKZQMetadataNames::META_TABLE_NAME, "META_TABLE_NAME", "TABLE_NAME", "TableName"},
    {&TKZQMetadataNames::META_CATALOG_NAME, "META_CATALOG_NAME", "CATALOG_NAME", "CatalogName"},
    {&TKZQMetadataNames::META_SCHEMA_NAME, "META_SCHEMA_NAME", "SCHEMA_NAME", "SchemaName"},
    {&TKZQMetadataNames::META_TABLE_TYPE, "META_TABLE_TYPE", "TABLE_TYPE", "TableType"},
    {&TKZQMetadataNames::META_COLUMN_NAME, "META_COLUMN_NAME", "COLUMN_NAME", "ColumnName"},
    {&TKZQMetadataNames::META_COLUMN_POSITION, "META_COLUMN_POSITION", "COLUMN_POSITION", "Ordinal"},
    {&TKZQMetadataNames::META_COLUMN_TYPENAME, "META_COLUMN_TYPENAME", "COLUMN_TYPENAME", "TypeName"},
    {&TKZQMetadataNames::META_COLUMN_DATATYPE, "META_COLUMN_DATATYPE", "COLUMN_DATATYPE", "DbxDataType"},
    {&TKZQMetadataNames::META_COLUMN_LENGTH, "META_COLUMN_LENGTH", "COLUMN_LENGTH", ""},
    {&TKZQMetadataNames::META_COLUMN_PRECISION, "META_COLUMN_PRECISION", "COLUMN_PRECISION", "Precision"},
    {&TKZQMetadataNames::META_COLUMN_SCALE, "META_COLUMN_SCALE", "COLUMN_SCALE", "Scale"},
    {&TKZQMetadataNames::META_COLUMN_NULLABLE, "META_COLUMN_NULLABLE", "COLUMN_NULLABLE", "IsNullable"},
    {&TKZQMetadataNames::META_INDEX_NAME, "META_INDEX_NAME", "INDEX_NAME", "IndexName"},
    {&TKZQMetadataNames::META_PKEY_NAME, "META_PKEY_NAME", "PKEY_NAME", "ConstraintName"},
    {&TKZQMetadataNames::META_INDEX_TYPE, "META_INDEX_TYPE", "INDEX_TYPE", "IsPrimary"},
    {&TKZQMetadataNames::META_FILTER, "META_FILTER", "FILTER", ""},
    {&TKZQMetadataNames::META_SORT_ORDER, "META_SORT_ORDER", "SORT_ORDER", ""},
};

TEST(MetadataNamesTest, EachVersionGivesItsSeventeenNames) {
  const TKZQMetadataNames &dbx3 = *CreateMetadataNames(false);
  const TKZQMetadataNames &dbx4 = *CreateMetadataNames(true);
  // Stops the test before the loop if a row is added or dropped without changing the count this
  // test's name states.
  ASSERT_EQ(std::size(Names), 17u);
  for (const NameCase &c : Names) {
    SCOPED_TRACE(c.Label);
    // Calls the row's accessor on the version-3 object through the member pointer.
    EXPECT_EQ((dbx3.*c.Function)(), c.Dbx3);
    EXPECT_EQ((dbx4.*c.Function)(), c.Dbx4);
    // A version-3 name is never a name of the 4.0 lists.
    EXPECT_NE((dbx3.*c.Function)(), (dbx4.*c.Function)());
  }
}

// The factory is called twice per version here, and each pair must give one object of the
// version's own class.
TEST(MetadataNamesTest, EachVersionHasOneSharedObjectOfItsClass) {
  const TKZQMetadataNames *dbx3 = CreateMetadataNames(false);
  const TKZQMetadataNames *dbx4 = CreateMetadataNames(true);
  // Compares the class of the object behind each pointer with the class of its version.
  EXPECT_EQ(typeid(*dbx3), typeid(TKZQDBX3MetadataNames));
  EXPECT_EQ(typeid(*dbx4), typeid(TKZQDBX4MetadataNames));
  EXPECT_EQ(dbx3->ClassName(), "TKZQDBX3MetadataNames");
  // A second call returns the very same pointer, not a new object.
  EXPECT_EQ(CreateMetadataNames(false), dbx3);
  EXPECT_EQ(CreateMetadataNames(true), dbx4);
  // Objects made apart answer alike.
  const TKZQDBX4MetadataNames own;
  // A 4.0 object made here by its own constructor must give every name the shared one gives.
  for (const NameCase &c : Names) EXPECT_EQ((own.*c.Function)(), (dbx4->*c.Function)()) << c.Label;
}

}  // namespace
