#include "model/cache_records.h"

namespace quorvyn::model {

namespace cache_records_detail {

// The body of CacheExpiry::Set, {ttl_ms} or [ttl_ms].
struct ExpirySet {
  std::uint64_t ttl_ms = 0;
};

}  // namespace cache_records_detail

const RecordSpec<ScoreBound>& json_reader(JsonTag<ScoreBound>) {
  static const auto spec = RecordSpec<ScoreBound>("ScoreBound")
                               .required("value", &ScoreBound::value)
                               .required("exclusive", &ScoreBound::exclusive);
  return spec;
}

const RecordSpec<CacheEntry>& json_reader(JsonTag<CacheEntry>) {
  static const auto spec =
      RecordSpec<CacheEntry>("CacheEntry").required("key", &CacheEntry::key).required("value", &CacheEntry::value);
  return spec;
}

const RecordSpec<ScoredMember>& json_reader(JsonTag<ScoredMember>) {
  static const auto spec = RecordSpec<ScoredMember>("ScoredMember")
                               .required("score", &ScoredMember::score)
                               .required("member", &ScoredMember::member);
  return spec;
}

const EnumSpec<CacheExpiry>& json_reader(JsonTag<CacheExpiry>) {
  using cache_records_detail::ExpirySet;
  static const auto spec = EnumSpec<CacheExpiry>("CacheExpiry")
                               .unit("Keep", CacheExpiry{CacheExpiry::Kind::Keep, 0})
                               .record("Set", RecordSpec<ExpirySet>("ExpirySet").required("ttl_ms", &ExpirySet::ttl_ms),
                                       [](ExpirySet&& s) {
                                         return CacheExpiry{CacheExpiry::Kind::Set, s.ttl_ms};
                                       })
                               .unit("Clear", CacheExpiry{CacheExpiry::Kind::Clear, 0});
  return spec;
}

const EnumSpec<ListEnd>& json_reader(JsonTag<ListEnd>) {
  static const auto spec = EnumSpec<ListEnd>("ListEnd").unit("Left", ListEnd::Left).unit("Right", ListEnd::Right);
  return spec;
}

Result<ScoreBound> op_score_bound_from_value(const nlohmann::json& value) {
  return json_reader(JsonTag<ScoreBound>{}).read(JsonNode(value));
}
Result<ScoreBound> op_score_bound_deserialize(JsonText& t) { return json_reader(JsonTag<ScoreBound>{}).read(t); }

Result<std::vector<CacheEntry>> op_cache_entry_list_from_value(const nlohmann::json& value) {
  return JsonDefaultReader<std::vector<CacheEntry>>{}.read(JsonNode(value));
}
Result<std::vector<CacheEntry>> op_cache_entry_list_deserialize(JsonText& t) {
  return JsonDefaultReader<std::vector<CacheEntry>>{}.read(t);
}

Result<std::vector<ScoredMember>> op_scored_member_deserialize(JsonText& t) {
  return JsonDefaultReader<std::vector<ScoredMember>>{}.read(t);
}

Result<CacheExpiry> op_cache_expiry_deserialize(JsonText& t) { return json_reader(JsonTag<CacheExpiry>{}).read(t); }
Result<ListEnd> op_list_end_deserialize(JsonText& t) { return json_reader(JsonTag<ListEnd>{}).read(t); }
Result<BitOperation> op_bit_operation_deserialize(JsonText& t) { return json_reader(JsonTag<BitOperation>{}).read(t); }

}  // namespace quorvyn::model
