// The schema of a document collection, the options of a collection (its
// schema, default field values and versioning) and the options of a document
// index (`options` of an index creation). No member is required: `{}` and `[]`
// give every default. Readers check shapes and kinds
// only; the document module checks documents and builds indexes. `sparse`
// keeps "not given" apart from false, which the index gives a meaning of its own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record_spec.h"
#include "model/document_filter.h"
#include "model/field_rule.h"

namespace quorvyn::model {

struct DocumentSchema {
  std::vector<std::string> required;
  std::map<std::string, FieldRule> fields;
  bool additional_fields = true;

  bool operator==(const DocumentSchema&) const = default;
};

struct IndexOptions {
  std::vector<std::string> fields;
  std::optional<bool> sparse;
  std::optional<DocumentFilter> partial;
  std::optional<std::uint64_t> ttl_seconds;
  bool text = false;
  bool geo = false;

  bool operator==(const IndexOptions&) const = default;
};

struct CollectionOptions {
  std::optional<DocumentSchema> schema;            // null reads as none
  std::map<std::string, nlohmann::json> defaults;  // field name to value; null refused
  bool versioned = false;

  bool operator==(const CollectionOptions&) const = default;
};

const base::RecordSpec<DocumentSchema>& json_reader(base::JsonTag<DocumentSchema>);
const base::RecordSpec<CollectionOptions>& json_reader(base::JsonTag<CollectionOptions>);
const base::RecordSpec<IndexOptions>& json_reader(base::JsonTag<IndexOptions>);

// null is no schema.
base::Result<std::optional<DocumentSchema>> op_document_schema_from_value(const nlohmann::json& value);
base::Result<std::optional<DocumentSchema>> op_document_schema_deserialize(base::JsonText& t);
// A schema's `fields`: field name to rule, in byte order of the names.
base::Result<std::map<std::string, FieldRule>> op_field_rule_from_value(const nlohmann::json& value);
base::Result<std::map<std::string, FieldRule>> op_field_rule_deserialize_a(base::JsonText& t);
base::Result<IndexOptions> op_index_options_deserialize_a(base::JsonText& t);
base::Result<CollectionOptions> wire_collection_options_from_value(const nlohmann::json& value);
base::Result<CollectionOptions> op_collection_options_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
