#include "model/distance_metric.h"

namespace quorvyn::model {

base::Result<DistanceMetric> op_distance_metric_deserialize_b(base::JsonText& t) {
  return json_reader(base::JsonTag<DistanceMetric>{}).read(t);
}

base::Result<DistanceMetric> op_distance_metric_from_str(std::string_view name) {
  if (auto m = op_enum_from_name<DistanceMetric>(name)) return *m;
  return base::fail(
      base::json_error(base::json_unknown_variant_message(name, base::json_one_of(OpEnumTable<DistanceMetric>::wire))));
}

base::Result<DistanceMetric> op_distance_metric_from_string(std::string_view bytes) {
  return op_distance_metric_from_str(bytes);
}

}  // namespace quorvyn::model
