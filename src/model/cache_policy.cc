#include "model/cache_policy.h"

#include <string>
#include <utility>
#include <vector>

#include "base/json/json_messages.h"
#include "base/json/json_readers.h"

namespace quorvyn::model {

namespace cache_policy_detail {

constexpr std::string_view kModes[] = {"disabled", "read_through", "refresh", "bypass"};

base::Result<CachePolicy::Mode> read_mode(base::JsonText& t) {
  auto c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
  if (*c != '"') return base::fail(t.invalid_type("variant identifier"));
  auto name = t.parse_string();
  if (!name) return base::fail(std::move(name.error()));
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    if (kModes[i] == *name) return static_cast<CachePolicy::Mode>(i);
  }
  return base::fail(t.error(base::json_unknown_variant_message(*name, base::json_one_of(std::span(kModes)))));
}

std::string_view variant_expectation(CachePolicy::Mode m) {
  return m == CachePolicy::Mode::ReadThrough ? "struct variant CachePolicy::ReadThrough with 2 elements"
                                             : "struct variant CachePolicy::Refresh with 2 elements";
}

base::Result<std::uint64_t> read_ttl(const nlohmann::json& v) {
  return base::JsonIntReader<std::uint64_t>{}.read(base::JsonNode(v));
}

// The fields of ReadThrough and Refresh from the members held beside the tag.
base::Result<CachePolicy> fields_from_members(CachePolicy out,
                                              std::vector<std::pair<std::string, nlohmann::json>>& held) {
  bool have_ttl = false;
  bool have_scope = false;
  for (auto& [key, value] : held) {
    if (key == "ttl_ms") {
      if (have_ttl) return base::fail(base::json_error(base::json_duplicate_field_message(key)));
      auto ttl = read_ttl(value);
      if (!ttl) return base::fail(std::move(ttl.error()));
      out.ttl_ms = *ttl;
      have_ttl = true;
    } else if (key == "scope") {
      if (have_scope) return base::fail(base::json_error(base::json_duplicate_field_message(key)));
      auto scope = op_cache_scope_from_buffered(value);
      if (!scope) return base::fail(std::move(scope.error()));
      out.scope = *scope;
      have_scope = true;
    }
  }
  if (!have_ttl) return base::fail(base::json_error(base::json_missing_field_message("ttl_ms")));
  if (!have_scope) return base::fail(base::json_error(base::json_missing_field_message("scope")));
  return out;
}

base::Result<CachePolicy> fields_from_elements(CachePolicy out, std::vector<nlohmann::json>& held) {
  if (held.empty())
    return base::fail(base::json_error(base::json_invalid_length_message(0, variant_expectation(out.mode))));
  auto ttl = read_ttl(held[0]);
  if (!ttl) return base::fail(std::move(ttl.error()));
  out.ttl_ms = *ttl;
  if (held.size() < 2)
    return base::fail(base::json_error(base::json_invalid_length_message(1, variant_expectation(out.mode))));
  auto scope = op_cache_scope_from_buffered(held[1]);
  if (!scope) return base::fail(std::move(scope.error()));
  out.scope = *scope;
  if (held.size() > 2) {
    return base::fail(base::json_error(base::json_invalid_length_message(held.size(), "2 elements in sequence")));
  }
  return out;
}

bool takes_fields(CachePolicy::Mode m) {
  return m == CachePolicy::Mode::ReadThrough || m == CachePolicy::Mode::Refresh;
}

}  // namespace cache_policy_detail

namespace cpd = cache_policy_detail;

base::Result<CachePolicy> op_cache_policy_deserialize(base::JsonText& t) {
  auto c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
  CachePolicy out;
  if (*c == '{') {
    if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
    t.bump();
    std::optional<CachePolicy::Mode> mode;
    std::vector<std::pair<std::string, nlohmann::json>> held;
    bool first = true;
    for (;;) {
      auto key = t.next_key(first);
      if (!key) return base::fail(std::move(key.error()));
      if (!*key) break;
      if (**key == "mode" && mode) return base::fail(t.error(base::json_duplicate_field_message("mode")));
      if (auto s = t.parse_colon(); !s) return base::fail(std::move(s.error()));
      if (**key == "mode") {
        auto m = cpd::read_mode(t);
        if (!m) return base::fail(std::move(m.error()));
        mode = *m;
        continue;
      }
      auto v = t.parse_value();
      if (!v) return base::fail(std::move(v.error()));
      held.emplace_back(std::move(**key), std::move(*v));
    }
    if (auto s = t.end_object(); !s) return base::fail(std::move(s.error()));
    t.leave();
    if (!mode) return base::fail(t.error(base::json_missing_field_message("mode")));
    out.mode = *mode;
    if (!cpd::takes_fields(out.mode)) return out;
    auto r = cpd::fields_from_members(out, held);
    if (!r) return base::fail(t.locate(r.error()));
    return r;
  }
  if (*c == '[') {
    if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
    t.bump();
    bool first = true;
    auto more = t.next_element(first);
    if (!more) return base::fail(std::move(more.error()));
    if (!*more) {
      if (auto s = t.end_array(); !s) return base::fail(std::move(s.error()));
      t.leave();
      return base::fail(t.error(base::json_missing_field_message("mode")));
    }
    auto m = cpd::read_mode(t);
    if (!m) return base::fail(std::move(m.error()));
    out.mode = *m;
    std::vector<nlohmann::json> held;
    for (;;) {
      more = t.next_element(first);
      if (!more) return base::fail(std::move(more.error()));
      if (!*more) break;
      auto v = t.parse_value();
      if (!v) return base::fail(std::move(v.error()));
      held.push_back(std::move(*v));
    }
    if (auto s = t.end_array(); !s) return base::fail(std::move(s.error()));
    t.leave();
    if (!cpd::takes_fields(out.mode)) {
      if (!held.empty())
        return base::fail(t.error(base::json_invalid_length_message(held.size(), "0 elements in sequence")));
      return out;
    }
    auto r = cpd::fields_from_elements(out, held);
    if (!r) return base::fail(t.locate(r.error()));
    return r;
  }
  return base::fail(t.invalid_type("internally tagged enum CachePolicy"));
}

base::Result<CacheScope> op_cache_scope_from_buffered(const nlohmann::json& value) {
  auto lookup = [](const std::string& name) -> base::Result<CacheScope> {
    if (auto s = op_enum_from_name<CacheScope>(name)) return *s;
    return base::fail(base::json_error(
        base::json_unknown_variant_message(name, base::json_one_of(std::span(OpEnumTable<CacheScope>::wire)))));
  };
  if (value.is_string()) return lookup(value.get<std::string>());
  if (!value.is_object()) return base::fail(base::json_invalid_type(value, "string or map"));
  if (value.size() != 1)
    return base::fail(base::json_error(base::json_invalid_value_message("map", "map with a single key")));
  const auto& member = value.cbegin().value();
  auto scope = lookup(value.cbegin().key());
  if (!scope) return scope;
  if (!member.is_null() && !(member.is_object() && member.empty()))
    return base::fail(base::json_invalid_type(member, "unit"));
  return scope;
}

}  // namespace quorvyn::model
