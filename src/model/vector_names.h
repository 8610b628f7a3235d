// The names of vector index kinds and distance metrics, and the two list
// readers of a sparse vector (`indices`, `values`) over a buffered JSON value.
// Names match byte for byte, letter case included, nothing trimmed. The list
// readers check each element only (no relation between the two lists).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "model/op_names.h"

namespace quorvyn::model {

enum class VectorIndexKind : std::uint8_t { Hnsw, Ivf, IvfPq };

Result<DistanceMetric> op_distance_metric_from_str(std::string_view name);
// The same matching for a name handed over as bytes.
Result<VectorIndexKind> op_vector_index_kind_from_string(std::string_view bytes);
Result<DistanceMetric> op_distance_metric_from_string(std::string_view bytes);

// An array of integers 0..4294967295; bare errors ("expected u32", "a sequence").
Result<std::vector<std::uint32_t>> op_buffered_u32_list(nlohmann::json value);
// An array of numbers, each rounded to the nearest 32-bit float ("expected f32").
Result<std::vector<float>> op_buffered_f32_list(nlohmann::json value);

}  // namespace quorvyn::model
