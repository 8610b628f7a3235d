#include "sql/types/param_binding.h"

#include <fmt/format.h>

#include <limits>

#include "base/json/json_text.h"
#include "sql/parser/token.h"
#include "sql/types/decimal.h"

namespace quorvyn::sql {
namespace param_binding_detail {

// Collects the exact text of every non-integer number of the top-level array's
// elements and of the members of top-level objects. The text was validated by
// the strict reader first, so this pass cannot meet malformed input.
class NumberTextCollector : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit NumberTextCollector(std::vector<SqlJsonParam>* params) : params_(params) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t& s) override {
    if (element_ < params_->size()) {
      if (depth_ == 1) (*params_)[element_].number_text = s;
      if (depth_ == 2 && in_object_) (*params_)[element_].member_number_texts[key_] = s;
    }
    return scalar();
  }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& k) override {
    if (depth_ == 2 && in_object_ && element_ < params_->size()) {
      key_ = k;
      (*params_)[element_].member_number_texts.erase(k);  // the last of repeated names wins
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool scalar() {
    if (depth_ == 1) ++element_;
    return true;
  }
  bool open(bool object) {
    if (depth_ == 1) in_object_ = object;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    if (depth_ == 1) ++element_;
    return true;
  }

  std::vector<SqlJsonParam>* params_;
  std::size_t depth_ = 0;
  std::size_t element_ = 0;
  bool in_object_ = false;
  std::string key_;
};

bool has_named_placeholder(std::string_view sql) {
  auto tokens = sql_tokenize(sql);
  if (!tokens) return false;
  for (const auto& t : *tokens) {
    if (t.kind == SqlToken::Kind::Named) return true;
  }
  return false;
}

std::string number_text_of(const nlohmann::json& v) { return base::json_dump(v); }

}  // namespace param_binding_detail

base::Result<SqlValue> sql_param_from_json(const nlohmann::json& value, std::size_t n,
                                           const std::optional<std::string>& number_text) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return SqlValue::null();
    case nlohmann::json::value_t::boolean:
      return SqlValue::from_bool(value.get<bool>());
    case nlohmann::json::value_t::string:
      return SqlValue::from_text(value.get<std::string>());
    case nlohmann::json::value_t::number_integer:
      return SqlValue::from_int(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return SqlValue::from_int(static_cast<std::int64_t>(value.get<std::uint64_t>()));
      }
      [[fallthrough]];
    case nlohmann::json::value_t::number_float: {
      const std::string text = number_text.value_or(param_binding_detail::number_text_of(value));
      auto d = sql_decimal_parse(text);
      if (!d) {
        return base::fail(base::EngineError::invalid_request(
            fmt::format("parameter #{} is the number {}, which this SQL layer cannot represent exactly: an integer "
                        "must fit i64, and a decimal must fit 38 significant digits with a scale of at most {}",
                        n, text, kSqlDecimalMaxScale)));
      }
      return SqlValue::from_decimal(*d);
    }
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      return base::fail(base::EngineError::invalid_request(fmt::format(
          "parameter #{} is a JSON {}; SQL parameters are numbers, TEXT, BOOL or NULL. A JSON column takes its "
          "document as a TEXT parameter",
          n, value.is_array() ? "array" : "object")));
    default:
      break;
  }
  return base::fail(base::EngineError::invalid_request(fmt::format("parameter #{} has an unsupported type", n)));
}

base::Result<std::vector<SqlValue>> sql_params_from_json(const std::vector<nlohmann::json>& values) {
  std::vector<SqlValue> out;
  out.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto v = sql_param_from_json(values[i], i + 1);
    if (!v) return base::fail(v.error());
    out.push_back(std::move(*v));
  }
  return out;
}

base::Result<SqlParams> sql_bind_parameters(std::string_view sql, const std::vector<SqlJsonParam>& params) {
  SqlParams out;
  if (params.size() == 1 && params[0].value.is_object() && param_binding_detail::has_named_placeholder(sql)) {
    for (const auto& [key, member] : params[0].value.items()) {
      std::optional<std::string> text;
      if (auto it = params[0].member_number_texts.find(key); it != params[0].member_number_texts.end()) {
        text = it->second;
      }
      auto v = sql_param_from_json(member, 1, text);
      if (!v) {
        return base::fail(
            base::EngineError::invalid_request(fmt::format("parameter `{}`: {}", key, v.error().to_string())));
      }
      out.named.insert_or_assign(key, std::move(*v));
    }
    return out;
  }
  out.positional.reserve(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    auto v = sql_param_from_json(params[i].value, i + 1, params[i].number_text);
    if (!v) return base::fail(v.error());
    out.positional.push_back(std::move(*v));
  }
  return out;
}

base::Result<SqlParams> sql_bind_parameters(std::string_view sql, const std::vector<nlohmann::json>& params) {
  std::vector<SqlJsonParam> wrapped;
  wrapped.reserve(params.size());
  for (const auto& p : params) wrapped.push_back(SqlJsonParam{p, std::nullopt, {}});
  return sql_bind_parameters(sql, wrapped);
}

base::Result<SqlParams> sql_bind_parameters_text(std::string_view sql, std::string_view params_json_array) {
  auto parsed = base::parse_json_strict(params_json_array);
  if (!parsed) return base::fail(base::EngineError::invalid_request(parsed.error().message()));
  if (!parsed->is_array()) {
    return base::fail(base::EngineError::invalid_request("SQL parameters must be a JSON array"));
  }
  std::vector<SqlJsonParam> params;
  params.reserve(parsed->size());
  for (auto& element : *parsed) params.push_back(SqlJsonParam{std::move(element), std::nullopt, {}});
  // The strict reader accepted the text (nesting, duplicates, UTF-8); this
  // second pass over the same text only records the numbers' spellings.
  param_binding_detail::NumberTextCollector collector(&params);
  try {
    nlohmann::json::sax_parse(params_json_array.begin(), params_json_array.end(), &collector);
  } catch (const std::exception&) {
    // Unreachable for validated text; the parsed values still bind (numbers then via their double).
  }
  return sql_bind_parameters(sql, params);
}

}  // namespace quorvyn::sql
