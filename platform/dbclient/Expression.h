// The expressions of a client data set's records: its filter text and the expressions of its
// aggregates, read by one parser and evaluated against the values of stored records.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/dbclient/DataPacket.h"
#include "platform/rtl/Variant.h"

namespace Plexaro {

// Orders two values of one field: Null first; numbers of mixed kinds as numbers; strings
// byte-wise, or with Unicode case folding when caseInsensitive. <0, 0, >0.
int CompareFieldValues(const Variant &a, const Variant &b, bool caseInsensitive);

// Reads the value of column `column` of a record as the data set shows it.
using TExprValueReader = std::function<Variant(const std::vector<Variant> &values, int column)>;

class TExprNode;

// Filters: field names (also in square brackets), string, number, TRUE/FALSE and NULL
// literals, = <> < > <= >=, AND, OR, NOT, parentheses, IS [NOT] NULL, [NOT] LIKE with % and _,
// [NOT] IN (...), + - * /, and a string literal ending in '*' compared with = or <> as a
// prefix. Aggregates: the same arithmetic over SUM, MIN, MAX, COUNT and AVG of a field or an
// expression of fields (COUNT(*) counts the records), with no field outside them.
class TExpression {
 public:
  enum TKind { ekFilter, ekAggregate };

  // Raises EDatabaseError for a text that does not read or names an unknown field.
  TExpression(const std::string &text, const std::vector<TPacketField> &columns, TKind kind);
  ~TExpression();
  TExpression(const TExpression &) = delete;
  TExpression &operator=(const TExpression &) = delete;

  const std::string &Text() const { return FText; }
  // Whether a record passes (a Null condition does not).
  bool Matches(const std::vector<Variant> &values, TFilterOptions options, const TExprValueReader &read) const;
  // The aggregate over the records: Null for SUM, MIN, MAX and AVG of no values, 0 for COUNT.
  Variant Aggregate(const std::vector<const std::vector<Variant> *> &records, const TExprValueReader &read) const;

 private:
  std::string FText;
  std::unique_ptr<TExprNode> FRoot;
};

}  // namespace Plexaro
