#include <gtest/gtest.h>

#include "model/llm_op.h"
#include "model/op_test_util.h"
#include "model/twopc_op.h"

namespace quorvyn::model {
namespace {

using testing::check_op_cases;
using testing::error_of;
using testing::op_from_text;
using testing::op_from_value;

std::string twopc(const std::string& p) { return R"({"TwoPc":)" + p + "}"; }
std::string llm(const std::string& p) { return R"({"Llm":)" + p + "}"; }

TEST(TwoPcOpRead, Forms) {
  for (const auto& text : {twopc(R"({"Commit":{"txn":"t1","x":[{"a":[]}]}})"), twopc(R"({"Commit":["t1"]})")}) {
    auto r = op_from_text(text);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(std::get<TwoPcCommit>(std::get<TwoPcOp>(*r)).txn, "t1");
  }
  auto last = op_from_value(twopc(R"({"Commit":{"txn":"a","txn":"b"}})"));
  ASSERT_TRUE(last);
  EXPECT_EQ(std::get<TwoPcCommit>(std::get<TwoPcOp>(*last)).txn, "b");
  check_op_cases({
      {twopc(R"({"Commit":["t1"]})"), "invalid type: sequence, expected struct variant", nullptr},
      {twopc(R"({"Commit":{}})"), "missing field `txn`", "missing field `txn`"},
      {twopc(R"({"Commit":[]})"), "*", "invalid length 0, expected struct variant TwoPcOp::Commit with 1 element"},
      {twopc(R"({"Prepare":["a","b","c"]})"), "*",
       "invalid length 3, expected struct variant TwoPcOp::Prepare with 4 elements"},
      {twopc(R"({"Prepare":{"txn":"t","database":"d"}})"), "missing field `coordinator`",
       "missing field `coordinator`"},
      {twopc(R"({"Commit":{"txn":"a","txn":"b"}})"), nullptr, "duplicate field `txn`"},
      {twopc(R"({"Commit":{"txn":5}})"), "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string"},
      {twopc(R"({"Commit":7})"), "invalid type: integer `7`, expected struct variant",
       "invalid type: integer `7`, expected struct variant TwoPcOp::Commit"},
      {twopc(R"("Settle")"), "invalid type: unit variant, expected struct variant",
       "invalid type: unit variant, expected struct variant"},
      {twopc(R"({"Settle":null})"), "invalid type: null, expected struct variant",
       "invalid type: null, expected struct variant TwoPcOp::Settle"},
      {twopc(R"({"commit":{"txn":"t"}})"),
       "unknown variant `commit`, expected one of `Prepare`, `Commit`, `Abort`, `StatusQuery`, `Settle`",
       "unknown variant `commit`, expected one of `Prepare`, `Commit`, `Abort`, `StatusQuery`, `Settle`"},
  });
  // A prepare carries a document operation, read on the prepare's own path.
  const std::string prep = twopc(R"({"Prepare":{"txn":"t","coordinator":"c","database":"d","op":)"
                                 R"({"DeleteMany":{"collection":"k","filter":{"Eq":["a",1]}}}}})");
  auto prepare = op_from_text(prep);
  ASSERT_TRUE(prepare) << prepare.error().message();
  const auto& op = *std::get<TwoPcPrepare>(std::get<TwoPcOp>(*prepare)).op;
  EXPECT_EQ(std::get<DocDeleteMany>(op).filter, DocumentFilter(FilterEq{"a", 1}));
  EXPECT_EQ(error_of(op_from_value(prep)), "invalid type: sequence, expected struct variant");
  check_op_cases({
      {twopc(R"({"Prepare":{"txn":"t","coordinator":"c","database":"d","op":"x"}})"),
       "unknown variant `x`, expected one of `CreateCollection`, `Insert`, `Get`, `Replace`, `InsertMany`, `Find`, "
       "`Update`, `UpdateOne`, `UpdateMany`, `DeleteMany`, `Delete`, `RenameCollection`, `ListCollections`, "
       "`DropCollection`, `CreateIndex`, `PurgeExpired`, `DropIndex`, `ListIndexes`, `Explain`, `BeginTransaction`, "
       "`CommitTransaction`, `RollbackTransaction`, `RebuildIndex`, `Analyze`, `Aggregate`, "
       "`SetCollectionOptions`, `GetCollectionOptions`, `BulkWrite`",
       "*"},
  });
}

TEST(SqlLlmOpRead, Forms) {
  auto schema = op_from_text(llm(R"({"Schema":[]})"));
  ASSERT_TRUE(schema) << schema.error().message();
  const auto& s = std::get<LlmSchema>(std::get<LlmOp>(*schema));
  EXPECT_EQ(s.format, OutputFormat::Native);
  EXPECT_EQ(s.options, (LlmOptions{std::nullopt, true, false}));
  auto ctx = op_from_value(llm(R"({"Context":{"sources":[{"DocumentFind":{"collection":"c"}}],)"
                               R"("options":[null,false,true]}})"));
  ASSERT_TRUE(ctx) << ctx.error().message();
  const auto& c = std::get<LlmContext>(std::get<LlmOp>(*ctx));
  const auto& find = std::get<LlmDocumentFind>(c.sources.at(0));
  EXPECT_EQ(find.filter, DocumentFilter{});
  EXPECT_FALSE(find.limit);
  EXPECT_EQ(c.options, (LlmOptions{std::nullopt, false, true}));
  auto arr = op_from_text(llm(R"({"Context":[[{"DocumentFind":["c"]}]]})"));
  ASSERT_TRUE(arr) << arr.error().message();
}

TEST(SqlLlmOpRead, Errors) {
  check_op_cases({
      {llm(R"("Schema")"), "invalid type: unit variant, expected struct variant",
       "invalid type: unit variant, expected struct variant"},
      {llm(R"({"Context":{"format":"json"}})"), "missing field `sources`", "missing field `sources`"},
      {llm(R"({"Context":{"sources":[],"options":{"max_rows":1}}})"), "missing field `redact_sensitive`",
       "missing field `redact_sensitive`"},
      {llm(R"({"Context":{"sources":[],"options":{"max_rows":1,"redact_sensitive":true}}})"),
       "missing field `include_schema`", "missing field `include_schema`"},
      {llm(R"({"Schema":{"options":[null,true]}})"), "invalid length 2, expected struct LlmOptions with 3 elements",
       "invalid length 2, expected struct LlmOptions with 3 elements"},
      {llm(R"({"Schema":{"options":[null,true,true,1]}})"), "invalid length 4, expected fewer elements in array",
       "trailing characters"},
      {llm(R"({"Schema":{"options":"x"}})"), "invalid type: string \"x\", expected struct LlmOptions",
       "invalid type: string \"x\", expected struct LlmOptions"},
      {llm(R"({"Schema":{"options":{"max_rows":-1,"redact_sensitive":true,"include_schema":true}}})"),
       "invalid value: integer `-1`, expected usize", "invalid value: integer `-1`, expected usize"},
      {llm(R"({"Schema":{"options":{"max_rows":1.5,"redact_sensitive":true,"include_schema":true}}})"),
       "invalid type: floating point `1.5`, expected usize", "invalid type: floating point `1.5`, expected usize"},
      {llm(R"({"Schema":{"format":"html"}})"),
       "unknown variant `html`, expected one of `native`, `json`, `toon`, `markdown`",
       "unknown variant `html`, expected one of `native`, `json`, `toon`, `markdown`"},
      {llm(R"({"Context":{"sources":[{"Sql":{"query":"q"},"x":1}]}})"),
       "invalid value: map, expected map with a single key", "expected value"},
      {llm(R"({"Context":{"sources":[5]}})"), "invalid type: integer `5`, expected string or map", "expected value"},
      {llm(R"({"Context":{"sources":["Sql"]}})"), "invalid type: unit variant, expected struct variant",
       "invalid type: unit variant, expected struct variant"},
      {llm(R"({"Context":{"sources":null}})"), "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence"},
      {llm(R"({"Context":{"sources":[{"Sql":{}}]}})"), "missing field `query`", "missing field `query`"},
      {llm(R"({"Context":{"sources":[{"Sql":[]}]}})"), "invalid type: sequence, expected struct variant",
       "invalid length 0, expected struct variant LlmSource::Sql with 1 element"},
      {llm(R"({"context":{}})"), "unknown variant `context`, expected `Context` or `Schema`",
       "unknown variant `context`, expected `Context` or `Schema`"},
      {R"({"Sql":{"Query":{"sql":"a","sql":"b"}}})", nullptr, "duplicate field `sql`"},
      {R"({"Sql":{"Query":[]}})", "invalid type: sequence, expected struct variant",
       "invalid length 0, expected struct variant SqlOp::Query with 2 elements"},
      {R"({"Sql":{"Query":["a",[],1]}})", "invalid type: sequence, expected struct variant", "trailing characters"},
  });
}

}  // namespace
}  // namespace quorvyn::model
