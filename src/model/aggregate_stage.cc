#include "model/aggregate_stage.h"

#include "base/json/json.h"

namespace quorvyn::model {

namespace aggregate_stage_detail {

using FilterReader = base::JsonLazyReader<base::EnumSpec<DocumentFilter>>;
using KeyReader = base::JsonLazyReader<base::EnumSpec<GroupKey>>;

// A one-value stage: `T{value}` from what `reader` reads.
template <typename T, typename R>
void newtype(base::EnumSpec<AggregateStage>& s, std::string_view name, R reader) {
  s.newtype(name, std::move(reader), [](base::JsonValueOf<R>&& v) { return AggregateStage(T{std::move(v)}); });
}

template <typename T>
void record(base::EnumSpec<AggregateStage>& s, std::string_view name, base::RecordSpec<T> spec) {
  s.record(name, std::move(spec), [](T&& v) { return AggregateStage(std::move(v)); });
}

base::EnumSpec<AggregateStage> build() {
  base::EnumSpec<AggregateStage> s("AggregateStage");
  newtype<StageMatch>(s, "Match", FilterReader{&op_document_filter_spec});
  record(s, "Group",
         base::RecordSpec<StageGroup>("Group")
             .required("by", &StageGroup::by, KeyReader{&op_group_key_spec})
             .optional("accumulators", &StageGroup::accumulators));
  newtype<StageUnwind>(s, "Unwind", base::json_string());
  newtype<StageSort>(s, "Sort", base::JsonDefaultReader<std::vector<SortKey>>{});
  newtype<StageSkip>(s, "Skip", base::json_int<std::uint64_t>());
  newtype<StageLimit>(s, "Limit", base::json_int<std::uint64_t>());
  record(s, "Project",
         base::RecordSpec<StageProject>("Project")
             .required("fields", &StageProject::fields)
             .required("include", &StageProject::include));
  record(s, "Count", base::RecordSpec<StageCount>("Count").required("field", &StageCount::field));
  newtype<StageSet>(s, "Set", base::JsonDefaultReader<std::map<std::string, nlohmann::json>>{});
  newtype<StageUnset>(s, "Unset", base::JsonDefaultReader<std::vector<std::string>>{});
  newtype<StageReplaceRoot>(s, "ReplaceRoot", base::json_string());
  record(s, "Bucket",
         base::RecordSpec<StageBucket>("Bucket")
             .required("group_by", &StageBucket::group_by)
             .required("boundaries", &StageBucket::boundaries)
             .optional("default", &StageBucket::default_bucket)
             .optional("output", &StageBucket::output));
  record(s, "Lookup",
         base::RecordSpec<StageLookup>("Lookup")
             .required("from", &StageLookup::from)
             .required("local_field", &StageLookup::local_field)
             .required("foreign_field", &StageLookup::foreign_field)
             .required("as", &StageLookup::as));
  return s;
}

}  // namespace aggregate_stage_detail

const base::EnumSpec<GroupKey>& op_group_key_spec() {
  static const auto spec =
      base::EnumSpec<GroupKey>("GroupKey")
          .newtype(kGroupKeyNames[0], base::json_string(), [](std::string&& p) { return GroupKeyField{std::move(p)}; })
          .newtype(kGroupKeyNames[1], base::json_any(),
                   [](nlohmann::json&& v) { return GroupKeyConstant{std::move(v)}; });
  return spec;
}

const base::EnumSpec<AggregateStage>& op_aggregate_stage_spec() {
  static const base::EnumSpec<AggregateStage> spec = aggregate_stage_detail::build();
  return spec;
}

base::Result<GroupKey> op_group_key_from_value(const nlohmann::json& value) {
  return base::read_json_value(value, op_group_key_spec());
}
base::Result<GroupKey> op_group_key_deserialize(base::JsonText& t) { return op_group_key_spec().read(t); }

namespace aggregate_stage_detail {
using PipelineReader = base::JsonVectorReader<base::JsonLazyReader<base::EnumSpec<AggregateStage>>>;
constexpr PipelineReader kPipeline{{&op_aggregate_stage_spec}};
}  // namespace aggregate_stage_detail

base::Result<std::vector<AggregateStage>> op_aggregate_pipeline_from_value(const nlohmann::json& value) {
  return base::read_json_value(value, aggregate_stage_detail::kPipeline);
}
base::Result<std::vector<AggregateStage>> op_aggregate_pipeline_deserialize(base::JsonText& t) {
  return aggregate_stage_detail::kPipeline.read(t);
}

}  // namespace quorvyn::model
