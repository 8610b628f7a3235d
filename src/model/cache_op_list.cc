#include "model/cache_op_list.h"

#include "base/json/json_messages.h"

namespace quorvyn::model {

namespace cache_op_list_detail {

base::Result<CacheOp> read_element(base::JsonNode n) {
  if (n->is_string()) return op_cache_op_read_variant(n->get_ref<const std::string&>(), std::nullopt);
  if (!n->is_object()) return base::fail(base::json_invalid_type(n.value(), "string or map"));
  if (n->size() != 1)
    return base::fail(base::json_error(base::json_invalid_value_message("map", "map with a single key")));
  if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
  auto member = n->cbegin();
  return op_cache_op_read_variant(member.key(), n.child(member.value()));
}

}  // namespace cache_op_list_detail

base::Result<CacheOp> op_cache_op_read_variant(std::string_view, std::optional<base::JsonNode>) {
  return base::fail(op_family_unavailable("Cache"));
}

base::Result<std::vector<CacheOp>> op_cache_op_list_from_value(const nlohmann::json& value) {
  base::JsonNode n(value);
  if (!n->is_array()) return base::fail(base::json_invalid_type(value, "a sequence"));
  if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
  std::vector<CacheOp> out;
  for (const auto& element : value) {
    auto op = cache_op_list_detail::read_element(n.child(element));
    if (!op) return base::fail(std::move(op.error()));
    out.push_back(std::move(*op));
  }
  return out;
}

}  // namespace quorvyn::model
