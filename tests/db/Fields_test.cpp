// Fields, field classes and field definitions: the class table, creation from definitions,
// size refusals, value conversions and the definition list.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/db/DataSet.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"
#include "tests/support/MemDataSet.h"
#include "tests/support/TestSupport.h"

using namespace Plexaro;
using Plexaro::Testing::MessageOf;
using Plexaro::Testing::TMemDataSet;

namespace {

// A null class reference shows as "nil", so table entries with no class compare as text.
std::string ClassNameOf(TFieldClass c) {
  return c ? c->Name : "nil";
}

// A data set with one field F of a type, open and appending a record.
TComponentPtr<TMemDataSet> OneField(TFieldType type, int size = 0) {
  // Named "Data"; opened with no records and then appended, so F is writable at once and Post
  // stores record 0.
  auto ds = Make<TMemDataSet>();
  ds->SetName("Data");
  ds->FieldDefs().Add("F", type, size);
  ds->Open();
  ds->Append();
  return ds;
}

// A float field that takes any size, installed through the data set's class choice.
class TAnySizeFloatField : public TFloatField {
 public:
  using TFloatField::TFloatField;
  PLEXARO_FIELD_CLASS(TAnySizeFloatField)
  void CheckTypeSize(int) const override {}
};

// Uses the any-size float class for ftFloat and the base choice for every other type. That lets
// RATE open with size 8, a size the default float class refuses (see "float with a size" below).
class TOwnClassesDataSet : public TMemDataSet {
 public:
  using TMemDataSet::TMemDataSet;
  TFieldClass GetFieldClass(TFieldType type) override {
    return type == ftFloat ? TAnySizeFloatField::ClassRef() : TMemDataSet::GetFieldClass(type);
  }
};

}  // namespace

// Some types map to no class (nil). Then, for every type that has a class, the factory is checked
// to create an object whose ClassName equals the class's Name.
TEST(FieldClasses, DefaultTableNamesAClassForEachType) {
  struct Entry {
    TFieldType type;
    const char *name;
  } entries[] = {
      {ftUnknown, "nil"},
      {ftString, "TStringField"},
      {ftSmallint, "TSmallintField"},
      {ftFloat, "TFloatField"},
      {ftBCD, "TBCDField"},
      {ftAutoInc, "TAutoIncField"},
      {ftFmtMemo, "TBlobField"},
      {ftCursor, "nil"},
      {ftFixedChar, "TStringField"},
      {ftLargeint, "TLargeintField"},
      {ftOraClob, "TMemoField"},
      {ftGuid, "TGuidField"},
      {ftTimeStamp, "TSQLTimeStampField"},
      {ftFMTBcd, "TFMTBCDField"},
      {ftFixedWideChar, "TWideStringField"},
      {ftWideMemo, "TWideMemoField"},
      {ftOraInterval, "TStringField"},
      {ftConnection, "nil"},
      {ftStream, "nil"},
      {ftTimeStampOffset, "TSQLTimeStampOffsetField"},
      {ftObject, "nil"},
      {ftSingle, "TSingleField"},
  };
  for (const Entry &e : entries)
    EXPECT_EQ(ClassNameOf(DefaultFieldClasses[e.type]), e.name) << FieldTypeName(e.type);
  for (int t = 0; t < FieldTypeCount; ++t) {
    TFieldClass c = DefaultFieldClasses[t];
    // Null entries are skipped because there is no factory to call.
    if (!c) continue;
    TComponentPtr<TField> field(c->Create(nullptr));
    EXPECT_EQ(field->ClassName(), c->Name) << "the factory makes its own class";
  }
}

// The fields are checked against their definitions: FieldNo is the 1-based definition position,
// the owner is the data set, and the size is carried over. ftOraTimeStamp makes a
// TSQLTimeStampField that reports ftTimeStamp. Among these cases only the three memo types are
// blobs; ftVarBytes is not.
TEST(FieldClasses, DataSetCreatesItsFieldsFromTheDefinitions) {
  struct Case {
    TFieldType type;
    int size;
    const char *className;
    TFieldType fieldType;  // the field's own type after creation
  } cases[] = {
      {ftString, 30, "TStringField", ftString},
      {ftFixedChar, 4, "TStringField", ftFixedChar},
      {ftWideString, 8, "TWideStringField", ftWideString},
      {ftInteger, 0, "TIntegerField", ftInteger},
      {ftWord, 0, "TWordField", ftWord},
      {ftLargeint, 0, "TLargeintField", ftLargeint},
      {ftFloat, 0, "TFloatField", ftFloat},
      {ftBCD, 2, "TBCDField", ftBCD},
      {ftFMTBcd, 4, "TFMTBCDField", ftFMTBcd},
      {ftDate, 0, "TDateField", ftDate},
      {ftDateTime, 0, "TDateTimeField", ftDateTime},
      {ftTimeStamp, 0, "TSQLTimeStampField", ftTimeStamp},
      {ftOraTimeStamp, 0, "TSQLTimeStampField", ftTimeStamp},
      {ftVarBytes, 10, "TVarBytesField", ftVarBytes},
      {ftMemo, 0, "TMemoField", ftMemo},
      {ftFmtMemo, 0, "TBlobField", ftFmtMemo},
      {ftOraClob, 0, "TMemoField", ftOraClob},
      {ftGuid, 38, "TGuidField", ftGuid},
  };
  // One data set holds every case, with definitions named F0, F1 and so on by table index.
  auto ds = Make<TMemDataSet>();
  for (size_t i = 0; i < std::size(cases); ++i)
    ds->FieldDefs().Add("F" + std::to_string(i), cases[i].type, cases[i].size);
  ds->Open();
  ASSERT_EQ(ds->FieldCount(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(FieldTypeName(cases[i].type));
    TField *f = ds->Fields()[static_cast<int>(i)];
    EXPECT_EQ(f->ClassName(), cases[i].className);
    EXPECT_EQ(f->DataType(), cases[i].fieldType);
    EXPECT_EQ(f->Size(), cases[i].size);
    EXPECT_EQ(f->FieldNo(), static_cast<int>(i) + 1);
    EXPECT_EQ(f->Owner(), ds.get());
    EXPECT_EQ(f->IsBlob(),
              cases[i].type == ftMemo || cases[i].type == ftFmtMemo || cases[i].type == ftOraClob);
  }
}

// The third argument of Add becomes Required, faReadonly becomes ReadOnly and faFixed becomes
// FixedChar. DisplayWidth follows the size of 3, and precision reaches the BCD field. The hidden
// and the ftUnknown definitions make no field, leaving 2. The provider flags expected for CODE are
// pfInUpdate and pfInWhere.
TEST(FieldClasses, DefinitionAttributesReachTheField) {
  auto ds = Make<TMemDataSet>();
  TFieldDef *code = ds->FieldDefs().Add("CODE", ftString, 3, true);
  code->SetAttributes(code->Attributes() + TFieldAttributes{faFixed, faReadonly});
  TFieldDef *amount = ds->FieldDefs().Add("AMOUNT", ftBCD, 2);
  amount->SetPrecision(10);
  ds->FieldDefs().Add("HIDDEN", ftInteger)->SetAttributes({faHiddenCol});
  ds->FieldDefs().Add("NOTYPE", ftUnknown);
  ds->Open();
  EXPECT_EQ(ds->FieldCount(), 2) << "hidden and untyped definitions make no field";
  auto *f = dynamic_cast<TStringField *>(ds->FieldByName("CODE"));
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Required());
  EXPECT_TRUE(f->ReadOnly());
  EXPECT_TRUE(f->FixedChar());
  EXPECT_EQ(f->DisplayWidth(), 3);
  EXPECT_EQ(dynamic_cast<TBCDField *>(ds->FieldByName("AMOUNT"))->Precision(), 10);
  EXPECT_EQ(f->ProviderFlags(), (TProviderFlags{pfInUpdate, pfInWhere}));
}

TEST(FieldClasses, RefusedDefinitionsLeaveTheDataSetClosed) {
  struct Case {
    const char *name;
    TFieldType type;
    int size;
    std::string message;
  } cases[] = {
      {"type without class", ftCursor, 0, "Field 'C' is of an unknown type"},
      {"float with a size", ftFloat, 8, "Invalid field size"},
      {"integer with a size", ftInteger, 4, "Invalid field size"},
      {"string with a negative size", ftString, -1, "Invalid field size"},
      {"BCD scale beyond 32", ftBCD, 33, "Invalid field size"},
      {"GUID not of 38", ftGuid, 16, "Invalid field size"},
  };
  // A is defined first so a field already exists when C is refused. The data set is unnamed, so
  // the messages carry no prefix, and the test expects every field made so far, and every
  // component, to be gone.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = Make<TMemDataSet>();
    ds->FieldDefs().Add("A", ftInteger);
    ds->FieldDefs().Add("C", c.type, c.size);
    EXPECT_EQ(MessageOf([&] { ds->Open(); }), c.message);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->FieldCount(), 0) << "fields made before the refusal are freed";
    EXPECT_EQ(ds->ComponentCount(), 0);
  }
}

// Find ignores case ("rate"), and the definition reports the class the data set chose.
TEST(FieldClasses, DataSetChoosesItsOwnClasses) {
  auto ds = Make<TOwnClassesDataSet>();
  ds->FieldDefs().Add("RATE", ftFloat, 8);
  ds->FieldDefs().Add("N", ftInteger);
  ds->Open();
  EXPECT_EQ(ds->FieldByName("RATE")->ClassName(), "TAnySizeFloatField");
  EXPECT_EQ(ds->FieldByName("RATE")->Size(), 8);
  EXPECT_EQ(ds->FieldByName("N")->ClassName(), "TIntegerField");
  EXPECT_EQ(ds->FieldDefs().Find("rate")->FieldClass(), TAnySizeFloatField::ClassRef());
}

// Each written value must come back with the stored value's variant type as well as its value, and
// Post must store that same value. Examples: "" into an integer field becomes null, true into a
// string field becomes "True", and a time stamp keeps its 6 ms as ".006".
TEST(FieldValues, WritesAreConvertedToTheFieldsKind) {
  struct Case {
    TFieldType type;
    Variant written;
    Variant stored;
    std::string text;
  } cases[] = {
      {ftInteger, "42", 42, "42"},
      {ftSmallint, 7.0, 7, "7"},
      {ftInteger, "", Variant::Null(), ""},
      {ftLargeint, "1099511627776", 1099511627776LL, "1099511627776"},
      {ftString, 7, "7", "7"},
      {ftString, true, "True", "True"},
      {ftFloat, "2.5", 2.5, "2.5"},
      {ftFloat, 3, 3.0, "3"},
      {ftBoolean, "t", true, "True"},
      {ftBoolean, "FALSE", false, "False"},
      {ftBoolean, 0, false, "False"},
      {ftFMTBcd, "12.345", TBcd::FromString("12.345"), "12.345"},
      {ftBCD, 5, TBcd::FromInt64(5), "5"},
      {ftDate, EncodeDateTime(2020, 1, 2, 3, 4, 5, 0), EncodeDate(2020, 1, 2), "2020-01-02"},
      {ftTime, EncodeDateTime(2020, 1, 2, 3, 4, 5, 0), EncodeTime(3, 4, 5, 0), "03:04:05"},
      {ftDateTime, "2020-01-02 03:04:05", EncodeDateTime(2020, 1, 2, 3, 4, 5, 0), "2020-01-02 03:04:05"},
      {ftTimeStamp, EncodeDateTime(2020, 1, 2, 3, 4, 5, 6), TSQLTimeStamp{2020, 1, 2, 3, 4, 5, 6},
       "2020-01-02 03:04:05.006"},
      {ftBlob, "ab", TBytes{'a', 'b'}, "ab"},
      {ftMemo, "line", "line", "line"},
      {ftVariant, 12, 12, "12"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(FieldTypeName(c.type)) + " <- " +
                 (c.written.VarType() == varBytes ? "" : VarToStr(c.written)));
    auto ds = OneField(c.type);
    TField *f = ds->FieldByName("F");
    f->SetValue(c.written);
    EXPECT_EQ(f->Value().VarType(), c.stored.VarType());
    EXPECT_EQ(f->Value(), c.stored);
    EXPECT_EQ(f->AsString(), c.text);
    ds->Post();
    EXPECT_EQ(ds->StoredRecord(0)[0], c.stored);
  }
}

// A null integer field reads as 0, "", false, 0.0 and TDateTime 0. SetAsFloat(12.0) then reads as
// large integer and BCD 12, and SetAsBoolean(true) stores 1.
TEST(FieldValues, TypedReadersAndWriters) {
  auto ds = OneField(ftInteger);
  TField *f = ds->FieldByName("F");
  EXPECT_TRUE(f->IsNull());
  EXPECT_EQ(f->AsInteger(), 0);
  EXPECT_EQ(f->AsString(), "");
  EXPECT_FALSE(f->AsBoolean());
  EXPECT_EQ(f->AsFloat(), 0.0);
  EXPECT_EQ(f->AsDateTime(), TDateTime(0.0));
  f->SetAsFloat(12.0);
  EXPECT_EQ(f->AsLargeInt(), 12);
  EXPECT_EQ(f->AsBCD(), TBcd::FromInt64(12));
  f->SetAsBoolean(true);
  EXPECT_EQ(f->AsInteger(), 1);
  f->Clear();
  EXPECT_TRUE(f->IsNull());

  auto ts = OneField(ftTimeStamp);
  TField *stamp = ts->FieldByName("F");
  // The time stamp's parts become the same date and time as EncodeDateTime with those numbers.
  stamp->SetAsSQLTimeStamp(TSQLTimeStamp{1999, 12, 31, 23, 59, 58, 0});
  EXPECT_EQ(stamp->AsDateTime(), EncodeDateTime(1999, 12, 31, 23, 59, 58, 0));
}

// The text of a date field is the date alone and a time field's the time alone, and that text
// is what an editor writes back.
TEST(FieldValues, DateAndTimeFieldsShowAndTakeTheirOwnPart) {
  // A date field drops the time part and a time field drops the date part. 1899-12-30 stores as
  // TDateTime 0, "7:05" is shown padded as "07:05:00", and milliseconds appear only when not zero
  // (".250").
  struct Case {
    TFieldType type;
    Variant written;
    std::string text;
    TDateTime stored;
  } cases[] = {
      {ftDate, EncodeDate(2021, 12, 31), "2021-12-31", EncodeDate(2021, 12, 31)},
      {ftDate, "2021-12-31", "2021-12-31", EncodeDate(2021, 12, 31)},
      {ftDate, "2021-12-31 18:30:00", "2021-12-31", EncodeDate(2021, 12, 31)},
      {ftDate, EncodeDate(1899, 12, 30), "1899-12-30", TDateTime(0.0)},
      {ftDate, EncodeDate(1, 1, 1), "0001-01-01", EncodeDate(1, 1, 1)},
      {ftTime, EncodeTime(0, 0, 0, 0), "00:00:00", TDateTime(0.0)},
      {ftTime, "12:34:56", "12:34:56", EncodeTime(12, 34, 56, 0)},
      {ftTime, "7:05", "07:05:00", EncodeTime(7, 5, 0, 0)},
      {ftTime, "23:59:59.250", "23:59:59.250", EncodeTime(23, 59, 59, 250)},
      {ftTime, "2021-12-31 08:15:00", "08:15:00", EncodeTime(8, 15, 0, 0)},
      {ftDateTime, EncodeDateTime(2021, 12, 31, 8, 15, 0, 0), "2021-12-31 08:15:00",
       EncodeDateTime(2021, 12, 31, 8, 15, 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(FieldTypeName(c.type)) + " <- " + VarToStr(c.written));
    auto ds = OneField(c.type);
    TField *f = ds->FieldByName("F");
    f->SetValue(c.written);
    EXPECT_EQ(f->AsString(), c.text);
    EXPECT_EQ(f->AsDateTime(), c.stored);
    // What an editor shows, written back, leaves the value as it was.
    f->SetAsString(f->AsString());
    EXPECT_EQ(f->AsDateTime(), c.stored);
    ds->Post();
    EXPECT_EQ(f->AsString(), c.text);
  }
  // An empty date or time field shows as empty text, and "25:00" is refused as a date and time.
  for (const TFieldType type : {ftDate, ftTime}) {
    auto ds = OneField(type);
    EXPECT_EQ(ds->FieldByName("F")->AsString(), "");
    EXPECT_EQ(MessageOf([&] { ds->FieldByName("F")->SetAsString("25:00"); }), "'25:00' is not a valid date and time");
  }
}

// Numbers start right-aligned, everything else left-aligned; a program may change either.
TEST(FieldClasses, NumericFieldsStartRightAligned) {
  // The lambda builds each field from the default class with no owner; TComponentPtr frees it when
  // the lambda returns.
  const TFieldType right[] = {ftSmallint, ftInteger, ftWord,  ftAutoInc, ftLargeint, ftLongWord, ftShortint,
                              ftByte,     ftFloat,   ftCurrency, ftExtended, ftSingle, ftBCD,   ftFMTBcd};
  const TFieldType left[] = {ftString, ftWideString, ftFixedChar, ftBoolean, ftDate, ftTime, ftDateTime,
                             ftTimeStamp, ftMemo, ftBlob, ftBytes, ftGuid, ftVariant};
  auto alignment = [](TFieldType type) {
    TComponentPtr<TField> field(DefaultFieldClasses[type]->Create(nullptr));
    return field->Alignment();
  };
  for (const TFieldType type : right) EXPECT_EQ(alignment(type), taRightJustify) << FieldTypeName(type);
  for (const TFieldType type : left) EXPECT_EQ(alignment(type), taLeftJustify) << FieldTypeName(type);
  // A field made by a data set starts from the same default, and SetAlignment overrides it.
  auto ds = OneField(ftInteger);
  TField *f = ds->FieldByName("F");
  EXPECT_EQ(f->Alignment(), taRightJustify);
  f->SetAlignment(taCenter);
  EXPECT_EQ(f->Alignment(), taCenter);
}

// Each refused text leaves the field null. Integer, float and boolean messages name the field,
// while the date, time and BCD messages do not. ftSmallint refuses a number too large for it in
// the same way as non-numeric text.
TEST(FieldValues, UnconvertibleTextIsRefused) {
  struct Case {
    TFieldType type;
    std::string text;
    std::string message;
  } cases[] = {
      {ftInteger, "x1", "'x1' is not a valid integer value for field 'F'"},
      {ftSmallint, "99999999999", "'99999999999' is not a valid integer value for field 'F'"},
      {ftFloat, "abc", "'abc' is not a valid floating point value for field 'F'"},
      {ftBoolean, "maybe", "'maybe' is not a valid boolean value for field 'F'"},
      {ftDateTime, "soon", "'soon' is not a valid date and time"},
      {ftTimeStamp, "later", "'later' is not a valid date and time"},
      {ftFMTBcd, "1.2.3", "'1.2.3' is not a valid BCD value"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto ds = OneField(c.type);
    EXPECT_EQ(MessageOf([&] { ds->FieldByName("F")->SetAsString(c.text); }), c.message);
    EXPECT_TRUE(ds->FieldByName("F")->IsNull());
  }
  // Reading a string field as an integer converts on read, so unconvertible text raises the same
  // integer message.
  auto ds = OneField(ftString);
  ds->FieldByName("F")->SetAsString("text");
  EXPECT_EQ(MessageOf([&] { ds->FieldByName("F")->AsInteger(); }),
            "'text' is not a valid integer value for field 'F'");
}

// FindField ignores case and returns null for an unknown name. FieldByNumber is 1-based while
// indexes are 0-based, and an index past the end raises. Default display widths here are the
// string size 12, 5 for boolean and 10 for integer.
TEST(Fields, NamesLabelsAndTheFieldList) {
  auto ds = Make<TMemDataSet>();
  ds->SetName("People");
  ds->FieldDefs().Add("ID", ftInteger);
  ds->FieldDefs().Add("NAME", ftString, 12);
  ds->FieldDefs().Add("ACTIVE", ftBoolean);
  ds->Open();
  TFields &fields = ds->Fields();
  EXPECT_EQ(fields.FindField("name"), fields[1]);
  EXPECT_EQ(fields.FindField("nope"), nullptr);
  EXPECT_EQ(fields.FieldByNumber(3), fields[2]);
  EXPECT_EQ(fields.IndexOf(fields[2]), 2);
  EXPECT_EQ(MessageOf([&] { fields.Fields(5); }), "List index out of bounds (5)");
  EXPECT_EQ(fields[1]->DisplayWidth(), 12);
  EXPECT_EQ(fields[2]->DisplayWidth(), 5);
  EXPECT_EQ(fields[0]->DisplayWidth(), 10);

  TField *name = fields[1];
  EXPECT_EQ(name->DisplayName(), "NAME");
  name->SetDisplayLabel("Full name");
  EXPECT_EQ(name->DisplayLabel(), "Full name");
  // The duplicate check ignores case, so "id" collides with ID.
  EXPECT_EQ(MessageOf([&] { name->SetFieldName("id"); }), "People: Duplicate field name 'id'");
  // Moving the field to index 0 reorders the list but keeps FieldNo 2. NAME reads null because the
  // data set was opened with no records.
  name->SetIndex(0);
  EXPECT_EQ(fields[0], name);
  EXPECT_EQ(name->Index(), 0);
  EXPECT_EQ(name->FieldNo(), 2) << "the column stays";
  EXPECT_EQ(ds->FieldValues("NAME"), Variant::Null());
}

// A field with no data set raises on every value read or write, and its Index is -1.
TEST(Fields, FieldWithoutDataSetHasNoValue) {
  auto f = Make<TIntegerField>();
  f->SetFieldName("LOOSE");
  EXPECT_EQ(MessageOf([&] { f->Value(); }), "Field 'LOOSE' has no dataset");
  EXPECT_EQ(MessageOf([&] { f->SetAsInteger(1); }), "Field 'LOOSE' has no dataset");
  EXPECT_EQ(MessageOf([&] { f->OldValue(); }), "Field 'LOOSE' has no dataset");
  EXPECT_EQ(f->Index(), -1);
}

// Add refuses names that differ only in case, and empty names. Renaming a definition to a taken
// name raises the list's own message and leaves the name as it was. Items(2) is out of bounds with
// 2 definitions. Update sets Updated, and a change to any definition clears it.
TEST(FieldDefs, AddFindAssignAndUpdated) {
  auto ds = Make<TMemDataSet>();
  ds->SetName("People");
  TFieldDefs &defs = ds->FieldDefs();
  defs.Add("ID", ftInteger);
  defs.Add("NAME", ftString, 25, true);
  EXPECT_EQ(MessageOf([&] { defs.Add("id", ftString); }), "People: Duplicate field name 'id'");
  EXPECT_EQ(MessageOf([&] { defs.Add("", ftString); }), "People: Field name missing");
  EXPECT_EQ(MessageOf([&] { defs.Items(1)->SetName("Id"); }), "Duplicate name 'Id' in TFieldDefs");
  EXPECT_EQ(defs.Items(1)->Name(), "NAME");
  EXPECT_EQ(defs.Find("name")->Size(), 25);
  EXPECT_TRUE(defs.Find("NAME")->Required());
  EXPECT_EQ(defs.IndexOf("nope"), -1);
  EXPECT_EQ(MessageOf([&] { defs.Items(2); }), "List index out of bounds (2)");

  defs.Update();
  EXPECT_TRUE(defs.Updated());
  defs.Items(0)->SetSize(0);
  EXPECT_FALSE(defs.Updated()) << "a change marks the list out of date";

  // The copy keeps name, type, size, Required and FieldNo. With no data set, the field class comes
  // from the default table.
  TFieldDefs copy;
  copy.Assign(&defs);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy[1]->Name(), "NAME");
  EXPECT_EQ(copy[1]->DataType(), ftString);
  EXPECT_EQ(copy[1]->Size(), 25);
  EXPECT_TRUE(copy[1]->Required());
  EXPECT_EQ(copy[1]->FieldNo(), 2);
  EXPECT_EQ(copy[1]->FieldClass(), TStringField::ClassRef()) << "without data set: the default table";
}

TEST(FieldDefs, ChangingTheTypeGivesItsDefaultSize) {
  struct Case {
    TFieldType type;
    int size;
  } cases[] = {{ftString, 20}, {ftWideString, 20}, {ftBytes, 16},   {ftGuid, 38},
               {ftBCD, 4},     {ftFMTBcd, 8},      {ftDateTime, 0}, {ftInteger, 0}};
  // Starting from size 99 and precision 12, each SetDataType resets the size to that type's
  // default and the precision to 0.
  TFieldDefs defs;
  TFieldDef *def = defs.Add("X", ftString, 99);
  def->SetPrecision(12);
  for (const Case &c : cases) {
    def->SetDataType(c.type);
    EXPECT_EQ(def->Size(), c.size) << FieldTypeName(c.type);
    EXPECT_EQ(def->Precision(), 0);
  }
}

TEST(FieldDefs, CreateFieldNeedsAClosedDataSet) {
  auto ds = Make<TMemDataSet>();
  ds->SetName("People");
  ds->FieldDefs().Add("ID", ftInteger);
  ds->FieldDefs().Add("EXTRA", ftInteger);
  ds->Open();
  // CreateField on an open data set is refused, and the field it had made is freed. The count of 2
  // is the ID and EXTRA fields made at Open.
  EXPECT_EQ(MessageOf([&] { ds->FieldDefs().Find("EXTRA")->CreateField(ds.get(), "EXTRA2"); }),
            "People: Cannot perform this operation on an open dataset");
  EXPECT_EQ(ds->ComponentCount(), 2) << "the refused field is freed";
  ds->Close();
  // After Close removed the default fields, the new field is bound to the data set as its only
  // field. With a null owner, the TComponentPtr frees it.
  TField *f = ds->FieldDefs().Find("EXTRA")->CreateField(nullptr, "EXTRA2");
  TComponentPtr<TField> owned(f);
  EXPECT_EQ(f->FieldName(), "EXTRA2");
  EXPECT_EQ(f->DataSet(), ds.get());
  EXPECT_EQ(ds->FieldCount(), 1);
}
