// The items of vector writes: `VectorUpsert` (an id with its vector and
// metadata, the `items` of an upsert-many) and `TextUpsert` (an id with a text
// the vector module embeds, the `items` of a text upsert). Metadata is any JSON
// value, null when absent; the readers check shapes only, never content.
// Vector elements out of the 32-bit float range are refused (see f32_reader.h).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record_spec.h"

namespace quorvyn::model {

struct VectorUpsert {
  std::string id;
  std::vector<float> vector;
  nlohmann::json metadata;  // null when absent

  bool operator==(const VectorUpsert&) const = default;
};

struct TextUpsert {
  std::string id;
  std::string text;
  nlohmann::json metadata;  // null when absent

  bool operator==(const TextUpsert&) const = default;
};

const base::RecordSpec<VectorUpsert>& json_reader(base::JsonTag<VectorUpsert>);
const base::RecordSpec<TextUpsert>& json_reader(base::JsonTag<TextUpsert>);

// The `items` lists at the reader's position ("a sequence" for anything but an
// array); the first faulty item ends the read.
base::Result<std::vector<VectorUpsert>> op_vector_upsert_list_deserialize(base::JsonText& t);
base::Result<std::vector<TextUpsert>> op_text_upsert_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
