// One write of a document bulk write, addressing one document by id; four
// variants in declaration order: Insert, UpdateOne, Replace, Delete. Every
// variant has fields, so a bare name is refused. JSON: {"Delete": {"id": "x"}}
// (from text also {"Delete": ["x"]}). `ops` is a JSON array of them, read in
// order; the first error ends it. Readers check shapes and kinds only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/enum_spec.h"
#include "model/document_update.h"

namespace quorvyn::model {

struct BulkInsert {
  std::optional<std::string> id;  // none: the document module picks the id
  nlohmann::json document;
  bool operator==(const BulkInsert&) const = default;
};
struct BulkUpdateOne {
  std::string id;
  DocumentUpdate update;
  bool upsert = false;
  std::optional<std::uint64_t> expected_version;
  bool operator==(const BulkUpdateOne&) const = default;
};
struct BulkReplace {
  std::string id;
  nlohmann::json document;
  bool upsert = false;
  std::optional<std::uint64_t> expected_version;
  bool operator==(const BulkReplace&) const = default;
};
struct BulkDelete {
  std::string id;
  std::optional<std::uint64_t> expected_version;
  bool operator==(const BulkDelete&) const = default;
};

using BulkOp = std::variant<BulkInsert, BulkUpdateOne, BulkReplace, BulkDelete>;

const base::EnumSpec<BulkOp>& op_bulk_op_spec();

// The index of a variant name (exact), or "unknown variant `{}`, expected one
// of `Insert`, `UpdateOne`, `Replace`, `Delete`".
base::Result<std::size_t> op_bulk_op_variant_id(std::string_view name);

// `ops`: a JSON array of writes ("a sequence" otherwise).
base::Result<std::vector<BulkOp>> wire_bulk_ops_from_value(const nlohmann::json& value);
base::Result<std::vector<BulkOp>> wire_bulk_ops_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
