#include "model/document_schema.h"

#include <gtest/gtest.h>

#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_record_cases;
using testing::read_text_with;

TEST(DocumentSchemaRead, Forms) {
  auto none = read_text_with(op_document_schema_deserialize, " null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  for (const char* text : {"{}", "[]"}) {
    auto r = read_text_with(op_document_schema_deserialize, text);
    ASSERT_TRUE(r && r->has_value());
    EXPECT_EQ(**r, DocumentSchema{});
    EXPECT_TRUE((*r)->additional_fields);
  }
  auto r = read_text_with(op_document_schema_deserialize,
                          R"({"fields":{"b":{"Type":"string","minimum":3},"a":["integer"],"b":{"type":null,)"
                          R"("one_of":[1,"x",null,{"k":2}],"min_length":0}},"required":["a","a"]})");
  ASSERT_TRUE(r && r->has_value()) << r.error().message();
  const auto& s = **r;
  EXPECT_EQ(s.required, (std::vector<std::string>{"a", "a"}));
  ASSERT_EQ(s.fields.size(), 2u);
  EXPECT_EQ(s.fields.begin()->first, "a");
  EXPECT_EQ(s.fields.at("a").type, FieldType::Integer);
  EXPECT_FALSE(s.fields.at("b").type.has_value());
  EXPECT_FALSE(s.fields.at("b").minimum.has_value());  // the second rule for b replaced the first
  EXPECT_EQ(s.fields.at("b").min_length, 0u);
  EXPECT_EQ(s.fields.at("b").one_of, (std::vector<nlohmann::json>{1, "x", nullptr, {{"k", 2}}}));

  auto v = op_field_rule_from_value(*base::parse_json_strict(R"({"r":{"minimum":3,"maximum":1}})"));
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(v->at("r").minimum, 3.0);

  auto schema_from_value = [](const nlohmann::json& j) { return op_document_schema_from_value(j); };
  check_record_cases(
      {
          {R"({"additional_fields":null})", "invalid type: unit value, expected a boolean",
           "invalid type: unit value, expected a boolean"},
          {R"({"fields":[]})", "invalid type: sequence, expected a map", "invalid type: sequence, expected a map"},
          {R"({"fields":{"a":"x"}})", "invalid type: string \"x\", expected struct FieldRule",
           "invalid type: string \"x\", expected struct FieldRule"},
          {R"({"fields":{"a":[null,[],null,null,null,null,null,1]}})", "trailing characters",
           "invalid length 8, expected fewer elements in array"},
          {R"({"fields":{"a":{"one_of":null}}})", "invalid type: unit value, expected a sequence",
           "invalid type: unit value, expected a sequence"},
          {R"({"fields":{"a":{"minimum":"3"}}})", "invalid type: string \"3\", expected f64",
           "invalid type: string \"3\", expected f64"},
          {R"({"fields":{"a":{"min_length":-1}}})", "invalid value: integer `-1`, expected usize",
           "invalid value: integer `-1`, expected usize"},
          {R"({"fields":{"a":{"min_length":2.0}}})", "invalid type: floating point `2.0`, expected usize",
           "invalid type: floating point `2.0`, expected usize"},
          {R"({"fields":{"a":{"pattern":"x","pattern":"y"}}})", "duplicate field `pattern`", "<ok>"},
          {R"({"required":[],"required":[]})", "duplicate field `required`", "<ok>"},
          // The parsed object meets `additional_fields` first; the text meets `required` first.
          {R"({"required":null,"additional_fields":1})", "invalid type: unit value, expected a sequence",
           "invalid type: integer `1`, expected a boolean"},
          {"5", "invalid type: integer `5`, expected struct DocumentSchema",
           "invalid type: integer `5`, expected struct DocumentSchema"},
      },
      op_document_schema_deserialize, schema_from_value);
}

TEST(IndexOptionsRead, Forms) {
  auto empty = read_text_with(op_index_options_deserialize_a, "{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, IndexOptions{});
  auto arr = read_text_with(op_index_options_deserialize_a, R"([["a","b"],true])");
  ASSERT_TRUE(arr) << arr.error().message();
  EXPECT_EQ(arr->fields, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(arr->sparse, true);
  auto f = read_text_with(op_index_options_deserialize_a,
                          R"({"sparse":false,"partial":null,"ttl_seconds":18446744073709551615})");
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_EQ(f->sparse, false);
  EXPECT_FALSE(f->partial.has_value());
  EXPECT_EQ(f->ttl_seconds, 18446744073709551615ull);
  auto n = read_text_with(op_index_options_deserialize_a, R"({"sparse":null})");
  ASSERT_TRUE(n);
  EXPECT_FALSE(n->sparse.has_value());
  testing::check_text_cases(
      {
          {R"({"text":null})", "invalid type: unit value, expected a boolean"},
          {R"({"ttl_seconds":-5})", "invalid value: integer `-5`, expected u64"},
          {R"({"ttl_seconds":1.5})", "invalid type: floating point `1.5`, expected u64"},
          {R"({"fields":null})", "invalid type: unit value, expected a sequence"},
          {"null", "invalid type: unit value, expected struct IndexOptions"},
      },
      op_index_options_deserialize_a);
}

}  // namespace
}  // namespace quorvyn::model
