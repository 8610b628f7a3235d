// The document family's entries in the debug renderer's table: filters,
// update operators, pipeline stages, bulk writes, the option and schema
// records and the 28 operations, each under its variant or record name.
// Field names are the declared ones, which can differ from the JSON keys (a
// rule's `type` prints as field_type). Included by op_debug_table.h.
#pragma once

#include <string_view>
#include <tuple>

#include "model/document_op.h"
#include "model/op_debug.h"

namespace quorvyn::model {

// Records carried by filters, stages and updates.
QUORVYN_DEBUG_SHAPE(Collation, "Collation", debug_field("case_insensitive", &Collation::case_insensitive),
                    debug_field("numeric", &Collation::numeric))
QUORVYN_DEBUG_SHAPE(SortKey, "SortKey", debug_field("field", &SortKey::field),
                    debug_field("descending", &SortKey::descending), debug_field("collation", &SortKey::collation))
QUORVYN_DEBUG_SHAPE(DocumentProjection, "DocumentProjection", debug_field("fields", &DocumentProjection::fields),
                    debug_field("include", &DocumentProjection::include))
QUORVYN_DEBUG_SHAPE(GroupAccumulator, "GroupAccumulator", debug_field("output", &GroupAccumulator::output),
                    debug_field("op", &GroupAccumulator::op))
QUORVYN_DEBUG_SHAPE(ArrayInsert, "ArrayInsert", debug_field("at", &ArrayInsert::at),
                    debug_field("values", &ArrayInsert::values))
QUORVYN_DEBUG_SHAPE(DocumentUpdate, "DocumentUpdate", debug_field("set", &DocumentUpdate::set),
                    debug_field("inc", &DocumentUpdate::inc), debug_field("unset", &DocumentUpdate::unset),
                    debug_field("push", &DocumentUpdate::push), debug_field("add_to_set", &DocumentUpdate::add_to_set),
                    debug_field("pull", &DocumentUpdate::pull), debug_field("insert", &DocumentUpdate::insert),
                    debug_field("pop", &DocumentUpdate::pop), debug_field("slice", &DocumentUpdate::slice))
QUORVYN_DEBUG_SHAPE(IndexOptions, "IndexOptions", debug_field("fields", &IndexOptions::fields),
                    debug_field("sparse", &IndexOptions::sparse), debug_field("partial", &IndexOptions::partial),
                    debug_field("ttl_seconds", &IndexOptions::ttl_seconds), debug_field("text", &IndexOptions::text),
                    debug_field("geo", &IndexOptions::geo))
QUORVYN_DEBUG_SHAPE(FieldRule, "FieldRule", debug_field("field_type", &FieldRule::type),
                    debug_field("one_of", &FieldRule::one_of), debug_field("minimum", &FieldRule::minimum),
                    debug_field("maximum", &FieldRule::maximum), debug_field("min_length", &FieldRule::min_length),
                    debug_field("max_length", &FieldRule::max_length), debug_field("pattern", &FieldRule::pattern))
QUORVYN_DEBUG_SHAPE(DocumentSchema, "DocumentSchema", debug_field("required", &DocumentSchema::required),
                    debug_field("fields", &DocumentSchema::fields),
                    debug_field("additional_fields", &DocumentSchema::additional_fields))
QUORVYN_DEBUG_SHAPE(CollectionOptions, "CollectionOptions", debug_field("schema", &CollectionOptions::schema),
                    debug_field("defaults", &CollectionOptions::defaults),
                    debug_field("versioned", &CollectionOptions::versioned))

// Filters. Eq..Lte, Contains and In, Nin, ContainsAll share two shapes.
template <std::size_t I>
struct DebugShape<FilterFieldValue<I>> {
  static constexpr std::string_view name = kDocumentFilterNames[I];
  static constexpr auto fields = std::make_tuple(debug_field("field", &FilterFieldValue<I>::field),
                                                 debug_field("value", &FilterFieldValue<I>::value));
};
template <std::size_t I>
struct DebugShape<FilterFieldValues<I>> {
  static constexpr std::string_view name = kDocumentFilterNames[I];
  static constexpr auto fields = std::make_tuple(debug_field("field", &FilterFieldValues<I>::field),
                                                 debug_field("values", &FilterFieldValues<I>::values));
};
QUORVYN_DEBUG_SHAPE(FilterAll, "All")
QUORVYN_DEBUG_SHAPE(FilterExists, "Exists", debug_field("field", &FilterExists::field),
                    debug_field("exists", &FilterExists::exists))
QUORVYN_DEBUG_SHAPE(FilterRegex, "Regex", debug_field("field", &FilterRegex::field),
                    debug_field("pattern", &FilterRegex::pattern),
                    debug_field("case_insensitive", &FilterRegex::case_insensitive))
QUORVYN_DEBUG_SHAPE(FilterElemMatch, "ElemMatch", debug_field("field", &FilterElemMatch::field),
                    debug_field("filter", &FilterElemMatch::filter))
QUORVYN_DEBUG_SHAPE(FilterSize, "Size", debug_field("field", &FilterSize::field),
                    debug_field("size", &FilterSize::size))
QUORVYN_DEBUG_SHAPE(FilterText, "Text", debug_field("field", &FilterText::field),
                    debug_field("query", &FilterText::query), debug_field("match_all", &FilterText::match_all))
QUORVYN_DEBUG_SHAPE(FilterPrefix, "Prefix", debug_field("field", &FilterPrefix::field),
                    debug_field("prefix", &FilterPrefix::prefix),
                    debug_field("case_insensitive", &FilterPrefix::case_insensitive))
QUORVYN_DEBUG_SHAPE(FilterType, "Type", debug_field("field", &FilterType::field),
                    debug_field("types", &FilterType::types))
QUORVYN_DEBUG_SHAPE(FilterCollated, "Collated", debug_field("collation", &FilterCollated::collation),
                    debug_field("filter", &FilterCollated::filter))
QUORVYN_DEBUG_NEWTYPE(FilterAnd, "And", &FilterAnd::filters)
QUORVYN_DEBUG_NEWTYPE(FilterOr, "Or", &FilterOr::filters)
QUORVYN_DEBUG_NEWTYPE(FilterNot, "Not", &FilterNot::filter)

// Stages and their group key.
QUORVYN_DEBUG_NEWTYPE(GroupKeyField, "Field", &GroupKeyField::path)
QUORVYN_DEBUG_NEWTYPE(GroupKeyConstant, "Constant", &GroupKeyConstant::value)
QUORVYN_DEBUG_NEWTYPE(StageMatch, "Match", &StageMatch::filter)
QUORVYN_DEBUG_SHAPE(StageGroup, "Group", debug_field("by", &StageGroup::by),
                    debug_field("accumulators", &StageGroup::accumulators))
QUORVYN_DEBUG_NEWTYPE(StageUnwind, "Unwind", &StageUnwind::field)
QUORVYN_DEBUG_NEWTYPE(StageSort, "Sort", &StageSort::keys)
QUORVYN_DEBUG_NEWTYPE(StageSkip, "Skip", &StageSkip::count)
QUORVYN_DEBUG_NEWTYPE(StageLimit, "Limit", &StageLimit::count)
QUORVYN_DEBUG_SHAPE(StageProject, "Project", debug_field("fields", &StageProject::fields),
                    debug_field("include", &StageProject::include))
QUORVYN_DEBUG_SHAPE(StageCount, "Count", debug_field("field", &StageCount::field))
QUORVYN_DEBUG_NEWTYPE(StageSet, "Set", &StageSet::fields)
QUORVYN_DEBUG_NEWTYPE(StageUnset, "Unset", &StageUnset::fields)
QUORVYN_DEBUG_NEWTYPE(StageReplaceRoot, "ReplaceRoot", &StageReplaceRoot::field)
QUORVYN_DEBUG_SHAPE(StageBucket, "Bucket", debug_field("group_by", &StageBucket::group_by),
                    debug_field("boundaries", &StageBucket::boundaries),
                    debug_field("default", &StageBucket::default_bucket), debug_field("output", &StageBucket::output))
QUORVYN_DEBUG_SHAPE(StageLookup, "Lookup", debug_field("from", &StageLookup::from),
                    debug_field("local_field", &StageLookup::local_field),
                    debug_field("foreign_field", &StageLookup::foreign_field), debug_field("as", &StageLookup::as))

// Bulk writes.
QUORVYN_DEBUG_SHAPE(BulkInsert, "Insert", debug_field("id", &BulkInsert::id),
                    debug_field("document", &BulkInsert::document))
QUORVYN_DEBUG_SHAPE(BulkUpdateOne, "UpdateOne", debug_field("id", &BulkUpdateOne::id),
                    debug_field("update", &BulkUpdateOne::update), debug_field("upsert", &BulkUpdateOne::upsert),
                    debug_field("expected_version", &BulkUpdateOne::expected_version))
QUORVYN_DEBUG_SHAPE(BulkReplace, "Replace", debug_field("id", &BulkReplace::id),
                    debug_field("document", &BulkReplace::document), debug_field("upsert", &BulkReplace::upsert),
                    debug_field("expected_version", &BulkReplace::expected_version))
QUORVYN_DEBUG_SHAPE(BulkDelete, "Delete", debug_field("id", &BulkDelete::id),
                    debug_field("expected_version", &BulkDelete::expected_version))

// Operations.
template <std::size_t I>
struct DebugShape<DocCollectionBody<I>> {
  static constexpr std::string_view name = kDocumentOpNames[I];
  static constexpr auto fields = std::make_tuple(debug_field("collection", &DocCollectionBody<I>::collection));
};
template <std::size_t I>
struct DebugShape<DocIndexBody<I>> {
  static constexpr std::string_view name = kDocumentOpNames[I];
  static constexpr auto fields = std::make_tuple(debug_field("collection", &DocIndexBody<I>::collection),
                                                 debug_field("index_name", &DocIndexBody<I>::index_name));
};
template <std::size_t I>
struct DebugShape<DocUnit<I>> {
  static constexpr std::string_view name = kDocumentOpNames[I];
  static constexpr auto fields = std::make_tuple();
};
QUORVYN_DEBUG_SHAPE(DocInsert, "Insert", debug_field("collection", &DocInsert::collection),
                    debug_field("id", &DocInsert::id), debug_field("document", &DocInsert::document))
QUORVYN_DEBUG_SHAPE(DocGet, "Get", debug_field("collection", &DocGet::collection), debug_field("id", &DocGet::id))
QUORVYN_DEBUG_SHAPE(DocReplace, "Replace", debug_field("collection", &DocReplace::collection),
                    debug_field("id", &DocReplace::id), debug_field("document", &DocReplace::document),
                    debug_field("upsert", &DocReplace::upsert), debug_field("return", &DocReplace::return_document),
                    debug_field("expected_version", &DocReplace::expected_version))
QUORVYN_DEBUG_SHAPE(DocInsertMany, "InsertMany", debug_field("collection", &DocInsertMany::collection),
                    debug_field("documents", &DocInsertMany::documents))
QUORVYN_DEBUG_SHAPE(DocFind, "Find", debug_field("collection", &DocFind::collection),
                    debug_field("filter", &DocFind::filter), debug_field("limit", &DocFind::limit),
                    debug_field("projection", &DocFind::projection), debug_field("sort", &DocFind::sort),
                    debug_field("skip", &DocFind::skip))
QUORVYN_DEBUG_SHAPE(DocUpdate, "Update", debug_field("collection", &DocUpdate::collection),
                    debug_field("id", &DocUpdate::id), debug_field("set", &DocUpdate::set))
QUORVYN_DEBUG_SHAPE(DocUpdateOne, "UpdateOne", debug_field("collection", &DocUpdateOne::collection),
                    debug_field("id", &DocUpdateOne::id), debug_field("update", &DocUpdateOne::update),
                    debug_field("upsert", &DocUpdateOne::upsert), debug_field("return", &DocUpdateOne::return_document),
                    debug_field("expected_version", &DocUpdateOne::expected_version))
QUORVYN_DEBUG_SHAPE(DocUpdateMany, "UpdateMany", debug_field("collection", &DocUpdateMany::collection),
                    debug_field("filter", &DocUpdateMany::filter), debug_field("update", &DocUpdateMany::update))
QUORVYN_DEBUG_SHAPE(DocDeleteMany, "DeleteMany", debug_field("collection", &DocDeleteMany::collection),
                    debug_field("filter", &DocDeleteMany::filter))
QUORVYN_DEBUG_SHAPE(DocDelete, "Delete", debug_field("collection", &DocDelete::collection),
                    debug_field("id", &DocDelete::id), debug_field("return", &DocDelete::return_document),
                    debug_field("expected_version", &DocDelete::expected_version))
QUORVYN_DEBUG_SHAPE(DocRenameCollection, "RenameCollection",
                    debug_field("collection", &DocRenameCollection::collection),
                    debug_field("to", &DocRenameCollection::to))
QUORVYN_DEBUG_SHAPE(DocCreateIndex, "CreateIndex", debug_field("collection", &DocCreateIndex::collection),
                    debug_field("index_name", &DocCreateIndex::index_name),
                    debug_field("field", &DocCreateIndex::field), debug_field("unique", &DocCreateIndex::unique),
                    debug_field("options", &DocCreateIndex::options))
QUORVYN_DEBUG_SHAPE(DocExplain, "Explain", debug_field("collection", &DocExplain::collection),
                    debug_field("filter", &DocExplain::filter), debug_field("limit", &DocExplain::limit),
                    debug_field("sort", &DocExplain::sort), debug_field("skip", &DocExplain::skip))
QUORVYN_DEBUG_SHAPE(DocBeginTransaction, "BeginTransaction",
                    debug_field("serializable", &DocBeginTransaction::serializable))
QUORVYN_DEBUG_SHAPE(DocAggregate, "Aggregate", debug_field("collection", &DocAggregate::collection),
                    debug_field("pipeline", &DocAggregate::pipeline))
QUORVYN_DEBUG_SHAPE(DocSetCollectionOptions, "SetCollectionOptions",
                    debug_field("collection", &DocSetCollectionOptions::collection),
                    debug_field("options", &DocSetCollectionOptions::options))
QUORVYN_DEBUG_SHAPE(DocBulkWrite, "BulkWrite", debug_field("collection", &DocBulkWrite::collection),
                    debug_field("ops", &DocBulkWrite::ops))

// Forms no table entry covers: a boxed value prints what it holds, a filter
// its variant, geo pairs as lists of two numbers, Count as a bare name.
template <typename T>
void debug_write(DebugWriter& w, const Box<T>& b) {
  debug_write(w, *b);
}
void debug_write(DebugWriter& w, const DocumentFilter& f);
void debug_write(DebugWriter& w, const FilterGeoBox& f);
void debug_write(DebugWriter& w, const FilterGeoNear& f);
void debug_write(DebugWriter& w, const AccumulatorOp& op);
void debug_write(DebugWriter& w, ReturnDocument r);

}  // namespace quorvyn::model
