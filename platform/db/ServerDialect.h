// What a writer of statements must know of the server that runs them: the words it reserves,
// how it reads statement text, and the forms it understands. A driver connection answers it;
// a data set hands its connection's answer to the provider that writes its statements.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/FieldTypes.h"
#include "platform/db/SqlTokenizer.h"

namespace Plexaro {

class TServerDialect {
 public:
  virtual ~TServerDialect() = default;

  // Whether word is reserved in the dialect, without regard to case: a name spelled like it
  // must be quoted.
  virtual bool IsReservedWord(std::string_view word) const = 0;
  // How the server reads statement text: quotes, comments, literals, the letter case of bare
  // names.
  virtual TSqlDialect Dialect() const { return {}; }
  // The rules by which a name needs quotes in a generated statement: IsReservedWord and the
  // dialect's letter case. The rules refer to this object and must not outlive it.
  TIdentifierRules IdentifierRules() const {
    return {[this](std::string_view word) { return IsReservedWord(word); }, Dialect().UpperCaseNames};
  }
  // Whether "insert into T default values" is understood.
  virtual bool HasInsertDefaultValues() const { return true; }
  // The SQL that compares a value of the given type as the server means it, for a column or a
  // "?" in a WHERE clause: the text itself unless the dialect keeps one value in several forms.
  virtual std::string ComparableValue(const std::string &sql, TFieldType type) const { return sql; }
};

}  // namespace Plexaro
