// The small enumerations of expression trees: comparison and arithmetic
// operators and the built-in scalar functions with their SQL names and
// argument counts. Their names are stored in catalog JSON, so values and
// spellings are fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quorvyn::sql {

enum class CompareOp : std::uint8_t {
  Eq,
  Neq,
  Lt,
  Lte,
  Gt,
  Gte,
  Like,
  IsNull,
  IsNotNull,
  ILike,
  Regex,
  RegexCi,
};
inline constexpr int kCompareOpCount = 12;

enum class ArithOp : std::uint8_t { Add, Sub, Mul, Div };
inline constexpr int kArithOpCount = 4;

enum class ScalarFunc : std::uint8_t {
  Upper,
  Lower,
  Length,
  Abs,
  Round,
  NullIf,
  IsDistinctFrom,
  IsNotDistinctFrom,
  Greatest,
  Least,
  Substr,
  Trim,
  Ltrim,
  Rtrim,
  Replace,
  Left,
  Right,
  Strpos,
  RegexpLike,
  RegexpReplace,
  Ceil,
  Floor,
  Mod,
  Power,
  Sqrt,
  Sign,
  DatePart,
  DateTrunc,
  DateAdd,
  DateDiff,
  Array,
  ArrayGet,
  Cardinality,
  ArrayLength,
  ArrayPosition,
  JsonExtractPath,
  JsonExtractPathText,
  JsonArrayLength,
  JsonTypeof,
  JsonBuildObject,
  JsonBuildArray,
  JsonContains,
  ArrayOverlap,
  Plugin,
};
inline constexpr int kScalarFuncCount = 44;

// Variant names as the JSON form writes them ("Eq", "Add", "JsonTypeof").
std::string_view compare_op_name(CompareOp op);
std::string_view arith_op_name(ArithOp op);
std::string_view scalar_func_name(ScalarFunc f);
std::optional<CompareOp> compare_op_from_name(std::string_view name);
std::optional<ArithOp> arith_op_from_name(std::string_view name);
std::optional<ScalarFunc> scalar_func_from_name(std::string_view name);

// The canonical lower-case SQL name ("upper", "dateadd", "__plugin").
std::string_view sql_scalar_func_sql_name(ScalarFunc f);
// A function name as written in SQL (any letter case, with the usual alternative
// spellings such as pow, ceiling, substring) to its function.
std::optional<ScalarFunc> sql_scalar_func_lookup(std::string_view name);
// (minimum, maximum) number of arguments a call may have.
std::pair<std::uint32_t, std::uint32_t> sql_scalar_func_arity(ScalarFunc f);
// The list of callable functions named in the unknown-function message.
std::string sql_scalar_func_list();

}  // namespace quorvyn::sql
