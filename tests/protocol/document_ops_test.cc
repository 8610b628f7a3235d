// Document operations at the protocol's edges: the PREPARE payload of a
// two-phase commit, requests carrying them, what validation and
// authorisation learn of them, and the client's operation writer.
#include <gtest/gtest.h>

#include "model/document_op.h"
#include "model/op_debug_table.h"
#include "protocol/authorize.h"
#include "protocol/op_facts.h"
#include "protocol/op_writer.h"
#include "protocol/prepare_payload.h"
#include "protocol/request.h"

namespace quorvyn::protocol {
namespace {

model::DocumentOp update_many() {
  model::DocUpdateMany op{"orders", model::FilterGte{"total", 10}, {}};
  op.update.set = {{"flag", true}};
  op.update.inc = {{"n", 1}};
  return op;
}

TEST(PreparePayloadTest, WrittenAndReadBack) {
  const std::string text = proto_prepare_payload_write("shop", update_many());
  EXPECT_EQ(text, R"({"database":"shop","op":{"UpdateMany":{"collection":"orders","filter":{"Gte":{"field":"total",)"
                  R"("value":10}},"update":{"set":{"flag":true},"inc":{"n":1}}}}})");
  auto back = proto_prepare_payload_read(text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, (PreparePayload{"shop", update_many()}));

  auto arr = proto_prepare_payload_read(R"(["db","ListCollections"])");
  ASSERT_TRUE(arr) << arr.error().message();
  EXPECT_EQ(arr->op, model::DocumentOp(model::DocListCollections{}));

  auto bad = proto_prepare_payload_read(R"({"database":"db","op":{"Find":["c","All"]}})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), base::EngineError::Kind::Serde);
  EXPECT_EQ(bad.error().message(),
            "could not decode the PREPARE payload: invalid length 2, expected struct variant DocumentOp::Find with 6 "
            "elements at line 1 column 41");
  EXPECT_EQ(proto_prepare_payload_read(R"({"database":"db"})").error().message(),
            "could not decode the PREPARE payload: missing field `op` at line 1 column 17");
}

TEST(DocumentRequestTest, ReadOnBothPathsAndWrittenBack) {
  for (const char* op : {R"("ListCollections")", R"({"ListCollections":null})"}) {
    const std::string body = std::string(R"({"request_id":"r","database":"d","op":{"Document":)") + op + "}}";
    auto r = proto_request_read_json(body);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(std::holds_alternative<model::DocListCollections>(std::get<model::DocumentOp>(r->op)));
    auto v = proto_request_from_value(nlohmann::json::parse(body));
    ASSERT_TRUE(v) << v.error().message();
  }
  // A bare variant name's shape error gains the envelope's position.
  auto bare = proto_request_read_json(R"({"request_id":"r","database":"d","op":{"Document":"Find"}})");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().message(), "invalid type: unit variant, expected struct variant at line 1 column 56");

  std::string json;
  ASSERT_TRUE(client_op_write_json(model::RequestOp(std::in_place_index<1>, update_many()), json));
  EXPECT_EQ(json.rfind(R"({"Document":{"UpdateMany":)", 0), 0u) << json;
  auto again = model::op_request_op_from_text(json);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(std::get<model::DocumentOp>(*again), update_many());

  model::TwoPcPrepare prep{"t1", "n1", "db", std::make_unique<model::DocumentOp>(update_many())};
  json.clear();
  ASSERT_TRUE(client_op_write_json(model::RequestOp(std::in_place_index<7>, model::TwoPcOp(std::move(prep))), json));
  auto prep_back = model::op_request_op_from_text(json);
  ASSERT_TRUE(prep_back) << prep_back.error().message();
  const auto& p = std::get<model::TwoPcPrepare>(std::get<model::TwoPcOp>(*prep_back));
  ASSERT_NE(p.op, nullptr);
  EXPECT_EQ(*p.op, update_many());
  auto prep_value = model::op_request_op_from_value(nlohmann::json::parse(json));
  ASSERT_TRUE(prep_value) << prep_value.error().message();

  // An LLM context's document source is written with its filter.
  model::LlmContext ctx;
  ctx.sources = {model::LlmDocumentFind{"c", model::FilterExists{"a", true}, 5}, model::LlmSqlSource{"select 1"}};
  const model::RequestOp llm(std::in_place_index<5>, model::LlmOp(ctx));
  json.clear();
  ASSERT_TRUE(client_op_write_json(llm, json));
  auto llm_back = model::op_request_op_from_text(json);
  ASSERT_TRUE(llm_back) << llm_back.error().message() << "\n" << json;
  EXPECT_EQ(model::op_request_op_debug(*llm_back), model::op_request_op_debug(llm));
}

TEST(DocumentFactsTest, WritesPermissionsAndLabels) {
  auto doc = [](model::DocumentOp op) { return model::RequestOp(std::in_place_index<1>, std::move(op)); };
  const model::RequestOp reads[] = {doc(model::DocGet{"c", "x"}),
                                    doc(model::DocFind{.collection = "c"}),
                                    doc(model::DocListCollections{}),
                                    doc(model::DocListIndexes{"c"}),
                                    doc(model::DocExplain{.collection = "c"}),
                                    doc(model::DocAggregate{"c", {}}),
                                    doc(model::DocGetCollectionOptions{"c"})};
  for (const auto& op : reads) {
    EXPECT_FALSE(proto_op_is_write(op)) << model::op_request_op_debug(op);
    EXPECT_EQ(proto_required_permission(op), Permission::DocumentRead);
  }
  const model::RequestOp writes[] = {doc(model::DocInsert{"c", std::nullopt, {}}),
                                     doc(model::DocCommitTransaction{}),
                                     doc(model::DocBeginTransaction{}),
                                     doc(model::DocAnalyze{"c"}),
                                     doc(model::DocBulkWrite{"c", {}}),
                                     doc(update_many())};
  for (const auto& op : writes) {
    EXPECT_TRUE(proto_op_is_write(op)) << model::op_request_op_debug(op);
    EXPECT_EQ(proto_required_permission(op), Permission::DocumentWrite);
  }

  using Labels = std::vector<std::pair<std::string_view, std::string>>;
  EXPECT_EQ(proto_op_resource_labels(doc(model::DocGet{"c", "x"})), (Labels{{"collection", "c"}}));
  EXPECT_EQ(proto_op_resource_labels(doc(model::DocRenameCollection{"a", "b"})),
            (Labels{{"collection", "a"}, {"collection", "b"}}));
  EXPECT_EQ(proto_op_resource_labels(doc(model::DocListCollections{})), Labels{});
  model::DocAggregate agg{"orders", {model::StageLookup{"users", "uid", "_id", "u"}}};
  EXPECT_EQ(proto_op_resource_labels(doc(agg)), (Labels{{"collection", "orders"}, {"collection", "users"}}));

  // Grants confined to collections see every collection the operation names.
  EXPECT_EQ(proto_op_objects(doc(agg)), (std::vector<std::string>{"orders", "users"}));
  EXPECT_EQ(proto_op_objects(doc(model::DocFind{.collection = "Orders"})), (std::vector<std::string>{"orders"}));
}

}  // namespace
}  // namespace quorvyn::protocol
