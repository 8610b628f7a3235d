#include "sql/ast/operators.h"
#include "base/ascii_text.h"

#include <array>

namespace quorvyn::sql {
namespace operators_detail {

struct FuncInfo {
  std::string_view variant;
  std::string_view sql;
  std::uint32_t min;
  std::uint32_t max;
};

constexpr std::array<FuncInfo, kScalarFuncCount> kFuncs = {{
    {"Upper", "upper", 1, 1},
    {"Lower", "lower", 1, 1},
    {"Length", "length", 1, 1},
    {"Abs", "abs", 1, 1},
    {"Round", "round", 1, 2},
    {"NullIf", "nullif", 2, 2},
    {"IsDistinctFrom", "is_distinct_from", 2, 2},
    {"IsNotDistinctFrom", "is_not_distinct_from", 2, 2},
    {"Greatest", "greatest", 2, 64},
    {"Least", "least", 2, 64},
    {"Substr", "substr", 2, 3},
    {"Trim", "trim", 1, 1},
    {"Ltrim", "ltrim", 1, 1},
    {"Rtrim", "rtrim", 1, 1},
    {"Replace", "replace", 3, 3},
    {"Left", "left", 2, 2},
    {"Right", "right", 2, 2},
    {"Strpos", "strpos", 2, 2},
    {"RegexpLike", "regexp_like", 2, 3},
    {"RegexpReplace", "regexp_replace", 3, 4},
    {"Ceil", "ceil", 1, 1},
    {"Floor", "floor", 1, 1},
    {"Mod", "mod", 2, 2},
    {"Power", "power", 2, 2},
    {"Sqrt", "sqrt", 1, 1},
    {"Sign", "sign", 1, 1},
    {"DatePart", "date_part", 2, 2},
    {"DateTrunc", "date_trunc", 2, 2},
    {"DateAdd", "dateadd", 3, 3},
    {"DateDiff", "datediff", 3, 3},
    {"Array", "array", 0, 4096},
    {"ArrayGet", "array_get", 2, 2},
    {"Cardinality", "cardinality", 1, 1},
    {"ArrayLength", "array_length", 1, 2},
    {"ArrayPosition", "array_position", 2, 2},
    {"JsonExtractPath", "json_extract_path", 2, 64},
    {"JsonExtractPathText", "json_extract_path_text", 2, 64},
    {"JsonArrayLength", "json_array_length", 1, 1},
    {"JsonTypeof", "json_typeof", 1, 1},
    {"JsonBuildObject", "json_build_object", 0, 4096},
    {"JsonBuildArray", "json_build_array", 0, 4096},
    {"JsonContains", "json_contains", 2, 2},
    {"ArrayOverlap", "array_overlap", 2, 2},
    {"Plugin", "__plugin", 1, 64},
}};

constexpr std::array<std::string_view, kCompareOpCount> kCompareNames = {
    "Eq", "Neq", "Lt", "Lte", "Gt", "Gte", "Like", "IsNull", "IsNotNull", "ILike", "Regex", "RegexCi"};
constexpr std::array<std::string_view, kArithOpCount> kArithNames = {"Add", "Sub", "Mul", "Div"};

struct Alias {
  std::string_view spelling;
  ScalarFunc func;
};
constexpr std::array<Alias, 13> kAliases = {{
    {"pow", ScalarFunc::Power},
    {"ceiling", ScalarFunc::Ceil},
    {"date_add", ScalarFunc::DateAdd},
    {"substring", ScalarFunc::Substr},
    {"date_diff", ScalarFunc::DateDiff},
    {"char_length", ScalarFunc::Length},
    {"character_length", ScalarFunc::Length},
    {"jsonb_typeof", ScalarFunc::JsonTypeof},
    {"jsonb_build_array", ScalarFunc::JsonBuildArray},
    {"jsonb_build_object", ScalarFunc::JsonBuildObject},
    {"jsonb_extract_path", ScalarFunc::JsonExtractPath},
    {"jsonb_extract_path_text", ScalarFunc::JsonExtractPathText},
    {"jsonb_array_length", ScalarFunc::JsonArrayLength},
}};

}  // namespace operators_detail

std::string_view compare_op_name(CompareOp op) { return operators_detail::kCompareNames[static_cast<int>(op)]; }
std::string_view arith_op_name(ArithOp op) { return operators_detail::kArithNames[static_cast<int>(op)]; }
std::string_view scalar_func_name(ScalarFunc f) { return operators_detail::kFuncs[static_cast<int>(f)].variant; }

std::optional<CompareOp> compare_op_from_name(std::string_view name) {
  for (int i = 0; i < kCompareOpCount; ++i) {
    if (operators_detail::kCompareNames[i] == name) return static_cast<CompareOp>(i);
  }
  return std::nullopt;
}

std::optional<ArithOp> arith_op_from_name(std::string_view name) {
  for (int i = 0; i < kArithOpCount; ++i) {
    if (operators_detail::kArithNames[i] == name) return static_cast<ArithOp>(i);
  }
  return std::nullopt;
}

std::optional<ScalarFunc> scalar_func_from_name(std::string_view name) {
  for (int i = 0; i < kScalarFuncCount; ++i) {
    if (operators_detail::kFuncs[i].variant == name) return static_cast<ScalarFunc>(i);
  }
  return std::nullopt;
}

std::string_view sql_scalar_func_sql_name(ScalarFunc f) { return operators_detail::kFuncs[static_cast<int>(f)].sql; }

std::optional<ScalarFunc> sql_scalar_func_lookup(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::string lower = base::ascii_lower(name);
  for (const auto& alias : operators_detail::kAliases) {
    if (alias.spelling == lower) return alias.func;
  }
  for (int i = 0; i < kScalarFuncCount; ++i) {
    if (operators_detail::kFuncs[i].sql == lower) return static_cast<ScalarFunc>(i);
  }
  return std::nullopt;
}

std::pair<std::uint32_t, std::uint32_t> sql_scalar_func_arity(ScalarFunc f) {
  const auto& info = operators_detail::kFuncs[static_cast<int>(f)];
  return {info.min, info.max};
}

std::string sql_scalar_func_list() {
  return "UPPER, LOWER, LENGTH, ABS, ROUND, NULLIF, GREATEST, LEAST, SUBSTR, TRIM, LTRIM, RTRIM, REPLACE, LEFT, "
         "RIGHT, STRPOS, REGEXP_LIKE, REGEXP_REPLACE, CEIL, FLOOR, MOD, POWER, SQRT, SIGN, DATE_PART / EXTRACT, "
         "DATE_TRUNC, DATEADD, DATEDIFF, ARRAY, CARDINALITY, ARRAY_LENGTH, ARRAY_POSITION, "
         "JSON_EXTRACT_PATH[_TEXT], JSON_ARRAY_LENGTH, JSON_TYPEOF, JSON_BUILD_OBJECT, JSON_BUILD_ARRAY, "
         "JSON_CONTAINS";
}

}  // namespace quorvyn::sql
