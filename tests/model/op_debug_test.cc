#include "model/op_debug_table.h"

#include <gtest/gtest.h>

#include "model/op_test_util.h"

namespace quorvyn::model {
namespace {

RequestOp read(std::string_view text) {
  auto r = testing::op_from_text(text);
  EXPECT_TRUE(r) << r.error().message();
  return r ? std::move(*r) : RequestOp{};
}

TEST(OpDebug, SqlQueryCompactAndIndented) {
  RequestOp op = read(R"({"Sql":{"Query":{"sql":"select 1"}}})");
  EXPECT_EQ(op_request_op_debug(op), R"(Sql(Query { sql: "select 1", params: [] }))");
  EXPECT_EQ(op_request_op_debug(op, true),
            "Sql(\n"
            "    Query {\n"
            "        sql: \"select 1\",\n"
            "        params: [],\n"
            "    },\n"
            ")");
}

TEST(OpDebug, NestedValuesIndentPerLevel) {
  RequestOp op = read(R"({"Sql":{"Exec":{"sql":"a\"b\n","params":[null,1,2.5,"x",[true],{"k":1e20}]}}})");
  EXPECT_EQ(op_request_op_debug(op), R"(Sql(Exec { sql: "a\"b\n", params: [Null, Number(1), Number(2.5), String("x"), )"
                                     R"(Array [Bool(true)], Object {"k": Number(1e20)}] }))");
  EXPECT_EQ(op_request_op_debug(read(R"({"Sql":{"Exec":{"sql":"s","params":[[1]]}}})"), true),
            "Sql(\n"
            "    Exec {\n"
            "        sql: \"s\",\n"
            "        params: [\n"
            "            Array [\n"
            "                Number(1),\n"
            "            ],\n"
            "        ],\n"
            "    },\n"
            ")");
}

TEST(OpDebug, AdminLlmAndTwoPcForms) {
  EXPECT_EQ(op_request_op_debug(read(R"({"Admin":"Ping"})")), "Admin(Ping)");
  EXPECT_EQ(op_request_op_debug(read(R"({"Admin":{"ReplicationStream":{"consumer":"c","limit":3}}})")),
            R"(Admin(ReplicationStream { consumer: "c", after: None, database_filter: None, limit: 3 }))");
  EXPECT_EQ(op_request_op_debug(read(R"({"Admin":{"RaftMessage":{"from":"n1","payload":[1,255]}}})")),
            R"(Admin(RaftMessage { from: "n1", payload: [1, 255] }))");
  EXPECT_EQ(op_request_op_debug(read(R"({"Admin":{"RebalanceStart":[[["a","h:1"]],4]}})")),
            R"(Admin(RebalanceStart { previous_nodes: [ShardNode { id: "a", address: "h:1" }], shards: Some(4) }))");
  EXPECT_EQ(op_request_op_debug(read(R"({"Llm":{"Schema":{}}})")),
            "Llm(Schema { format: Native, options: LlmOptions { max_rows: None, redact_sensitive: true, "
            "include_schema: false } })");
  EXPECT_EQ(
      op_request_op_debug(read(R"({"Llm":{"Context":{"sources":[{"Sql":{"query":"q"}},)"
                               R"({"DocumentFind":["c",{"Eq":{"field":"a","value":1}},5]}],"format":"toon"}}})")),
      "Llm(Context { sources: [Sql { query: \"q\" }, DocumentFind { collection: \"c\", filter: "
      "Eq { field: \"a\", value: Number(1) }, limit: Some(5) }], format: Toon, options: LlmOptions { max_rows: None, "
      "redact_sensitive: true, include_schema: false } })");
  EXPECT_EQ(op_request_op_debug(read(R"({"TwoPc":{"Commit":["t1"]}})"), true),
            "TwoPc(\n    Commit {\n        txn: \"t1\",\n    },\n)");
  EXPECT_EQ(debug_string(std::optional<std::string>("x"), true), "Some(\n    \"x\",\n)");
}

TEST(OpDebug, ScalarsAndRecords) {
  EXPECT_EQ(debug_string(1.0), "1.0");
  EXPECT_EQ(debug_string(0.1), "0.1");
  EXPECT_EQ(debug_string(1e16), "1e16");
  EXPECT_EQ(debug_string(1e15), "1000000000000000.0");
  EXPECT_EQ(debug_string(0.0001), "0.0001");
  EXPECT_EQ(debug_string(0.00001), "1e-5");
  EXPECT_EQ(debug_string(-2.5e-7), "-2.5e-7");
  EXPECT_EQ(debug_string(0.1f), "0.1");
  EXPECT_EQ(debug_string(std::string("tab\there\x01")), R"("tab\there\u{1}")");
  RequestOptions o;
  o.cache = CachePolicy{CachePolicy::Mode::ReadThrough, 5, CacheScope::User};
  o.txn = "t";
  EXPECT_EQ(debug_string(o),
            "RequestOptions { cache: ReadThrough { ttl_ms: 5, scope: User }, output: Native, consistency: "
            "StrongPrimary, timeout_ms: None, llm: None, traceparent: None, txn: Some(\"t\"), saga: None }");
  Principal p{"u", {"r"}, {{"db", {"x", "y"}}}};
  EXPECT_EQ(debug_string(p), R"(Principal { username: "u", roles: ["r"], database_grants: {"db": ["x", "y"]} })");
  EXPECT_EQ(debug_string(Principal{"u", {}, {}}, true),
            "Principal {\n    username: \"u\",\n    roles: [],\n    database_grants: {},\n}");
}

}  // namespace
}  // namespace quorvyn::model
