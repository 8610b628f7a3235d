// Fuzz entry of the SQL parser: the bytes are parsed as a script, as one
// statement with a few bound parameters, and as a stand-alone expression.
// Any outcome is fine except a crash, a hang, a sanitizer report or an
// error that is not a parser refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "sql/parser/entry.h"

namespace {

void sql_fuzz_require_refusal(const quorvyn::base::EngineError& e) {
  // A parser answers malformed text with InvalidRequest only.
  if (e.kind() != quorvyn::base::EngineError::Kind::InvalidRequest) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sql = quorvyn::sql;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto r = sql::sql_parse_script(text, {}, {}); !r) sql_fuzz_require_refusal(r.error());
  std::vector<sql::SqlValue> params = {sql::SqlValue::from_int(1), sql::SqlValue::null(), sql::SqlValue::from_int(-7)};
  if (auto r = sql::sql_parse_statement(text, std::move(params), {}); !r) sql_fuzz_require_refusal(r.error());
  if (auto r = sql::sql_parse_expression(text); !r) sql_fuzz_require_refusal(r.error());
  return 0;
}
