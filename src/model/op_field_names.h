// The field sets of operation variants: the names of each variant's fields in
// declaration order (the order of its array form, of the writer and of the
// search for a missing field). One recogniser serves every reading form, so a
// variant accepts exactly the same keys wherever it is read.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace quorvyn::model {

using OpFieldSet = std::span<const std::string_view>;

// The key's index in the set, or the set's size for a key that names no field
// (the caller skips it). Exact, byte for byte, case-sensitive.
constexpr std::size_t op_field_index(OpFieldSet fields, std::string_view key) noexcept {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].size() == key.size() && fields[i] == key) return i;
  }
  return fields.size();
}

namespace op_fields {

template <std::size_t N>
using Set = std::array<std::string_view, N>;

// Cache operations.
inline constexpr Set<7> kZRangeByScore = {"namespace", "key", "min", "max", "rev", "with_scores", "limit"};
inline constexpr Set<6> kZRange = {"namespace", "key", "start", "stop", "rev", "with_scores"};
inline constexpr Set<5> kCompareAndSwap = {"namespace", "key", "expected", "value", "ttl_ms"};
inline constexpr Set<5> kSetFresh = {"namespace", "key", "value", "fresh_ms", "ttl_ms"};
inline constexpr Set<5> kSetIf = {"namespace", "key", "value", "condition", "expiry"};
inline constexpr Set<5> kLMove = {"namespace", "source", "destination", "from", "to"};
inline constexpr Set<5> kXRange = {"namespace", "key", "start", "end", "count"};
inline constexpr Set<5> kXRead = {"namespace", "key", "after", "count", "block_ms"};

// Graph operations.
inline constexpr Set<6> kAddEdge = {"graph", "id", "from", "to", "label", "properties"};
inline constexpr Set<5> kUpdateNode = {"graph", "id", "properties", "add_labels", "remove_labels"};
inline constexpr Set<5> kNeighbors = {"graph", "node_id", "direction", "label", "limit"};
// Traverse and Dfs share one set.
inline constexpr Set<6> kTraverse = {"graph", "start", "direction", "label", "max_depth", "limit"};
inline constexpr Set<6> kShortestPath = {"graph", "from", "to", "direction", "label", "max_depth"};
inline constexpr Set<8> kWeightedShortestPath = {
    "graph", "from", "to", "direction", "label", "weight_property", "weight_transform", "weight_expr"};
inline constexpr Set<7> kKShortestPaths = {"graph", "from", "to", "k", "direction", "label", "weight_property"};
inline constexpr Set<7> kAllPaths = {"graph", "from", "to", "direction", "label", "max_depth", "limit"};
inline constexpr Set<6> kSubgraph = {"graph", "seeds", "direction", "label", "max_depth", "limit"};
inline constexpr Set<7> kCentrality = {"graph", "measure", "directed", "label", "limit", "iterations", "tolerance"};
inline constexpr Set<6> kPageRank = {"graph", "damping", "iterations", "tolerance", "label", "limit"};
inline constexpr Set<6> kNodeSimilarity = {"graph", "node", "direction", "label", "metric", "limit"};
inline constexpr Set<6> kCreateConstraint = {"graph", "name", "label", "property", "kind", "target"};
inline constexpr Set<5> kGraphEdgeInput = {"id", "from", "to", "label", "properties"};

// Vector operations. The three search variants hand every other key to the
// search options instead of dropping it.
inline constexpr Set<6> kSearch = {"collection", "vector", "top_k", "filter", "min_score", "include_vectors"};
inline constexpr Set<6> kSearchBatch = {"collection", "vectors", "top_k", "filter", "min_score", "include_vectors"};
inline constexpr Set<8> kSearchByExamples = {"collection", "positive",  "negative",        "top_k",
                                             "filter",     "min_score", "include_vectors", "exclude_examples"};
inline constexpr Set<5> kSearchMulti = {"collection", "vectors", "top_k", "fusion", "filter"};
inline constexpr Set<5> kSetCollectionConfig = {"collection", "normalize", "m", "ef_construction", "multi_tenant"};

// Document operations, bulk writes and aggregation stages.
inline constexpr Set<6> kDocumentFind = {"collection", "filter", "limit", "projection", "sort", "skip"};
inline constexpr Set<5> kDocumentExplain = {"collection", "filter", "limit", "sort", "skip"};
inline constexpr Set<6> kDocumentReplace = {"collection", "id", "document", "upsert", "return", "expected_version"};
inline constexpr Set<6> kDocumentUpdateOne = {"collection", "id", "update", "upsert", "return", "expected_version"};
inline constexpr Set<4> kDocumentDelete = {"collection", "id", "return", "expected_version"};
inline constexpr Set<5> kDocumentCreateIndex = {"collection", "index_name", "field", "unique", "options"};
inline constexpr Set<4> kBulkReplace = {"id", "document", "upsert", "expected_version"};
inline constexpr Set<4> kLookup = {"from", "local_field", "foreign_field", "as"};

// Two-phase commit.
inline constexpr Set<4> kTwoPcPrepare = {"txn", "coordinator", "database", "op"};

}  // namespace op_fields
}  // namespace quorvyn::model
