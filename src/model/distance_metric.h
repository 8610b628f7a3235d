// The distance metric of a vector collection or named vector (`metric`):
// "cosine" | "dot" | "l2" | "l1" | "linf", matched byte for byte, or in JSON
// also a one-member object {"l2": null}. The enumeration and its names live
// with the other operation enums (op_names.h).
#pragma once

#include <string_view>

#include "base/json/json_text.h"
#include "model/op_names.h"

namespace quorvyn::model {

// JSON at the reader's position.
base::Result<DistanceMetric> op_distance_metric_deserialize_b(base::JsonText& t);
// A bare name ("unknown variant `{}`, expected one of `cosine`, ...").
base::Result<DistanceMetric> op_distance_metric_from_str(std::string_view name);
// The same matching for a name handed over as bytes.
base::Result<DistanceMetric> op_distance_metric_from_string(std::string_view bytes);

}  // namespace quorvyn::model
