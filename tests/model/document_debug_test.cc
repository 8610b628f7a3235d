// Debug forms of the document family: filters, stages, updates, records and
// operations, as they appear inside the debug form of a request.
#include <gtest/gtest.h>

#include "model/op_debug_table.h"

namespace quorvyn::model {
namespace {

TEST(DocumentDebug, FiltersAndStages) {
  EXPECT_EQ(debug_string(DocumentFilter{}), "All");
  EXPECT_EQ(debug_string(DocumentFilter(FilterNot{DocumentFilter{}})), "Not(All)");
  EXPECT_EQ(debug_string(DocumentFilter(FilterAnd{})), "And([])");
  EXPECT_EQ(debug_string(DocumentFilter(FilterEq{"age", 30})), R"(Eq { field: "age", value: Number(30) })");
  EXPECT_EQ(debug_string(DocumentFilter(FilterGeoNear{"p", {1.0, -2.5}, 500})),
            R"(GeoNear { field: "p", center: [1.0, -2.5], radius_m: 500.0 })");
  EXPECT_EQ(debug_string(DocumentFilter(FilterType{"t", {FieldType::Integer, FieldType::Null}})),
            R"(Type { field: "t", types: [Integer, Null] })");
  EXPECT_EQ(debug_string(DocumentFilter(FilterCollated{{true, false}, DocumentFilter(FilterOr{{DocumentFilter{}}})})),
            "Collated { collation: Collation { case_insensitive: true, numeric: false }, filter: Or([All]) }");

  EXPECT_EQ(debug_string(AggregateStage(StageSkip{10})), "Skip(10)");
  EXPECT_EQ(debug_string(AggregateStage(StageMatch{DocumentFilter{}})), "Match(All)");
  EXPECT_EQ(debug_string(AggregateStage(
                StageGroup{GroupKeyField{"city"},
                           {{"total", {AccumulatorOp::Kind::Sum, "price"}}, {"n", {AccumulatorOp::Kind::Count, ""}}}})),
            R"(Group { by: Field("city"), accumulators: [GroupAccumulator { output: "total", op: Sum("price") }, )"
            R"(GroupAccumulator { output: "n", op: Count }] })");
  EXPECT_EQ(debug_string(AggregateStage(StageBucket{"p", {}, std::nullopt, {}})),
            R"(Bucket { group_by: "p", boundaries: [], default: None, output: [] })");
  EXPECT_EQ(debug_string(GroupKey(GroupKeyConstant{nullptr})), "Constant(Null)");
}

TEST(DocumentDebug, RecordsAndOperations) {
  DocumentUpdate u;
  u.set = {{"b", 1}, {"a", true}};
  u.pop = {{"q", ArrayEnd::Last}};
  EXPECT_EQ(debug_string(u),
            R"(DocumentUpdate { set: {"a": Bool(true), "b": Number(1)}, inc: {}, unset: [], push: {}, )"
            R"(add_to_set: {}, pull: {}, insert: {}, pop: {"q": Last}, slice: {} })");
  FieldRule rule;
  rule.type = FieldType::String;
  EXPECT_EQ(debug_string(rule),
            "FieldRule { field_type: Some(String), one_of: [], minimum: None, maximum: None, min_length: None, "
            "max_length: None, pattern: None }");

  RequestOp op(std::in_place_index<1>, DocumentOp(DocFind{.collection = "c"}));
  EXPECT_EQ(op_request_op_debug(op),
            R"(Document(Find { collection: "c", filter: All, limit: None, projection: None, sort: [], skip: None }))");
  EXPECT_EQ(op_request_op_debug(RequestOp(std::in_place_index<1>, DocumentOp(DocListCollections{}))),
            "Document(ListCollections)");
  EXPECT_EQ(debug_string(DocumentOp(DocDelete{"c", "x", ReturnDocument::Before, 4})),
            R"(Delete { collection: "c", id: "x", return: Before, expected_version: Some(4) })");
  EXPECT_EQ(debug_string(DocumentOp(DocBulkWrite{"c", {BulkInsert{std::nullopt, nullptr}, BulkDelete{"x", 2}}})),
            R"(BulkWrite { collection: "c", ops: [Insert { id: None, document: Null }, )"
            R"(Delete { id: "x", expected_version: Some(2) }] })");
  EXPECT_EQ(debug_string(DocumentOp(DocBeginTransaction{true})), "BeginTransaction { serializable: true }");
}

}  // namespace
}  // namespace quorvyn::model
