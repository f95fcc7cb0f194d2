// The parameters of a query and of a stored procedure in a property stream ("ParamData"): a
// round trip of every kind of value, what is written beside an ancestor, and malformed streams.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Filer.h"
#include "src/KZQDbTables.h"
#include "tests/support/SuiteFixture.h"

using namespace Plexaro;
using Testing::MessageOf;

namespace {

class ParamDataTest : public Testing::SuiteTest {};

// Parameters of every value kind a program gives, with their types, directions and sizes.
void FillParams(TParams &params) {
  params.CreateParam(ftInteger, "Id", ptInput)->SetAsInteger(-7);
  params.CreateParam(ftLargeint, "Big", ptInput)->SetAsLargeInt(5000000000LL);
  params.CreateParam(ftString, "Name", ptInputOutput)->SetAsString("Grüße, \"du\"");
  TParam *sized = params.CreateParam(ftString, "Empty", ptInput);
  sized->SetAsString("");
  sized->SetSize(40);
  params.CreateParam(ftFloat, "Ratio", ptInput)->SetAsFloat(0.1);
  TParam *amount = params.CreateParam(ftFMTBcd, "Amount", ptInput);
  amount->SetAsBCD(TBcd::FromString("-12345678901234.5678"));
  amount->SetPrecision(18);
  amount->SetNumericScale(4);
  params.CreateParam(ftBoolean, "Flag", ptInput)->SetAsBoolean(true);
  params.CreateParam(ftDateTime, "When", ptInput)->SetAsDateTime(EncodeDateTime(2021, 12, 31, 23, 59, 58, 500));
  params.CreateParam(ftTimeStamp, "Stamp", ptInput)->SetAsSQLTimeStamp(TSQLTimeStamp{1999, 1, 2, 3, 4, 5, 6});
  params.CreateParam(ftBlob, "Data", ptInput)->SetValue(Variant(TBytes{0, 1, 255, 0}));
  params.CreateParam(ftInteger, "Nothing", ptInput)->Clear();  // Null
  params.CreateParam(ftInteger, "Result", ptOutput);           // never given a value
  params.CreateParam(ftUnknown, "Unbound", ptUnknown)->SetBound(false);
}

template <typename T>
std::vector<uint8_t> Written(T &component, TPersistent *ancestor = nullptr) {
  TWriter writer;
  writer.SetAncestor(ancestor);
  writer.WriteProperties(&component);
  return writer.Data();
}

TEST_F(ParamDataTest, QueryAndStoredProcedureParametersSurviveTheStream) {
  auto query = Make<TKZQQuery>();
  FillParams(query->Params());
  auto readQuery = Make<TKZQQuery>();
  readQuery->Params().CreateParam(ftString, "Old", ptInput);  // replaced by what was streamed
  TReader(Written(*query)).ReadProperties(readQuery.get());
  ASSERT_EQ(readQuery->Params().Count(), query->Params().Count());
  for (int i = 0; i < query->Params().Count(); ++i) {
    const TParam *a = query->Params()[i], *b = readQuery->Params()[i];
    EXPECT_TRUE(b->IsEqual(*a)) << a->Name();
    EXPECT_EQ(b->Value().VarType(), a->Value().VarType()) << a->Name();
  }
  EXPECT_TRUE(readQuery->Params().IsEqual(query->Params()));
  EXPECT_FALSE(readQuery->ComponentState().Contains(csLoading));

  auto proc = Make<TKZQStoredProc>();
  FillParams(proc->Params());
  auto readProc = Make<TKZQStoredProc>();
  TReader(Written(*proc)).ReadProperties(readProc.get());
  EXPECT_TRUE(readProc->Params().IsEqual(proc->Params()));
}

// Without an ancestor the parameters are written when there is one; beside an ancestor, when
// they differ from its parameters.
TEST_F(ParamDataTest, ParametersAreWrittenOnlyWhenThereIsSomethingToSay) {
  auto query = Make<TKZQQuery>();
  const std::vector<uint8_t> nothing{vaNull};
  EXPECT_EQ(Written(*query), nothing);

  auto ancestor = Make<TKZQQuery>();
  query->Params().CreateParam(ftInteger, "A", ptInput)->SetAsInteger(1);
  ancestor->Params().CreateParam(ftInteger, "A", ptInput)->SetAsInteger(1);
  EXPECT_EQ(Written(*query, ancestor.get()), nothing);
  ancestor->Params()[0]->SetAsInteger(2);
  EXPECT_NE(Written(*query, ancestor.get()), nothing);

  // Beside an ancestor with parameters, an empty list is written too, and reads back empty.
  auto emptied = Make<TKZQQuery>();
  auto read = Make<TKZQQuery>();
  read->Params().CreateParam(ftInteger, "Gone", ptInput);
  TReader(Written(*emptied, ancestor.get())).ReadProperties(read.get());
  EXPECT_EQ(read->Params().Count(), 0);
}

TEST_F(ParamDataTest, AMalformedStreamIsRefusedAndLeavesTheComponentLoaded) {
  auto query = Make<TKZQQuery>();
  FillParams(query->Params());
  std::vector<uint8_t> data = Written(*query);
  struct Case {
    const char *Name;
    std::vector<uint8_t> Data;
    const char *Message;
  } cases[] = {
      {"cut short", std::vector<uint8_t>(data.begin(), data.begin() + static_cast<long>(data.size() / 2)),
       "Stream read error"},
      {"empty", {}, "Stream read error"},
      {"unknown property", {5, 'O', 't', 'h', 'e', 'r', vaNull}, "Property Other does not exist"},
      {"item not a list", {9, 'P', 'a', 'r', 'a', 'm', 'D', 'a', 't', 'a', vaCollection, vaInt32}, "Invalid property value"},
      {"unknown marker", {9, 'P', 'a', 'r', 'a', 'm', 'D', 'a', 't', 'a', vaCollection, vaList, 4, 'N', 'a', 'm', 'e',
                          200},
       "Stream read error"},
  };
  for (const Case &c : cases) {
    auto read = Make<TKZQQuery>();
    EXPECT_EQ(MessageOf([&] { TReader(c.Data).ReadProperties(read.get()); }), c.Message) << c.Name;
    EXPECT_FALSE(read->ComponentState().Contains(csLoading)) << c.Name;
  }
}

}  // namespace
