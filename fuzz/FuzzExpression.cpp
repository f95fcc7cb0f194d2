// The filter and aggregate parser: any text is read or refused with a database error, and an
// expression that was read evaluates over records of every kind of value, Null included.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/db/DBError.h"
#include "platform/dbclient/Expression.h"

using namespace Plexaro;

namespace {

// Builds the column layout that expressions resolve names against: nine columns, one per listed
// type, including a name with a space in it ("Order Date").
std::vector<TPacketField> Columns() {
  std::vector<TPacketField> columns;
  const std::pair<const char *, TFieldType> fields[] = {
      {"ID", ftInteger}, {"NAME", ftString}, {"PRICE", ftFloat}, {"QTY", ftSmallint},
      {"AMOUNT", ftBCD}, {"DAY", ftDate}, {"FLAG", ftBoolean}, {"Order Date", ftDateTime},
      {"BIG", ftLargeint}};
  for (const auto &[name, type] : fields) {
    TPacketField f;
    f.Name = name;
    f.DataType = type;
    // String columns get size 20 and BCD columns size 2, with precision 10 on the next line; every
    // other type keeps 0, so AMOUNT ends up with Size 2 and Precision 10.
    f.Size = type == ftString ? 20 : type == ftBCD ? 2 : 0;
    f.Precision = type == ftBCD ? 10 : 0;
    columns.push_back(f);
  }
  return columns;
}

// Three records in column order: ordinary values, edge values (empty string, -0.0, a negative BCD,
// INT64_MIN, zero date-times), and a row of nine Nulls, so every operator also meets Null.
std::vector<std::vector<Variant>> Records() {
  return {
      {Variant(1), Variant(std::string("Oslo")), Variant(2.5), Variant(3), Variant(TBcd::FromString("12.34")),
       Variant(EncodeDate(2024, 2, 29)), Variant(true), Variant(EncodeDateTime(2024, 1, 5, 10, 0, 0, 0)),
       Variant(static_cast<long long>(INT64_MAX))},
      {Variant(0), Variant(std::string("")), Variant(-0.0), Variant(0), Variant(TBcd::FromString("-0.01")),
       Variant(EncodeDate(1899, 12, 30)), Variant(false), Variant(0.0), Variant(static_cast<long long>(INT64_MIN))},
      std::vector<Variant>(9, Variant::Null()),
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Static, so the columns and records are built once per process and not once per input.
  static const std::vector<TPacketField> columns = Columns();
  static const std::vector<std::vector<Variant>> records = Records();
  const std::string text(reinterpret_cast<const char *>(data), size);
  const TExprValueReader read = [](const std::vector<Variant> &values, int column) {
    return values.at(static_cast<size_t>(column));
  };
  // Each input is parsed twice, once as a filter and once as an aggregate; a refusal throws an
  // Exception that the outer catch takes, and the loop then moves on to the next kind.
  for (TExpression::TKind kind : {TExpression::ekFilter, TExpression::ekAggregate}) {
    try {
      TExpression expression(text, columns, kind);
      if (kind == TExpression::ekFilter) {
        for (const auto &record : records)
          for (TFilterOptions options : {TFilterOptions{}, TFilterOptions{foCaseInsensitive, foNoPartialCompare}}) {
            try {
              (void)expression.Matches(record, options, read);
            } catch (const Exception &) {
            }
          }
      } else {
        // Aggregate takes pointers to records; the second call passes an empty list, so
        // aggregation over no records runs too.
        std::vector<const std::vector<Variant> *> all;
        for (const auto &record : records) all.push_back(&record);
        try {
          (void)expression.Aggregate(all, read);
          (void)expression.Aggregate({}, read);
        } catch (const Exception &) {
        }
      }
    } catch (const Exception &) {
    }
  }
  return 0;
}
