#include "model/op_copy.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "model/op_debug_table.h"
#include "model/op_test_util.h"

namespace quorvyn::model {
namespace {

std::unique_ptr<RequestOp> read_owned(std::string_view text) {
  auto r = testing::op_from_text(text);
  EXPECT_TRUE(r) << r.error().message();
  return std::make_unique<RequestOp>(r ? std::move(*r) : RequestOp{});
}

TEST(OpCopy, CopiesOutliveTheirSourceAndShareNothing) {
  const char* texts[] = {
      R"({"Sql":{"Query":{"sql":"select $1","params":[{"a":[1,{"b":"deep"}]},"s",null]}}})",
      R"({"Llm":{"Context":{"sources":[{"DocumentFind":{"collection":"c","filter":{"Eq":{"field":"x","value":[1]}},"limit":3}}],)"
      R"("options":{"max_rows":null,"redact_sensitive":false,"include_schema":true}}}})",
      R"({"Llm":{"Schema":{"format":"markdown"}}})",
      R"({"Admin":{"ShardImport":{"shard":1,"database":"d","entries":[{"namespace":"n","key":[1],"value":[],)"
      R"("version":2}]}}})",
      R"({"Admin":{"ReplicationStream":{"consumer":"c","after":"","limit":1}}})",
      R"({"Admin":"Status"})",
      R"({"TwoPc":{"Settle":{"txn":"t"}}})",
      R"({"Document":{"Find":{"collection":"c","filter":{"And":[{"Not":{"Eq":["a",{"b":[1]}]}},"All"]},)"
      R"("sort":[["a",true]]}}})",
      R"({"Document":{"BulkWrite":["c",[{"UpdateOne":["k",{"set":{"a":[{}]}}]},{"Insert":[null,"x"]}]]}})",
      R"({"Document":{"Aggregate":["c",[{"Match":{"Or":[]}},{"Bucket":["p",[1],{"d":2}]}]]}})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto source = read_owned(text);
    const std::string before = op_request_op_debug(*source);
    RequestOp copy = op_request_op_clone(*source);
    source.reset();  // the copy must not point into the source (ASan watches)
    EXPECT_EQ(op_request_op_debug(copy), before);
  }
}

TEST(OpCopy, ChangingTheCopyLeavesTheSource) {
  auto source = read_owned(R"({"Sql":{"Exec":{"sql":"x","params":[{"a":[1,2]}]}}})");
  RequestOp copy = op_request_op_clone(*source);
  auto& params = std::get<SqlExec>(std::get<SqlOp>(copy)).params;
  params[0]["a"][0] = 99;
  params.emplace_back("more");
  const auto& original = std::get<SqlExec>(std::get<SqlOp>(*source)).params;
  ASSERT_EQ(original.size(), 1u);
  EXPECT_EQ(original[0]["a"][0], 1);
}

TEST(OpCopy, PrepareOwnsItsOwnDocumentOperation) {
  auto source = std::make_unique<RequestOp>(
      std::in_place_index<7>,
      TwoPcPrepare{"t", "n1", "db",
                   std::make_unique<DocumentOp>(DocDeleteMany{"k", FilterNot{DocumentFilter(FilterEq{"a", 1})}})});
  RequestOp copy = op_request_op_clone(*source);
  const auto& a = std::get<TwoPcPrepare>(std::get<TwoPcOp>(*source));
  const auto& b = std::get<TwoPcPrepare>(std::get<TwoPcOp>(copy));
  ASSERT_NE(b.op, nullptr);
  EXPECT_NE(a.op.get(), b.op.get());
  source.reset();
  EXPECT_EQ(b.txn, "t");
  EXPECT_EQ(b.coordinator, "n1");
  EXPECT_EQ(b.database, "db");
  EXPECT_EQ(op_request_op_debug(copy),
            R"(TwoPc(Prepare { txn: "t", coordinator: "n1", database: "db", op: DeleteMany { collection: "k", )"
            R"(filter: Not(Eq { field: "a", value: Number(1) }) } }))");
  // Nested filters are copied too, not shared.
  DocumentOp doc = *b.op;
  auto& inner = std::get<FilterEq>(std::get<FilterNot>(std::get<DocDeleteMany>(doc).filter.node).filter->node);
  inner.field = "changed";
  EXPECT_EQ(op_document_op_clone(*b.op), *b.op);
  EXPECT_NE(doc, *b.op);
}

TEST(OpCopy, CacheListsCopyElementByElement) {
  std::vector<CacheOp> ops(3);
  EXPECT_EQ(op_cache_ops_clone(ops).size(), 3u);
  EXPECT_TRUE(op_cache_ops_clone({}).empty());
}

}  // namespace
}  // namespace quorvyn::model
