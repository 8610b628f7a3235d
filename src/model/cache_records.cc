#include "model/cache_records.h"

namespace quorvyn::model {

namespace cache_records_detail {

// The body of CacheExpiry::Set, {ttl_ms} or [ttl_ms].
struct ExpirySet {
  std::uint64_t ttl_ms = 0;
};

}  // namespace cache_records_detail

const base::RecordSpec<ScoreBound>& json_reader(base::JsonTag<ScoreBound>) {
  static const auto spec = base::RecordSpec<ScoreBound>("ScoreBound")
                               .required("value", &ScoreBound::value)
                               .required("exclusive", &ScoreBound::exclusive);
  return spec;
}

const base::RecordSpec<CacheEntry>& json_reader(base::JsonTag<CacheEntry>) {
  static const auto spec = base::RecordSpec<CacheEntry>("CacheEntry")
                               .required("key", &CacheEntry::key)
                               .required("value", &CacheEntry::value);
  return spec;
}

const base::RecordSpec<ScoredMember>& json_reader(base::JsonTag<ScoredMember>) {
  static const auto spec = base::RecordSpec<ScoredMember>("ScoredMember")
                               .required("score", &ScoredMember::score)
                               .required("member", &ScoredMember::member);
  return spec;
}

const base::EnumSpec<CacheExpiry>& json_reader(base::JsonTag<CacheExpiry>) {
  using cache_records_detail::ExpirySet;
  static const auto spec =
      base::EnumSpec<CacheExpiry>("CacheExpiry")
          .unit("Keep", CacheExpiry{CacheExpiry::Kind::Keep, 0})
          .record("Set", base::RecordSpec<ExpirySet>("ExpirySet").required("ttl_ms", &ExpirySet::ttl_ms),
                  [](ExpirySet&& s) {
                    return CacheExpiry{CacheExpiry::Kind::Set, s.ttl_ms};
                  })
          .unit("Clear", CacheExpiry{CacheExpiry::Kind::Clear, 0});
  return spec;
}

const base::EnumSpec<ListEnd>& json_reader(base::JsonTag<ListEnd>) {
  static const auto spec = base::EnumSpec<ListEnd>("ListEnd").unit("Left", ListEnd::Left).unit("Right", ListEnd::Right);
  return spec;
}

base::Result<ScoreBound> op_score_bound_from_value(const nlohmann::json& value) {
  return json_reader(base::JsonTag<ScoreBound>{}).read(base::JsonNode(value));
}
base::Result<ScoreBound> op_score_bound_deserialize(base::JsonText& t) {
  return json_reader(base::JsonTag<ScoreBound>{}).read(t);
}

base::Result<std::vector<CacheEntry>> op_cache_entry_list_from_value(const nlohmann::json& value) {
  return base::JsonDefaultReader<std::vector<CacheEntry>>{}.read(base::JsonNode(value));
}
base::Result<std::vector<CacheEntry>> op_cache_entry_list_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<CacheEntry>>{}.read(t);
}

base::Result<std::vector<ScoredMember>> op_scored_member_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<ScoredMember>>{}.read(t);
}

base::Result<CacheExpiry> op_cache_expiry_deserialize(base::JsonText& t) {
  return json_reader(base::JsonTag<CacheExpiry>{}).read(t);
}
base::Result<ListEnd> op_list_end_deserialize(base::JsonText& t) {
  return json_reader(base::JsonTag<ListEnd>{}).read(t);
}
base::Result<BitOperation> op_bit_operation_deserialize(base::JsonText& t) {
  return json_reader(base::JsonTag<BitOperation>{}).read(t);
}

}  // namespace quorvyn::model
