// The field rules of a document schema: a map from field name to FieldRule,
// ordered by name (a name given twice keeps its last rule). A rule is an object
// (unknown members skipped, a known member twice refused, null meaning "not
// set" for every member but `one_of`) or an array of at most seven elements by
// position. One declaration serves text and parsed values; the document module
// decides what each rule means, these readers only check shapes and kinds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/json_text.h"
#include "base/json/record_spec.h"
#include "model/op_names.h"

namespace quorvyn::model {

struct FieldRule {
  std::optional<FieldType> type;       // absent: any JSON type
  std::vector<nlohmann::json> one_of;  // empty: any value
  std::optional<double> minimum;
  std::optional<double> maximum;
  std::optional<std::uint64_t> min_length;
  std::optional<std::uint64_t> max_length;
  std::optional<std::string> pattern;

  bool operator==(const FieldRule&) const = default;
};

const base::RecordSpec<FieldRule>& json_reader(base::JsonTag<FieldRule>);

// The type a name denotes (exact, case-sensitive), or "unknown variant `{}`,
// expected one of `string`, `number`, `integer`, `boolean`, `object`, `array`, `null`".
base::Result<FieldType> op_field_type_from_str(std::string_view name);

// At the value of `one_of`: a JSON array of any values, kept in order.
base::Result<std::vector<nlohmann::json>> op_field_rule_one_of_read(base::JsonText& t);

// At the value of a schema's `fields`: an object of field name to rule. A name
// given twice keeps its last rule.
base::Result<std::map<std::string, FieldRule>> op_field_rule_read_struct(base::JsonText& t);

}  // namespace quorvyn::model
