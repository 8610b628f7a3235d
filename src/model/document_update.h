// The update operators of a document write (`update` of UpdateOne/UpdateMany),
// the string collation of filters and sort keys, and the selector of what a
// single-document write hands back (`return`). The readers check shapes and
// kinds only; the document executor decides what an update means and refuses
// an update with no operator.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/enum_spec.h"
#include "base/json/record_spec.h"
#include "model/document_records.h"
#include "model/op_names.h"

namespace quorvyn::model {

// Every map keeps its paths in byte order, one entry per path (a path given
// twice keeps its later value); `unset` keeps the order given, repeats included.
struct DocumentUpdate {
  std::map<std::string, nlohmann::json> set;
  std::map<std::string, nlohmann::json> inc;
  std::vector<std::string> unset;
  std::map<std::string, nlohmann::json> push;
  std::map<std::string, nlohmann::json> add_to_set;
  std::map<std::string, nlohmann::json> pull;
  std::map<std::string, ArrayInsert> insert;
  std::map<std::string, ArrayEnd> pop;
  std::map<std::string, std::int64_t> slice;

  bool operator==(const DocumentUpdate&) const = default;
};

enum class ReturnDocument : std::uint8_t { None, Before, After };

const base::RecordSpec<DocumentUpdate>& json_reader(base::JsonTag<DocumentUpdate>);
const base::EnumSpec<ReturnDocument>& json_reader(base::JsonTag<ReturnDocument>);

// The index of an update key in declaration order (`set` 0 .. `slice` 8); any
// other key gives 9.
std::size_t op_document_update_field_id(std::string_view key) noexcept;

base::Result<DocumentUpdate> op_document_update_deserialize_a(base::JsonText& t);
base::Result<ReturnDocument> op_return_document_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
