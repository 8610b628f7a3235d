#include "model/field_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/document_schema.h"
#include "model/vector_names.h"

namespace quorvyn::model {
namespace {

base::Result<std::map<std::string, FieldRule>> read_fields(std::string_view text) {
  base::JsonText t(text);
  auto r = op_field_rule_read_struct(t);
  if (!r) return r;
  if (auto s = t.finish(); !s) return base::fail(s.error());
  return r;
}

// The message without the " at line {} column {}" the reader appends.
std::string message_of(std::string_view text) {
  auto r = read_fields(text);
  if (r) return "<read>";
  std::string m = r.error().message();
  if (auto at = m.rfind(" at line "); at != std::string::npos) m.resize(at);
  return m;
}

TEST(FieldRuleReader, ReadsBothForms) {
  auto r = read_fields(R"({"b": {"type": "integer", "minimum": 0}, "a": ["integer", [], 0], "c": {}})");
  ASSERT_TRUE(r) << r.error().to_string();
  FieldRule expected;
  expected.type = FieldType::Integer;
  expected.minimum = 0.0;
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ(r->begin()->first, "a");  // ordered by name
  EXPECT_EQ(r->at("a"), expected);
  EXPECT_EQ(r->at("b"), expected);
  EXPECT_EQ(r->at("c"), FieldRule{});

  r = read_fields(R"({"x": {"type": {"string": null}, "one_of": [1, "a", null, {"k": [true]}], "maximum": 5,
                       "min_length": 1, "max_length": null, "pattern": "^a", "note": {"free": [1]}},
                      "x2": {"type": null}, "x3": {"type": "null"}, "e": {}, "e": [null]})");
  ASSERT_TRUE(r) << r.error().to_string();
  const FieldRule& x = r->at("x");
  EXPECT_EQ(x.type, FieldType::String);
  ASSERT_EQ(x.one_of.size(), 4u);
  EXPECT_EQ(x.one_of[3], nlohmann::json::parse(R"({"k": [true]})"));
  EXPECT_TRUE(x.one_of[2].is_null());
  EXPECT_EQ(x.maximum, 5.0);
  EXPECT_EQ(x.min_length, 1u);
  EXPECT_FALSE(x.max_length);
  EXPECT_EQ(x.pattern, "^a");
  EXPECT_FALSE(r->at("x2").type);
  EXPECT_EQ(r->at("x3").type, FieldType::Null);
  EXPECT_EQ(read_fields("{}")->size(), 0u);
}

TEST(FieldRuleReader, Refusals) {
  const std::string types = "expected one of `string`, `number`, `integer`, `boolean`, `object`, `array`, `null`";
  struct Case {
    const char* text;
    std::string message;
  } cases[] = {
      {R"({"f": {"type": "string", "type": "number"}})", "duplicate field `type`"},
      {R"({"f": {"type": null, "type": "string"}})", "duplicate field `type`"},
      {R"({"f": {"type": "String"}})", "unknown variant `String`, " + types},
      {R"({"f": {"type": {"string": 1}}})", "invalid type: integer `1`, expected unit"},
      {R"({"f": {"one_of": null}})", "invalid type: unit value, expected a sequence"},
      {R"({"f": {"min_length": -1}})", "invalid value: integer `-1`, expected usize"},
      {R"({"f": {"min_length": 2.5}})", "invalid type: floating point `2.5`, expected usize"},
      {R"({"f": {"min_length": 1e2}})", "invalid type: floating point `100.0`, expected usize"},
      {R"({"f": {"minimum": "5"}})", "invalid type: string \"5\", expected f64"},
      {R"({"f": {"pattern": 1}})", "invalid type: integer `1`, expected a string"},
      {R"({"f": null})", "invalid type: unit value, expected struct FieldRule"},
      {R"({"f": 3})", "invalid type: integer `3`, expected struct FieldRule"},
      {R"([1])", "invalid type: sequence, expected a map"},
      {R"(null)", "invalid type: unit value, expected a map"},
      {R"({"f": [null, null]})", "invalid type: unit value, expected a sequence"},
      {R"({"f": ["string", [], 1, 2, 3, 4, "p", 5]})", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(message_of(c.text), c.message);
  }
  // Parsed values read by the same declaration, with bare messages.
  auto v = op_field_rule_from_value(nlohmann::json::parse(R"({"f": ["string", null, 1]})"));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message(), "invalid type: unit value, expected a sequence");
  auto r = read_fields(R"({"f": {"pattern": 1}})");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find(" at line 1 column "), std::string::npos);
}

TEST(VectorNames, IndexKindsAndMetrics) {
  EXPECT_EQ(op_vector_index_kind_from_string("hnsw"), VectorIndexKind::Hnsw);
  EXPECT_EQ(op_vector_index_kind_from_string("ivf"), VectorIndexKind::Ivf);
  EXPECT_EQ(op_vector_index_kind_from_string("ivf_pq"), VectorIndexKind::IvfPq);
  EXPECT_EQ(op_vector_index_kind_from_string("HNSW").error().message(),
            "unknown variant `HNSW`, expected one of `hnsw`, `ivf`, `ivf_pq`");
  EXPECT_FALSE(op_vector_index_kind_from_string("ivf-pq"));
  EXPECT_EQ(op_distance_metric_from_str("l2"), DistanceMetric::L2);
  EXPECT_EQ(op_distance_metric_from_string("linf"), DistanceMetric::Linf);
  EXPECT_EQ(op_distance_metric_from_str("L2").error().message(),
            "unknown variant `L2`, expected one of `cosine`, `dot`, `l2`, `l1`, `linf`");
  EXPECT_FALSE(op_distance_metric_from_str("cosine "));
}

TEST(VectorNames, SparseVectorLists) {
  using J = nlohmann::json;
  EXPECT_EQ(*op_buffered_u32_list(J::parse("[0, 4294967295]")), (std::vector<std::uint32_t>{0, 4294967295u}));
  EXPECT_TRUE(op_buffered_u32_list(J::array())->empty());
  EXPECT_EQ(op_buffered_u32_list(J::parse("[4294967296]")).error().message(),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(op_buffered_u32_list(J::parse("[-1]")).error().message(), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(op_buffered_u32_list(J::parse("[1.0]")).error().message(),
            "invalid type: floating point `1.0`, expected u32");
  EXPECT_EQ(op_buffered_u32_list(J()).error().message(), "invalid type: null, expected a sequence");
  EXPECT_EQ(op_buffered_u32_list(J::object()).error().message(), "invalid type: map, expected a sequence");
  std::vector<std::uint32_t> big(300000, 7);
  EXPECT_EQ(op_buffered_u32_list(J(big))->size(), 300000u);

  auto values = op_buffered_f32_list(J::parse("[1, -2, 0.5, 3.4028235e38, -3.4028235e38]"));
  ASSERT_TRUE(values);
  EXPECT_EQ((*values)[0], 1.0f);
  EXPECT_EQ((*values)[1], -2.0f);
  EXPECT_EQ((*values)[2], 0.5f);
  EXPECT_EQ((*values)[3], std::numeric_limits<float>::max());
  EXPECT_EQ((*values)[4], -std::numeric_limits<float>::max());
  // Beyond the 32-bit range: refused, never stored as an infinity.
  for (const char* text : {"[1e39]", "[-1e39]", "[0.5, 1e300]"}) {
    SCOPED_TRACE(text);
    auto r = op_buffered_f32_list(J::parse(text));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message().rfind("invalid value: floating point `", 0), 0u) << r.error().message();
    EXPECT_NE(r.error().message().find("`, expected f32"), std::string::npos);
  }
  EXPECT_EQ(op_buffered_f32_list(J::parse("[null]")).error().message(), "invalid type: null, expected f32");
  EXPECT_EQ(op_buffered_f32_list(J::parse("[\"a\"]")).error().message(), "invalid type: string \"a\", expected f32");
}

}  // namespace
}  // namespace quorvyn::model
