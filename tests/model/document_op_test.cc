#include "model/document_op.h"

#include <string>

#include <gtest/gtest.h>

#include "model/op_test_util.h"

namespace quorvyn::model {
namespace {

using testing::check_op_cases;
using testing::error_of;
using testing::op_from_text;
using testing::op_from_value;

const std::string kOpNames =
    "expected one of `CreateCollection`, `Insert`, `Get`, `Replace`, `InsertMany`, `Find`, `Update`, `UpdateOne`, "
    "`UpdateMany`, `DeleteMany`, `Delete`, `RenameCollection`, `ListCollections`, `DropCollection`, `CreateIndex`, "
    "`PurgeExpired`, `DropIndex`, `ListIndexes`, `Explain`, `BeginTransaction`, `CommitTransaction`, "
    "`RollbackTransaction`, `RebuildIndex`, `Analyze`, `Aggregate`, `SetCollectionOptions`, "
    "`GetCollectionOptions`, `BulkWrite`";

std::string doc(const std::string& op) { return R"({"Document":)" + op + "}"; }

// The document operation of a request read from text, which must succeed.
DocumentOp text_op(const std::string& op) {
  auto r = op_from_text(doc(op));
  EXPECT_TRUE(r) << r.error().message();
  if (!r) return {};
  return std::get<DocumentOp>(*r);
}
DocumentOp value_op(const std::string& op) {
  auto r = op_from_value(doc(op));
  EXPECT_TRUE(r) << r.error().message();
  if (!r) return {};
  return std::get<DocumentOp>(*r);
}

TEST(DocumentOpRead, VariantsAndBodyShapes) {
  const std::string unknown = "unknown variant `FindOne`, " + kOpNames;
  check_op_cases({
      {doc(R"("ListCollections")"), nullptr, nullptr},
      {doc(R"({"ListCollections":null})"), nullptr, nullptr},
      {doc(R"({"CommitTransaction":null})"), nullptr, nullptr},
      {doc(R"({"ListCollections":{}})"), "invalid type: map, expected unit", "invalid type: map, expected unit"},
      {doc(R"("Find")"), "invalid type: unit variant, expected struct variant",
       "invalid type: unit variant, expected struct variant"},
      {doc(R"("BeginTransaction")"), "invalid type: unit variant, expected struct variant",
       "invalid type: unit variant, expected struct variant"},
      {doc(R"({"BeginTransaction":null})"), "invalid type: null, expected struct variant",
       "invalid type: null, expected struct variant DocumentOp::BeginTransaction"},
      {doc(R"({"BeginTransaction":[]})"), "invalid type: sequence, expected struct variant", nullptr},
      {doc(R"({"FindOne":{}})"), unknown.c_str(), unknown.c_str()},
      {doc(R"({"find":{}})"), ("unknown variant `find`, " + kOpNames).c_str(), "*"},
      {doc(R"({"Find":["c","All"]})"), "invalid type: sequence, expected struct variant",
       "invalid length 2, expected struct variant DocumentOp::Find with 6 elements"},
      {doc(R"({"Find":["c","All",null]})"), "*", nullptr},
      {doc(R"({"Explain":["c","All"]})"), "*", nullptr},
      {doc(R"({"Get":["c","x"]})"), "invalid type: sequence, expected struct variant", nullptr},
      {doc(R"({"Find":{"collection":"c"}})"), "missing field `filter`", "missing field `filter`"},
      {doc(R"({"Get":{"collection":"a","collection":"b","id":"x"}})"), nullptr, "duplicate field `collection`"},
      {doc(R"({"Get":{"collection":"c","id":"x","extra":true}})"), nullptr, nullptr},
      {doc(R"({"Insert":{"collection":"c","document":{}}})"), nullptr, nullptr},
      {doc(R"({"Insert":["c",{}]})"), "*", "invalid type: map, expected a string"},
      {doc(R"({"Insert":["c"]})"), "*", "invalid length 1, expected struct variant DocumentOp::Insert with 3 elements"},
      {doc(R"(5)"), "invalid type: integer `5`, expected string or map", "expected value"},
      {doc(R"({"Get":{"collection":"c","id":"x"},"Find":{}})"), "invalid value: map, expected map with a single key",
       "expected value"},
  });
}

TEST(DocumentOpRead, FieldTypesAndDefaults) {
  check_op_cases({
      {doc(R"({"Replace":{"collection":"c","id":"x","document":1,"upsert":null}})"),
       "invalid type: null, expected a boolean", "invalid type: null, expected a boolean"},
      {doc(R"({"Replace":{"collection":"c","id":"x","document":1,"return":null}})"),
       "invalid type: null, expected string or map", "expected value"},
      {doc(R"({"Find":{"collection":"c","filter":"All","sort":null}})"), "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence"},
      {doc(R"({"Delete":{"collection":"c","id":"x","return":"after"}})"),
       "unknown variant `after`, expected one of `None`, `Before`, `After`",
       "unknown variant `after`, expected one of `None`, `Before`, `After`"},
      {doc(R"({"Delete":{"collection":"c","id":"x","return":{"After":1}}})"),
       "invalid type: integer `1`, expected unit", "invalid type: integer `1`, expected unit"},
      {doc(R"({"Delete":{"collection":"c","id":"x","expected_version":-1}})"),
       "invalid value: integer `-1`, expected u64", "invalid value: integer `-1`, expected u64"},
      {doc(R"({"Delete":{"collection":"c","id":"x","expected_version":1.0}})"),
       "invalid type: floating point `1.0`, expected u64", "invalid type: floating point `1.0`, expected u64"},
      {doc(R"({"Find":{"collection":"c","filter":"All","limit":1e2}})"),
       "invalid type: floating point `100.0`, expected u64", "invalid type: floating point `100.0`, expected u64"},
      {doc(R"({"Find":{"collection":"c","filter":"All","projection":{"fields":["a"]}}})"), "missing field `include`",
       "missing field `include`"},
      {doc(R"({"CreateIndex":{"collection":"c","index_name":"i","field":"a"}})"), "missing field `unique`",
       "missing field `unique`"},
      {doc(R"({"CreateIndex":{"collection":"c","index_name":"i","field":"a","unique":false,"options":null}})"),
       "invalid type: null, expected struct IndexOptions", "invalid type: null, expected struct IndexOptions"},
      {doc(R"({"CreateIndex":{"collection":"c","index_name":"i","field":"a","unique":false,"options":{"ttl_seconds":-1}}})"),
       "invalid value: integer `-1`, expected u64", "invalid value: integer `-1`, expected u64"},
      {doc(R"({"CreateIndex":{"collection":"c","index_name":"i","field":"a","unique":false,"options":{"ttl_seconds":1.5}}})"),
       "invalid type: floating point `1.5`, expected u64", "invalid type: floating point `1.5`, expected u64"},
      {doc(R"({"DropIndex":["c"]})"), "*",
       "invalid length 1, expected struct variant DocumentOp::DropIndex with 2 elements"},
      {doc(R"({"InsertMany":{"collection":"c","documents":null}})"), "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence"},
      {doc(R"({"SetCollectionOptions":{"collection":"c","options":{"defaults":null}}})"),
       "invalid type: null, expected a map", "invalid type: null, expected a map"},
      {doc(R"({"Aggregate":{"collection":"c","pipeline":[{"Skip":10.0}]}})"),
       "invalid type: floating point `10.0`, expected u64", "invalid type: floating point `10.0`, expected u64"},
      {doc(R"({"BulkWrite":{"collection":"c","ops":[{"Delete":[]}]}})"),
       "invalid type: sequence, expected struct variant",
       "invalid length 0, expected struct variant BulkOp::Delete with 2 elements"},
  });

  for (const auto& op :
       {text_op(R"({"Find":{"collection":"c","filter":"All"}})"),
        value_op(R"({"Find":{"collection":"c","filter":"All"}})"), text_op(R"({"Find":["c","All",null]})")}) {
    const auto& find = std::get<DocFind>(op);
    EXPECT_EQ(find.collection, "c");
    EXPECT_EQ(find.filter, DocumentFilter{});
    EXPECT_FALSE(find.limit);
    EXPECT_FALSE(find.projection);
    EXPECT_TRUE(find.sort.empty());
    EXPECT_FALSE(find.skip);
  }
  auto find = std::get<DocFind>(value_op(
      R"({"Find":{"collection":"c","filter":"All","limit":0,"skip":18446744073709551615,"projection":[["a"],false]}})"));
  EXPECT_EQ(find.limit, 0u);
  EXPECT_EQ(find.skip, 18446744073709551615u);
  EXPECT_EQ(find.projection, (DocumentProjection{{"a"}, false}));

  auto index = std::get<DocCreateIndex>(text_op(
      R"({"CreateIndex":{"collection":"c","index_name":"i","field":"a","unique":false,"options":[["b"],null,null,3600]}})"));
  EXPECT_EQ(index.options, (IndexOptions{{"b"}, std::nullopt, std::nullopt, 3600, false, false}));
  EXPECT_EQ(std::get<DocCreateIndex>(
                value_op(R"({"CreateIndex":{"collection":"c","index_name":"i","field":"a","unique":true}})"))
                .options,
            IndexOptions{});

  auto replace = std::get<DocReplace>(
      value_op(R"({"Replace":{"collection":"c","id":"x","document":null,"return":{"After":null}}})"));
  EXPECT_EQ(replace.return_document, ReturnDocument::After);
  EXPECT_FALSE(replace.upsert);
  EXPECT_TRUE(replace.document.is_null());

  EXPECT_EQ(std::get<DocGet>(value_op(R"({"Get":{"collection":"a","collection":"b","id":"x"}})")).collection, "b");
  EXPECT_EQ(std::get<DocGet>(text_op(R"({"Get":["c","x"]})")), (DocGet{"c", "x"}));
  EXPECT_EQ(std::get<DocBeginTransaction>(text_op(R"({"BeginTransaction":[]})")), DocBeginTransaction{});
  EXPECT_EQ(std::get<DocRenameCollection>(value_op(R"({"RenameCollection":{"collection":"a","to":"b","extra":1}})")),
            (DocRenameCollection{"a", "b"}));
  EXPECT_FALSE(std::get<DocInsert>(value_op(R"({"Insert":{"collection":"c","id":null,"document":{}}})")).id);

  auto options =
      std::get<DocSetCollectionOptions>(value_op(R"({"SetCollectionOptions":{"collection":"c","options":{}}})"));
  EXPECT_EQ(options.options, CollectionOptions{});
  auto schema = std::get<DocSetCollectionOptions>(text_op(R"({"SetCollectionOptions":["c",[{}]]})"));
  ASSERT_TRUE(schema.options.schema);
  EXPECT_TRUE(schema.options.schema->additional_fields);
}

TEST(DocumentOpRead, NamesAndCollections) {
  EXPECT_EQ(op_document_op_variant_id("BulkWrite").value(), 27u);
  EXPECT_EQ(op_document_op_variant_id("FindOne").error().message(), "unknown variant `FindOne`, " + kOpNames);
  EXPECT_EQ(op_document_op_collection(DocumentOp(DocFind{.collection = "c"})), "c");
  EXPECT_EQ(op_document_op_collection(DocumentOp(DocBeginTransaction{})), "");
  EXPECT_EQ(op_document_op_collection(DocumentOp(std::in_place_type<DocAnalyze>, "a")), "a");
}

}  // namespace
}  // namespace quorvyn::model
