// The distance metric of a vector collection or named vector (`metric`), read
// as "cosine" | "dot" | "l2" | "l1" | "linf" or a one-member object {"l2": null}.
// The enumeration itself lives with the other operation enums (op_names.h).
#pragma once

#include "model/json/json_text.h"
#include "model/op_names.h"

namespace quorvyn::model {

Result<DistanceMetric> op_distance_metric_deserialize_b(JsonText& t);

}  // namespace quorvyn::model
