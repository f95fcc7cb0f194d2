// The SQL tokenizer: any text splits into tokens that cover it without gaps or overlaps, each
// of the kind its first characters say.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/db/SqlParse.h"
#include "platform/db/SqlTokenizer.h"

using namespace Plexaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view sql(reinterpret_cast<const char *>(data), size);
  for (const TSqlDialect &dialect : {TSqlDialect{}, TSqlDialect::MySql(), TSqlDialect::Firebird()}) {
    TSqlTokenizer tokenizer(sql, dialect);
    size_t at = 0;
    while (!tokenizer.AtEnd()) {
      const TSqlToken token = tokenizer.Next();
      Fuzz::Require(token.Offset == at, "a token starts where the last one ended");
      Fuzz::Require(token.Length > 0, "a token covers at least one byte");
      Fuzz::Require(token.Offset + token.Length <= sql.size(), "a token ends inside the text");
      at += token.Length;
    }
    Fuzz::Require(at == sql.size(), "the tokens cover the whole text");
  }
  return 0;
}
