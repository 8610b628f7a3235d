#include "model/field_rule.h"

#include <array>
#include <limits>

#include <fmt/format.h>

#include "model/json/json_messages.h"
#include "model/json/json_readers.h"

namespace quorvyn::model {

namespace field_rule_detail {

constexpr std::array<std::string_view, 7> kKeys = {"type",       "one_of",     "minimum", "maximum",
                                                   "min_length", "max_length", "pattern"};

// The refusal of the value at the cursor; null is named "null" here.
EngineError refuse(JsonText& t, std::string_view expected) {
  if (t.peek() == 'n') {
    if (auto s = t.parse_null(); !s) return s.error();
    return t.error(json_invalid_type_message("null", expected));
  }
  return t.invalid_type(expected);
}

// True (and consumed) when the value at the cursor is null.
Result<bool> take_null(JsonText& t) {
  if (t.peek() != 'n') return false;
  if (auto s = t.parse_null(); !s) return core::fail(s.error());
  return true;
}

// `type`: null, a name, or {"name": null}.
Status read_type(JsonText& t, FieldRule& rule) {
  auto c = t.peek();
  if (c == 'n') return t.parse_null();
  if (c == '"') {
    auto name = t.parse_string();
    if (!name) return core::fail(name.error());
    auto type = op_field_type_from_str(*name);
    if (!type) return core::fail(t.locate(type.error()));
    rule.type = *type;
    return {};
  }
  if (c != '{') return core::fail(t.peek_error("expected value"));
  if (auto s = t.enter(); !s) return s;
  t.bump();
  bool first = true;
  auto key = t.next_key(first);
  if (!key) return core::fail(key.error());
  if (!*key) return core::fail(t.peek_error("expected value"));
  auto type = op_field_type_from_str(**key);
  if (!type) return core::fail(t.locate(type.error()));
  if (auto s = t.parse_colon(); !s) return s;
  if (t.peek() != 'n') return core::fail(refuse(t, "unit"));
  if (auto s = t.parse_null(); !s) return s;
  if (t.peek() != '}') return core::fail(t.peek_error("expected value"));
  if (auto s = t.end_object(); !s) return s;
  t.leave();
  rule.type = *type;
  return {};
}

Status read_number(JsonText& t, std::optional<double>& out) {
  auto null = take_null(t);
  if (!null) return core::fail(null.error());
  if (*null) return {};
  auto c = t.peek();
  if (!c || !(*c == '-' || (*c >= '0' && *c <= '9'))) return core::fail(refuse(t, "f64"));
  auto v = json_read_double(t, "f64");
  if (!v) return core::fail(v.error());
  out = *v;
  return {};
}

Status read_length(JsonText& t, std::optional<std::uint64_t>& out) {
  auto null = take_null(t);
  if (!null) return core::fail(null.error());
  if (*null) return {};
  auto v = json_read_unsigned(t, std::numeric_limits<std::uint64_t>::max(), "usize");
  if (!v) return core::fail(v.error());
  out = *v;
  return {};
}

Status read_pattern(JsonText& t, std::optional<std::string>& out) {
  auto null = take_null(t);
  if (!null) return core::fail(null.error());
  if (*null) return {};
  if (t.peek() != '"') return core::fail(refuse(t, "a string"));
  auto v = t.parse_string();
  if (!v) return core::fail(v.error());
  out = std::move(*v);
  return {};
}

Status read_key(JsonText& t, std::size_t index, FieldRule& rule) {
  switch (index) {
    case 0:
      return read_type(t, rule);
    case 1: {
      auto v = op_field_rule_one_of_read(t);
      if (!v) return core::fail(v.error());
      rule.one_of = std::move(*v);
      return {};
    }
    case 2:
      return read_number(t, rule.minimum);
    case 3:
      return read_number(t, rule.maximum);
    case 4:
      return read_length(t, rule.min_length);
    case 5:
      return read_length(t, rule.max_length);
    default:
      return read_pattern(t, rule.pattern);
  }
}

Result<FieldRule> read_object(JsonText& t) {
  if (auto s = t.enter(); !s) return core::fail(s.error());
  t.bump();
  FieldRule rule;
  std::array<bool, kKeys.size()> seen{};
  bool first = true;
  for (;;) {
    auto key = t.next_key(first);
    if (!key) return core::fail(key.error());
    if (!*key) break;
    std::size_t index = kKeys.size();
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      if (kKeys[i] == **key) index = i;
    }
    if (index < kKeys.size() && seen[index]) return core::fail(t.error(json_duplicate_field_message(kKeys[index])));
    if (auto s = t.parse_colon(); !s) return core::fail(s.error());
    if (index == kKeys.size()) {
      if (auto s = t.skip_value(); !s) return core::fail(s.error());
      continue;
    }
    seen[index] = true;
    if (auto s = read_key(t, index, rule); !s) return core::fail(s.error());
  }
  if (auto s = t.end_object(); !s) return core::fail(s.error());
  t.leave();
  return rule;
}

Result<FieldRule> read_array(JsonText& t) {
  if (auto s = t.enter(); !s) return core::fail(s.error());
  t.bump();
  FieldRule rule;
  bool first = true;
  for (std::size_t index = 0; index < kKeys.size(); ++index) {
    auto more = t.next_element(first);
    if (!more) return core::fail(more.error());
    if (!*more) break;
    if (auto s = read_key(t, index, rule); !s) return core::fail(s.error());
  }
  if (auto s = t.end_array(); !s) return core::fail(s.error());
  t.leave();
  return rule;
}

Result<FieldRule> read_rule(JsonText& t) {
  auto c = t.peek();
  if (c == '{') return read_object(t);
  if (c == '[') return read_array(t);
  return core::fail(refuse(t, "struct FieldRule"));
}

}  // namespace field_rule_detail

Result<FieldType> op_field_type_from_str(std::string_view name) {
  if (auto type = op_enum_from_name<FieldType>(name)) return *type;
  return core::fail(json_error(json_unknown_variant_message(name, json_one_of(OpEnumTable<FieldType>::wire))));
}

Result<std::vector<nlohmann::json>> op_field_rule_one_of_read(JsonText& t) {
  if (t.peek() != '[') return core::fail(field_rule_detail::refuse(t, "a sequence"));
  if (auto s = t.enter(); !s) return core::fail(s.error());
  t.bump();
  std::vector<nlohmann::json> out;
  bool first = true;
  for (;;) {
    auto more = t.next_element(first);
    if (!more) return core::fail(more.error());
    if (!*more) break;
    auto v = t.parse_value();
    if (!v) return core::fail(v.error());
    out.push_back(std::move(*v));
  }
  if (auto s = t.end_array(); !s) return core::fail(s.error());
  t.leave();
  return out;
}

Result<std::map<std::string, FieldRule>> op_field_rule_read_struct(JsonText& t) {
  if (t.peek() != '{') return core::fail(field_rule_detail::refuse(t, "a map"));
  if (auto s = t.enter(); !s) return core::fail(s.error());
  t.bump();
  std::map<std::string, FieldRule> out;
  bool first = true;
  for (;;) {
    auto key = t.next_key(first);
    if (!key) return core::fail(key.error());
    if (!*key) break;
    if (auto s = t.parse_colon(); !s) return core::fail(s.error());
    auto rule = field_rule_detail::read_rule(t);
    if (!rule) return core::fail(rule.error());
    out.insert_or_assign(std::move(**key), std::move(*rule));
  }
  if (auto s = t.end_object(); !s) return core::fail(s.error());
  t.leave();
  return out;
}

}  // namespace quorvyn::model
