// The operation of the document module: 28 variants in declaration order (the
// order of the unknown-variant message and of DocumentOp's index):
//
//    0 CreateCollection  7 UpdateOne        14 CreateIndex          21 RollbackTransaction
//    1 Insert            8 UpdateMany       15 PurgeExpired         22 RebuildIndex
//    2 Get               9 DeleteMany       16 DropIndex            23 Analyze
//    3 Replace          10 Delete           17 ListIndexes          24 Aggregate
//    4 InsertMany       11 RenameCollection 18 Explain              25 SetCollectionOptions
//    5 Find             12 ListCollections  19 BeginTransaction     26 GetCollectionOptions
//    6 Update           13 DropCollection   20 CommitTransaction    27 BulkWrite
//
// ListCollections, CommitTransaction and RollbackTransaction carry nothing
// ("ListCollections" or {"ListCollections": null}); every other variant is a
// body of named fields: {"Find": {"collection": "c", "filter": "All"}}, from
// text also the array of the field values in declaration order. A parsed value
// takes only the object form ("invalid type: sequence, expected struct
// variant"). One declaration reads both sources; the readers check shapes and
// kinds only and the document module checks values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/enum_spec.h"
#include "model/aggregate_stage.h"
#include "model/bulk_op.h"
#include "model/document_filter.h"
#include "model/document_records.h"
#include "model/document_schema.h"
#include "model/document_update.h"

namespace quorvyn::model {

// Bodies of one collection name: CreateCollection, DropCollection,
// PurgeExpired, ListIndexes, Analyze, GetCollectionOptions (I: variant index).
template <std::size_t I>
struct DocCollectionBody {
  std::string collection;
  bool operator==(const DocCollectionBody&) const = default;
};
// Bodies of a collection and an index name: DropIndex, RebuildIndex.
template <std::size_t I>
struct DocIndexBody {
  std::string collection;
  std::string index_name;
  bool operator==(const DocIndexBody&) const = default;
};
// The variants without body.
template <std::size_t I>
struct DocUnit {
  bool operator==(const DocUnit&) const = default;
};

using DocCreateCollection = DocCollectionBody<0>;
struct DocInsert {
  std::string collection;
  std::optional<std::string> id;  // none: the document's own `_id` or a new id
  nlohmann::json document;
  bool operator==(const DocInsert&) const = default;
};
struct DocGet {
  std::string collection;
  std::string id;
  bool operator==(const DocGet&) const = default;
};
struct DocReplace {
  std::string collection;
  std::string id;
  nlohmann::json document;
  bool upsert = false;
  ReturnDocument return_document = ReturnDocument::None;  // JSON key `return`
  std::optional<std::uint64_t> expected_version;
  bool operator==(const DocReplace&) const = default;
};
struct DocInsertMany {
  std::string collection;
  std::vector<nlohmann::json> documents;
  bool operator==(const DocInsertMany&) const = default;
};
struct DocFind {
  std::string collection;
  DocumentFilter filter;
  std::optional<std::uint64_t> limit;
  std::optional<DocumentProjection> projection;
  std::vector<SortKey> sort;
  std::optional<std::uint64_t> skip;
  bool operator==(const DocFind&) const = default;
};
struct DocUpdate {
  std::string collection;
  std::string id;
  nlohmann::json set;
  bool operator==(const DocUpdate&) const = default;
};
struct DocUpdateOne {
  std::string collection;
  std::string id;
  DocumentUpdate update;
  bool upsert = false;
  ReturnDocument return_document = ReturnDocument::None;
  std::optional<std::uint64_t> expected_version;
  bool operator==(const DocUpdateOne&) const = default;
};
struct DocUpdateMany {
  std::string collection;
  DocumentFilter filter;
  DocumentUpdate update;
  bool operator==(const DocUpdateMany&) const = default;
};
struct DocDeleteMany {
  std::string collection;
  DocumentFilter filter;
  bool operator==(const DocDeleteMany&) const = default;
};
struct DocDelete {
  std::string collection;
  std::string id;
  ReturnDocument return_document = ReturnDocument::None;
  std::optional<std::uint64_t> expected_version;
  bool operator==(const DocDelete&) const = default;
};
struct DocRenameCollection {
  std::string collection;
  std::string to;
  bool operator==(const DocRenameCollection&) const = default;
};
using DocListCollections = DocUnit<12>;
using DocDropCollection = DocCollectionBody<13>;
struct DocCreateIndex {
  std::string collection;
  std::string index_name;
  std::string field;
  bool unique = false;
  IndexOptions options;
  bool operator==(const DocCreateIndex&) const = default;
};
using DocPurgeExpired = DocCollectionBody<15>;
using DocDropIndex = DocIndexBody<16>;
using DocListIndexes = DocCollectionBody<17>;
struct DocExplain {
  std::string collection;
  DocumentFilter filter;
  std::optional<std::uint64_t> limit;
  std::vector<SortKey> sort;
  std::optional<std::uint64_t> skip;
  bool operator==(const DocExplain&) const = default;
};
struct DocBeginTransaction {
  bool serializable = false;
  bool operator==(const DocBeginTransaction&) const = default;
};
using DocCommitTransaction = DocUnit<20>;
using DocRollbackTransaction = DocUnit<21>;
using DocRebuildIndex = DocIndexBody<22>;
using DocAnalyze = DocCollectionBody<23>;
struct DocAggregate {
  std::string collection;
  std::vector<AggregateStage> pipeline;
  bool operator==(const DocAggregate&) const = default;
};
struct DocSetCollectionOptions {
  std::string collection;
  CollectionOptions options;
  bool operator==(const DocSetCollectionOptions&) const = default;
};
using DocGetCollectionOptions = DocCollectionBody<26>;
struct DocBulkWrite {
  std::string collection;
  std::vector<BulkOp> ops;
  bool operator==(const DocBulkWrite&) const = default;
};

using DocumentOp =
    std::variant<DocCreateCollection, DocInsert, DocGet, DocReplace, DocInsertMany, DocFind, DocUpdate, DocUpdateOne,
                 DocUpdateMany, DocDeleteMany, DocDelete, DocRenameCollection, DocListCollections, DocDropCollection,
                 DocCreateIndex, DocPurgeExpired, DocDropIndex, DocListIndexes, DocExplain, DocBeginTransaction,
                 DocCommitTransaction, DocRollbackTransaction, DocRebuildIndex, DocAnalyze, DocAggregate,
                 DocSetCollectionOptions, DocGetCollectionOptions, DocBulkWrite>;

inline constexpr std::array<std::string_view, 28> kDocumentOpNames = {"CreateCollection",
                                                                      "Insert",
                                                                      "Get",
                                                                      "Replace",
                                                                      "InsertMany",
                                                                      "Find",
                                                                      "Update",
                                                                      "UpdateOne",
                                                                      "UpdateMany",
                                                                      "DeleteMany",
                                                                      "Delete",
                                                                      "RenameCollection",
                                                                      "ListCollections",
                                                                      "DropCollection",
                                                                      "CreateIndex",
                                                                      "PurgeExpired",
                                                                      "DropIndex",
                                                                      "ListIndexes",
                                                                      "Explain",
                                                                      "BeginTransaction",
                                                                      "CommitTransaction",
                                                                      "RollbackTransaction",
                                                                      "RebuildIndex",
                                                                      "Analyze",
                                                                      "Aggregate",
                                                                      "SetCollectionOptions",
                                                                      "GetCollectionOptions",
                                                                      "BulkWrite"};

// The family payload (variant name and body), both sources.
const base::EnumSpec<DocumentOp>& op_document_op_spec();

// The index of a variant name (exact), or the unknown-variant error listing all 28.
base::Result<std::size_t> op_document_op_variant_id(std::string_view name);

// A parsed value: "string or map" / "map with a single key" for other shapes.
base::Result<DocumentOp> op_document_op_from_value(const nlohmann::json& value);
// A whole text holding one operation and nothing else but white space.
base::Result<DocumentOp> op_document_op_from_text(std::string_view text,
                                                  base::JsonInput input = base::JsonInput::Bytes);

// Whether the operation only reads: Get, Find, ListCollections, ListIndexes,
// Explain, Aggregate and GetCollectionOptions; every other variant writes.
bool op_document_op_is_read(const DocumentOp& op) noexcept;

// The collection an operation names; empty for the three variants without body
// and BeginTransaction.
std::string_view op_document_op_collection(const DocumentOp& op) noexcept;

}  // namespace quorvyn::model
