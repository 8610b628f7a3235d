#include "model/distance_metric.h"

namespace quorvyn::model {

Result<DistanceMetric> op_distance_metric_deserialize_b(JsonText& t) {
  return json_reader(JsonTag<DistanceMetric>{}).read(t);
}

}  // namespace quorvyn::model
