#include "model/distance_metric.h"

namespace quorvyn::model {

Result<DistanceMetric> op_distance_metric_deserialize_b(JsonText& t) {
  return json_reader(JsonTag<DistanceMetric>{}).read(t);
}

Result<DistanceMetric> op_distance_metric_from_str(std::string_view name) {
  if (auto m = op_enum_from_name<DistanceMetric>(name)) return *m;
  return core::fail(json_error(json_unknown_variant_message(name, json_one_of(OpEnumTable<DistanceMetric>::wire))));
}

Result<DistanceMetric> op_distance_metric_from_string(std::string_view bytes) {
  return op_distance_metric_from_str(bytes);
}

}  // namespace quorvyn::model
