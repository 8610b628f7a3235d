#include "model/bulk_op.h"

#include <string>

#include <gtest/gtest.h>

#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_record_cases;
using testing::read_text_with;

TEST(BulkOpsRead, TypedWritesInOrder) {
  const std::string text =
      R"([{"Insert":{"document":{"a":1}}},{"Insert":{"id":null,"document":null}},)"
      R"({"UpdateOne":{"id":"u","update":{"set":{"a":2}}}},{"Replace":{"id":"r","document":[1],"upsert":true,)"
      R"("expected_version":18446744073709551615,"filter":{"x":1}}},{"Delete":{"id":"d","expected_version":null}}])";
  auto t = read_text_with(wire_bulk_ops_deserialize, text);
  ASSERT_TRUE(t) << t.error().message();
  auto v = wire_bulk_ops_from_value(*base::parse_json_strict(text));
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(*t, *v);
  ASSERT_EQ(t->size(), 5u);
  EXPECT_EQ(std::get<BulkInsert>((*t)[0]), (BulkInsert{std::nullopt, {{"a", 1}}}));
  EXPECT_EQ(std::get<BulkInsert>((*t)[1]), (BulkInsert{std::nullopt, nullptr}));
  const auto& upd = std::get<BulkUpdateOne>((*t)[2]);
  EXPECT_EQ(upd.id, "u");
  EXPECT_FALSE(upd.upsert);
  EXPECT_FALSE(upd.expected_version);
  EXPECT_EQ(upd.update.set.at("a"), 2);
  EXPECT_EQ(std::get<BulkReplace>((*t)[3]), (BulkReplace{"r", {1}, true, 18446744073709551615u}));
  EXPECT_EQ(std::get<BulkDelete>((*t)[4]), (BulkDelete{"d", std::nullopt}));

  auto arrays = read_text_with(wire_bulk_ops_deserialize, R"([{"Delete":["k1"]},{"Insert":[null,{}]}])");
  ASSERT_TRUE(arrays) << arrays.error().message();
  EXPECT_EQ(std::get<BulkDelete>((*arrays)[0]).id, "k1");
}

TEST(BulkOpsRead, Refusals) {
  const char* kUpsert = "unknown variant `Upsert`, expected one of `Insert`, `UpdateOne`, `Replace`, `Delete`";
  check_record_cases(
      {
          {R"(["Delete"])", "invalid type: unit variant, expected struct variant",
           "invalid type: unit variant, expected struct variant"},
          {R"([{"Upsert":{}}])", kUpsert, kUpsert},
          {R"([{"Delete":["k1"]}])", "<ok>", "invalid type: sequence, expected struct variant"},
          {R"([{"Delete":[]}])", "invalid length 0, expected struct variant BulkOp::Delete with 2 elements", nullptr},
          // An Insert array may leave out its id only with everything after it.
          {R"([{"Insert":[]}])", "invalid length 1, expected struct variant BulkOp::Insert with 2 elements", nullptr},
          {R"([{"Insert":["x"]}])", "invalid length 1, expected struct variant BulkOp::Insert with 2 elements",
           nullptr},
          {R"([{"Replace":"x"}])", "invalid type: string \"x\", expected struct variant BulkOp::Replace",
           "invalid type: string \"x\", expected struct variant"},
          {R"([{"Insert":{"id":5,"document":{}}}])", "invalid type: integer `5`, expected a string",
           "invalid type: integer `5`, expected a string"},
          {R"([{"Insert":{"id":"x"}}])", "missing field `document`", "missing field `document`"},
          {R"([{"UpdateOne":{"id":"x"}}])", "missing field `update`", "missing field `update`"},
          {R"([{"UpdateOne":{}}])", "missing field `id`", "missing field `id`"},
          {R"([{"Delete":{"id":"x","expected_version":-1}}])", "invalid value: integer `-1`, expected u64",
           "invalid value: integer `-1`, expected u64"},
          {R"([{"Delete":{"id":"x","expected_version":1e3}}])", "invalid type: floating point `1000.0`, expected u64",
           "invalid type: floating point `1000.0`, expected u64"},
          {R"([{"Replace":{"id":"x","document":1,"upsert":"true"}}])",
           "invalid type: string \"true\", expected a boolean", "invalid type: string \"true\", expected a boolean"},
          // From a value the keys are visited in byte order: `id` is judged first.
          {R"([{"Replace":{"upsert":"no","id":5,"document":1}}])", "invalid type: string \"no\", expected a boolean",
           "invalid type: integer `5`, expected a string"},
          {"{}", "invalid type: map, expected a sequence", "invalid type: map, expected a sequence"},
      },
      wire_bulk_ops_deserialize, wire_bulk_ops_from_value);
  EXPECT_EQ(op_bulk_op_variant_id("Upsert").error().message(), kUpsert);
  EXPECT_EQ(op_bulk_op_variant_id("Delete").value(), 3u);
}

}  // namespace
}  // namespace quorvyn::model
