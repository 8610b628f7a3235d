#include "model/document_op.h"

#include "base/json/json.h"

namespace quorvyn::model {

namespace document_op_detail {

using Spec = base::EnumSpec<DocumentOp>;

template <typename T>
void body(Spec& s, std::size_t index, base::RecordSpec<T> spec) {
  s.record(kDocumentOpNames[index], std::move(spec),
           [](T&& v) { return DocumentOp(std::in_place_type<T>, std::move(v)); });
}

template <std::size_t I>
void collection_body(Spec& s) {
  using T = DocCollectionBody<I>;
  body(s, I, base::RecordSpec<T>(std::string(kDocumentOpNames[I])).required("collection", &T::collection));
}

template <std::size_t I>
void index_body(Spec& s) {
  using T = DocIndexBody<I>;
  body(s, I,
       base::RecordSpec<T>(std::string(kDocumentOpNames[I]))
           .required("collection", &T::collection)
           .required("index_name", &T::index_name));
}

template <std::size_t I>
void unit(Spec& s) {
  s.unit(kDocumentOpNames[I], DocumentOp(std::in_place_type<DocUnit<I>>));
}

using PipelineReader = base::JsonVectorReader<base::JsonLazyReader<base::EnumSpec<AggregateStage>>>;
using OpsReader = base::JsonVectorReader<base::JsonLazyReader<base::EnumSpec<BulkOp>>>;

// The bodies of the single-document reads and writes.
void document_bodies(Spec& s) {
  body(s, 1,
       base::RecordSpec<DocInsert>("Insert")
           .required("collection", &DocInsert::collection)
           .nullable("id", &DocInsert::id)
           .required("document", &DocInsert::document));
  body(s, 2, base::RecordSpec<DocGet>("Get").required("collection", &DocGet::collection).required("id", &DocGet::id));
  body(s, 3,
       base::RecordSpec<DocReplace>("Replace")
           .required("collection", &DocReplace::collection)
           .required("id", &DocReplace::id)
           .required("document", &DocReplace::document)
           .optional("upsert", &DocReplace::upsert)
           .optional("return", &DocReplace::return_document)
           .optional("expected_version", &DocReplace::expected_version));
  body(s, 4,
       base::RecordSpec<DocInsertMany>("InsertMany")
           .required("collection", &DocInsertMany::collection)
           .required("documents", &DocInsertMany::documents));
  body(s, 5,
       base::RecordSpec<DocFind>("Find")
           .required("collection", &DocFind::collection)
           .required("filter", &DocFind::filter)
           .nullable("limit", &DocFind::limit)
           .optional("projection", &DocFind::projection)
           .optional("sort", &DocFind::sort)
           .optional("skip", &DocFind::skip));
  body(s, 6,
       base::RecordSpec<DocUpdate>("Update")
           .required("collection", &DocUpdate::collection)
           .required("id", &DocUpdate::id)
           .required("set", &DocUpdate::set));
  body(s, 7,
       base::RecordSpec<DocUpdateOne>("UpdateOne")
           .required("collection", &DocUpdateOne::collection)
           .required("id", &DocUpdateOne::id)
           .required("update", &DocUpdateOne::update)
           .optional("upsert", &DocUpdateOne::upsert)
           .optional("return", &DocUpdateOne::return_document)
           .optional("expected_version", &DocUpdateOne::expected_version));
  body(s, 8,
       base::RecordSpec<DocUpdateMany>("UpdateMany")
           .required("collection", &DocUpdateMany::collection)
           .required("filter", &DocUpdateMany::filter)
           .required("update", &DocUpdateMany::update));
  body(s, 9,
       base::RecordSpec<DocDeleteMany>("DeleteMany")
           .required("collection", &DocDeleteMany::collection)
           .required("filter", &DocDeleteMany::filter));
  body(s, 10,
       base::RecordSpec<DocDelete>("Delete")
           .required("collection", &DocDelete::collection)
           .required("id", &DocDelete::id)
           .optional("return", &DocDelete::return_document)
           .optional("expected_version", &DocDelete::expected_version));
}

Spec build() {
  Spec s("DocumentOp");
  collection_body<0>(s);
  document_bodies(s);
  body(s, 11,
       base::RecordSpec<DocRenameCollection>("RenameCollection")
           .required("collection", &DocRenameCollection::collection)
           .required("to", &DocRenameCollection::to));
  unit<12>(s);
  collection_body<13>(s);
  body(s, 14,
       base::RecordSpec<DocCreateIndex>("CreateIndex")
           .required("collection", &DocCreateIndex::collection)
           .required("index_name", &DocCreateIndex::index_name)
           .required("field", &DocCreateIndex::field)
           .required("unique", &DocCreateIndex::unique)
           .optional("options", &DocCreateIndex::options));
  collection_body<15>(s);
  index_body<16>(s);
  collection_body<17>(s);
  body(s, 18,
       base::RecordSpec<DocExplain>("Explain")
           .required("collection", &DocExplain::collection)
           .required("filter", &DocExplain::filter)
           .optional("limit", &DocExplain::limit)
           .optional("sort", &DocExplain::sort)
           .optional("skip", &DocExplain::skip));
  body(s, 19,
       base::RecordSpec<DocBeginTransaction>("BeginTransaction")
           .optional("serializable", &DocBeginTransaction::serializable));
  unit<20>(s);
  unit<21>(s);
  index_body<22>(s);
  collection_body<23>(s);
  body(s, 24,
       base::RecordSpec<DocAggregate>("Aggregate")
           .required("collection", &DocAggregate::collection)
           .required("pipeline", &DocAggregate::pipeline, PipelineReader{{&op_aggregate_stage_spec}}));
  body(s, 25,
       base::RecordSpec<DocSetCollectionOptions>("SetCollectionOptions")
           .required("collection", &DocSetCollectionOptions::collection)
           .required("options", &DocSetCollectionOptions::options));
  collection_body<26>(s);
  body(s, 27,
       base::RecordSpec<DocBulkWrite>("BulkWrite")
           .required("collection", &DocBulkWrite::collection)
           .required("ops", &DocBulkWrite::ops, OpsReader{{&op_bulk_op_spec}}));
  return s;
}

}  // namespace document_op_detail

const base::EnumSpec<DocumentOp>& op_document_op_spec() {
  static const base::EnumSpec<DocumentOp> spec = document_op_detail::build();
  return spec;
}

base::Result<std::size_t> op_document_op_variant_id(std::string_view name) {
  const auto& spec = op_document_op_spec();
  if (auto i = spec.find(name)) return *i;
  return base::fail(base::json_error(spec.unknown_variant_message(name)));
}

base::Result<DocumentOp> op_document_op_from_value(const nlohmann::json& value) {
  return base::read_json_value(value, op_document_op_spec());
}

base::Result<DocumentOp> op_document_op_from_text(std::string_view text, base::JsonInput input) {
  return base::read_json_text(text, op_document_op_spec(), input);
}

bool op_document_op_is_read(const DocumentOp& op) noexcept {
  return std::holds_alternative<DocGet>(op) || std::holds_alternative<DocFind>(op) ||
         std::holds_alternative<DocListCollections>(op) || std::holds_alternative<DocListIndexes>(op) ||
         std::holds_alternative<DocExplain>(op) || std::holds_alternative<DocAggregate>(op) ||
         std::holds_alternative<DocGetCollectionOptions>(op);
}

std::string_view op_document_op_collection(const DocumentOp& op) noexcept {
  return std::visit(
      [](const auto& v) -> std::string_view {
        if constexpr (requires { v.collection; }) {
          return v.collection;
        } else {
          return {};
        }
      },
      op);
}

}  // namespace quorvyn::model
