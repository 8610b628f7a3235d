// The names of vector index kinds (distance metrics: distance_metric.h), and the two list
// readers of a sparse vector (`indices`, `values`) over a buffered JSON value.
// Names match byte for byte, letter case included, nothing trimmed. The list
// readers check each element only (no relation between the two lists).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "model/distance_metric.h"
#include "model/op_names.h"

namespace quorvyn::model {

enum class VectorIndexKind : std::uint8_t { Hnsw, Ivf, IvfPq };

// A name handed over as bytes: "hnsw", "ivf" or "ivf_pq".
base::Result<VectorIndexKind> op_vector_index_kind_from_string(std::string_view bytes);

// An array of integers 0..4294967295; bare errors ("expected u32", "a sequence").
base::Result<std::vector<std::uint32_t>> op_buffered_u32_list(nlohmann::json value);
// An array of numbers, each rounded to the nearest 32-bit float ("expected
// f32"); a finite number beyond the 32-bit range is refused ("invalid value:
// floating point `{}`, expected f32") rather than stored as an infinity.
base::Result<std::vector<float>> op_buffered_f32_list(nlohmann::json value);

}  // namespace quorvyn::model
