#include "model/request_options.h"

namespace quorvyn::model {

namespace request_options_detail {

// The cache policy is read from text. A parsed value is written back as text
// and read the same way, its errors keeping the bare message.
base::Result<CachePolicy> policy_from_value(base::JsonNode n) {
  if (auto s = n.check_nesting(); !s) return base::fail(std::move(s.error()));
  std::string text = base::json_dump(n.value());
  base::JsonText t(text, base::JsonInput::Text);
  auto p = op_cache_policy_deserialize(t);
  if (p) return p;
  const std::string& m = p.error().message();
  auto at = m.rfind(" at line ");
  return base::fail(base::json_error(at == std::string::npos ? m : m.substr(0, at)));
}

base::JsonFnReader<CachePolicy> policy_reader() {
  return base::json_custom<CachePolicy>([](base::JsonText& t) { return op_cache_policy_deserialize(t); },
                                        &policy_from_value);
}

}  // namespace request_options_detail

const base::RecordSpec<RequestOptions>& json_reader(base::JsonTag<RequestOptions>) {
  const auto& f = kRequestOptionsFields;
  static const auto spec = base::RecordSpec<RequestOptions>("RequestOptions")
                               .optional(f[0], &RequestOptions::cache, request_options_detail::policy_reader())
                               .optional(f[1], &RequestOptions::output)
                               .optional(f[2], &RequestOptions::consistency)
                               .optional(f[3], &RequestOptions::timeout_ms)
                               .optional(f[4], &RequestOptions::llm)
                               .optional(f[5], &RequestOptions::traceparent)
                               .optional(f[6], &RequestOptions::txn)
                               .optional(f[7], &RequestOptions::saga);
  return spec;
}

base::Result<RequestOptions> op_request_options_deserialize(base::JsonText& t) {
  return json_reader(base::JsonTag<RequestOptions>{}).read(t);
}

}  // namespace quorvyn::model
