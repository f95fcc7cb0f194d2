// TParam and TParams: look-up by name, copies of values, equality, parsing into parameters.
#include "platform/db/Params.h"

#include <gtest/gtest.h>

#include "platform/db/DBError.h"
#include "platform/db/Fields.h"

using namespace Plexaro;

// Names match without regard to case, and the first parameter created under a name is the one
// found. FindParam returns nullptr for an unknown name, while ParamByName throws.
TEST(Params, LookUpByNameWithoutCase) {
  auto owner = Make<TComponent>();
  owner->SetName("Query1");
  // The owner's component name is put in front of the not-found message as "Query1: ". A list with
  // no owner gives the message without that prefix.
  TParams params(owner.get());
  TParam *a = params.CreateParam(ftInteger, "CustNo", ptInput);
  params.CreateParam(ftString, "custno", ptInput);  // a later one of the same name is shadowed

  EXPECT_EQ(params.FindParam("CUSTNO"), a);
  EXPECT_EQ(params.ParamByName("custNo"), a);
  EXPECT_EQ(params.FindParam("Missing"), nullptr);
  try {
    params.ParamByName("Missing");
    FAIL() << "no error";
  } catch (const EDatabaseError &e) {
    EXPECT_STREQ(e.what(), "Query1: Parameter 'Missing' not found");
  }

  TParams ownerless;
  try {
    ownerless.ParamByName("X");
    FAIL() << "no error";
  } catch (const EDatabaseError &e) {
    EXPECT_STREQ(e.what(), "Parameter 'X' not found");
  }
  // Both index 2, one past the two parameters, and -1 throw EListError rather than returning null.
  EXPECT_THROW(params.Items(2), EListError);
  EXPECT_THROW(params.Items(-1), EListError);
}

// A fresh parameter is Null and unbound, and every typed reader returns the zero value of its type
// instead of throwing.
TEST(Params, TypedWritersSetTheTypeAndNullReadsAsZero) {
  TParam p;
  EXPECT_TRUE(p.IsNull());
  EXPECT_FALSE(p.Bound());
  EXPECT_EQ(p.AsInteger(), 0);
  EXPECT_EQ(p.AsString(), "");
  EXPECT_FALSE(p.AsBoolean());

  // Each typed setter replaces the data type with its own and marks the parameter bound. A later
  // setter overrides an earlier type, so ftInteger becomes ftLargeint once a 2^40 value is
  // written.
  p.SetAsInteger(7);
  EXPECT_EQ(p.DataType(), ftInteger);
  EXPECT_TRUE(p.Bound());
  p.SetAsLargeInt(int64_t{1} << 40);
  EXPECT_EQ(p.DataType(), ftLargeint);
  EXPECT_EQ(p.AsLargeInt(), int64_t{1} << 40);
  p.SetAsBCD(TBcd::FromString("12.345"));
  EXPECT_EQ(p.DataType(), ftFMTBcd);
  EXPECT_EQ(p.AsBCD(), TBcd::FromString("12.345"));
  TSQLTimeStamp ts{2024, 2, 29, 13, 14, 15, 16};
  p.SetAsSQLTimeStamp(ts);
  EXPECT_EQ(p.DataType(), ftTimeStamp);
  EXPECT_EQ(p.AsSQLTimeStamp(), ts);
  p.SetAsString("x");
  EXPECT_EQ(p.DataType(), ftString);

  p.SetDataType(ftFixedChar);
  p.SetAsString("y");  // keeps a character type of its own
  EXPECT_EQ(p.DataType(), ftFixedChar);

  // Clear sets the value to Null but keeps the data type, so the cleared parameter still reports
  // ftFixedChar.
  p.Clear();
  EXPECT_TRUE(p.IsNull());
  EXPECT_TRUE(p.Value().IsNull());
  EXPECT_EQ(p.DataType(), ftFixedChar);

  // SetValue infers a type from the variant only while the type is ftUnknown. The value 2.5 sets
  // ftFloat, and the later string value finds a type already there.
  TParam untyped;
  untyped.SetValue(Variant(2.5));
  EXPECT_EQ(untyped.DataType(), ftFloat);
  untyped.SetValue(Variant("text"));  // an existing type stays
  EXPECT_EQ(untyped.DataType(), ftFloat);
}

// AssignValues walks the target's own parameters and copies values from source parameters with the
// same name, ignoring case. A source-only name such as Extra is not added, and a target-only one
// such as Keep keeps its value.
TEST(Params, AssignValuesCopiesByNameOnly) {
  TParams target;
  target.CreateParam(ftUnknown, "A", ptUnknown);
  target.CreateParam(ftInteger, "B", ptInput);
  target.CreateParam(ftString, "Keep", ptInput)->SetAsString("kept");

  TParams source;
  TParam *b = source.CreateParam(ftInteger, "b", ptOutput);
  b->SetAsInteger(42);
  TParam *a = source.CreateParam(ftString, "a", ptInputOutput);
  a->SetAsString("alpha");
  source.CreateParam(ftString, "Extra", ptInput)->SetAsString("ignored");

  target.AssignValues(source);
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.Items(0)->Name(), "A");  // names and order of the target stay
  EXPECT_EQ(target.Items(0)->AsString(), "alpha");
  EXPECT_EQ(target.Items(0)->ParamType(), ptInputOutput);  // taken while unknown
  EXPECT_EQ(target.Items(1)->AsInteger(), 42);
  EXPECT_EQ(target.Items(1)->ParamType(), ptInput);        // a set direction stays
  EXPECT_EQ(target.Items(2)->AsString(), "kept");
  EXPECT_EQ(target.FindParam("Extra"), nullptr);
}

// Assign replaces the target's whole content, so "Old" is gone and the count becomes 3. IsEqual
// holds in both directions afterwards.
TEST(Params, AssignMakesAnEqualCopy) {
  TParams source;
  source.CreateParam(ftInteger, "N", ptInput)->SetAsInteger(1);
  source.CreateParam(ftString, "S", ptOutput);  // never given a value
  TParam *nul = source.CreateParam(ftDateTime, "D", ptInput);
  nul->Clear();

  TParams copy;
  copy.CreateParam(ftString, "Old", ptInput);
  copy.Assign(&source);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_TRUE(copy.IsEqual(source));
  EXPECT_TRUE(source.IsEqual(copy));
  EXPECT_TRUE(copy.Items(1)->Value().IsEmpty());  // Unassigned is not turned into Null
  EXPECT_EQ(copy.Items(1)->ParamType(), ptOutput);

  // Every difference counts: value, Null against a value, type, direction, name, count.
  struct Change {
    const char *What;
    void (*Apply)(TParams &);
  };
  const Change changes[] = {
      {"value", [](TParams &p) { p.Items(0)->SetAsInteger(2); }},
      {"null", [](TParams &p) { p.Items(0)->Clear(); }},
      {"bound", [](TParams &p) { p.Items(1)->SetValue(Variant::Null()); }},
      {"type", [](TParams &p) { p.Items(2)->SetDataType(ftTimeStamp); }},
      {"direction", [](TParams &p) { p.Items(0)->SetParamType(ptOutput); }},
      {"name case", [](TParams &p) { p.Items(0)->SetName("n"); }},
      {"size", [](TParams &p) { p.Items(1)->SetSize(10); }},
      {"count", [](TParams &p) { p.Add(); }},
  };
  // Each change is applied to a fresh copy of source, so changes never accumulate and each one
  // alone must break IsEqual. "bound" shows that Null differs from a never-assigned value, and
  // "name case" shows that IsEqual compares names with case, unlike look-up.
  for (const auto &c : changes) {
    TParams changed;
    changed.Assign(&source);
    c.Apply(changed);
    EXPECT_FALSE(changed.IsEqual(source)) << c.What;
  }
  // A null source for Assign raises EConvertError rather than clearing the list.
  EXPECT_THROW(copy.Assign(nullptr), EConvertError);
}

// With doCreate true, the existing parameters are dropped, so Stale is gone. One parameter is made
// per distinct name, ignoring case, in order of first use, each with ptUnknown. The occurrences
// vector gets every name as written, repeats included. Colons inside quotes or after a -- comment
// are left unchanged.
TEST(Params, ParseSQLCreatesOneParameterPerName) {
  TParams params;
  params.CreateParam(ftString, "Stale", ptInput);
  std::vector<std::string> occurrences;
  const std::string text = params.ParseSQL(
      "select * from T where a = :A and 'x:y' <> :b and c = :a -- :z", true, &occurrences);
  EXPECT_EQ(text, "select * from T where a = ? and 'x:y' <> ? and c = ? -- :z");
  EXPECT_EQ(occurrences, (std::vector<std::string>{"A", "b", "a"}));
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(params.Items(0)->Name(), "A");
  EXPECT_EQ(params.Items(1)->Name(), "b");
  EXPECT_EQ(params.Items(0)->ParamType(), ptUnknown);

  // Without doCreate the list is left alone.
  params.ParseSQL("select :other", false);
  EXPECT_EQ(params.Count(), 2);
}

// A name list is split on ";" and spaces around a name are allowed. One name takes or returns a
// scalar. Several names take an array assigned in name order and return an array in the order
// asked, so "B;A" yields "six" then 6.
TEST(Params, ParamValuesByOneOrSeveralNames) {
  TParams params;
  params.CreateParam(ftInteger, "A", ptInput);
  params.CreateParam(ftString, "B", ptInput);
  params.SetParamValues("a", Variant(5));
  params.SetParamValues("A; b", VarArrayOf({Variant(6), Variant("six")}));
  EXPECT_EQ(params.ParamValues("A").AsInteger(), 6);
  Variant both = params.ParamValues("B;A");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both[0].AsString(), "six");
  EXPECT_EQ(both[1].AsInteger(), 6);

  // A missing name or a short array changes nothing.
  EXPECT_THROW(params.SetParamValues("A;C", VarArrayOf({Variant(1), Variant(2)})), EDatabaseError);
  // A one-element array for two names raises EVariantError, unlike the EDatabaseError for an
  // unknown name. In both cases the value of A is left at 6.
  EXPECT_THROW(params.SetParamValues("A;B", VarArrayOf({Variant(1)})), EVariantError);
  EXPECT_EQ(params.ParamByName("A")->AsInteger(), 6);
}

// RemoveParam hands the parameter to the caller and detaches it by setting Collection to null.
// Removing the same pointer again returns nullptr. AddParam takes ownership and sets the
// collection and index, and the remaining Q is renumbered to index 0.
TEST(Params, RemoveAndAddMoveOwnership) {
  TParams first, second;
  TParam *p = first.CreateParam(ftInteger, "P", ptInput);
  first.CreateParam(ftInteger, "Q", ptInput);
  std::unique_ptr<TParam> taken = first.RemoveParam(p);
  ASSERT_EQ(taken.get(), p);
  EXPECT_EQ(p->Collection(), nullptr);
  EXPECT_EQ(first.Count(), 1);
  EXPECT_EQ(first.RemoveParam(p), nullptr);
  second.AddParam(std::move(taken));
  EXPECT_EQ(p->Collection(), &second);
  EXPECT_EQ(p->Index(), 0);
  EXPECT_EQ(first.Items(0)->Index(), 0);
}

// AssignFieldValue takes the data type and size from the field, plus precision and scale for BCD
// fields, but keeps the parameter's own name. A fixed-char string field maps to ftFixedChar.
TEST(Params, AssignFieldValueTakesTypeSizeAndValue) {
  auto name = Make<TStringField>();
  name->SetFieldName("Name");
  name->SetSize(30);
  auto code = Make<TStringField>();
  code->SetFieldName("Code");
  code->SetSize(4);
  code->SetFixedChar(true);
  auto amount = Make<TFMTBCDField>();
  amount->SetFieldName("Amount");
  amount->SetSize(2);
  amount->SetPrecision(12);

  TParam p;
  p.SetName("OLD_Name");
  p.AssignFieldValue(name.get(), Variant("Smith"));
  EXPECT_EQ(p.Name(), "OLD_Name");
  EXPECT_EQ(p.DataType(), ftString);
  EXPECT_EQ(p.Size(), 30);
  EXPECT_EQ(p.AsString(), "Smith");
  EXPECT_TRUE(p.Bound());

  // An empty variant and Null both give a Null value that still counts as bound.
  for (const Variant &nothing : {Variant(), Variant::Null()}) {
    TParam q;
    q.AssignFieldValue(code.get(), nothing);
    EXPECT_EQ(q.DataType(), ftFixedChar);
    EXPECT_EQ(q.Size(), 4);
    EXPECT_TRUE(q.Value().IsNull());
    EXPECT_TRUE(q.Bound());
  }

  TParam r;
  r.SetAsInteger(3);
  // The field's size of 2 becomes NumericScale, and the earlier ftInteger type is replaced by
  // ftFMTBcd. "1234.50" compares equal to "1234.5".
  r.AssignFieldValue(amount.get(), Variant(TBcd::FromString("1234.50")));
  EXPECT_EQ(r.DataType(), ftFMTBcd);
  EXPECT_EQ(r.Precision(), 12);
  EXPECT_EQ(r.NumericScale(), 2);
  EXPECT_EQ(r.AsBCD(), TBcd::FromString("1234.5"));
}
