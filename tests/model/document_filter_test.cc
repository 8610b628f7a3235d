#include "model/document_filter.h"

#include <string>

#include <gtest/gtest.h>

#include "model/op_debug_table.h"
#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_record_cases;
using testing::read_text_with;

const std::string kFilterNames =
    "expected one of `All`, `Eq`, `Ne`, `Gt`, `Gte`, `Lt`, `Lte`, `In`, `Contains`, `Nin`, `Exists`, `Regex`, "
    "`ContainsAll`, `ElemMatch`, `Size`, `Text`, `Prefix`, `GeoBox`, `GeoNear`, `Type`, `Collated`, `And`, `Or`, "
    "`Not`";

// Reads `text` on both paths, requires both to succeed with the same filter.
DocumentFilter read_both(const std::string& text) {
  auto t = read_text_with(op_document_filter_deserialize_text, text);
  EXPECT_TRUE(t) << t.error().message();
  auto v = op_document_filter_from_value(*base::parse_json_strict(text));
  EXPECT_TRUE(v) << v.error().message();
  if (!t || !v) return {};
  EXPECT_EQ(*t, *v);
  return *t;
}

TEST(DocumentFilterRead, ShapesOfNamesAndBodies) {
  const std::string eq = "struct variant DocumentFilter::Eq";
  check_record_cases(
      {
          {R"("All")", "<ok>", "<ok>"},
          {R"({"All":null})", "<ok>", "<ok>"},
          {R"({"All":{}})", "invalid type: map, expected unit", "invalid type: map, expected unit"},
          {R"("Eq")", "invalid type: unit variant, expected struct variant",
           "invalid type: unit variant, expected struct variant"},
          {R"("Not")", "invalid type: unit variant, expected newtype variant",
           "invalid type: unit variant, expected newtype variant"},
          {R"({"eq":{"field":"a","value":1}})", ("unknown variant `eq`, " + kFilterNames).c_str(),
           ("unknown variant `eq`, " + kFilterNames).c_str()},
          {R"({"Eq":{"field":"a","value":1},"Ne":{"field":"a","value":1}})", "expected value",
           "invalid value: map, expected map with a single key"},
          {"{}", "expected value", "invalid value: map, expected map with a single key"},
          {"5", "expected value", "invalid type: integer `5`, expected string or map"},
          {R"({"Eq":5})", ("invalid type: integer `5`, expected " + eq).c_str(),
           "invalid type: integer `5`, expected struct variant"},
          {R"({"Eq":["age"]})", ("invalid length 1, expected " + eq + " with 2 elements").c_str(),
           "invalid type: sequence, expected struct variant"},
          {R"({"Eq":["age",30,1]})", "trailing characters", nullptr},
          {R"({"Regex":["a"]})", "invalid length 1, expected struct variant DocumentFilter::Regex with 3 elements",
           nullptr},
          {R"({"Eq":{"field":"a","field":"b","value":1}})", "duplicate field `field`", "<ok>"},
          {R"({"Eq":{"field":"a"}})", "missing field `value`", "missing field `value`"},
          {R"({"Eq":{}})", "missing field `field`", "missing field `field`"},
          {R"({"Collated":{}})", "missing field `collation`", "missing field `collation`"},
          {R"({"Exists":{"field":"a"}})", "missing field `exists`", "missing field `exists`"},
          {R"({"Regex":{"field":"a","pattern":"p","case_insensitive":null}})",
           "invalid type: unit value, expected a boolean", "invalid type: unit value, expected a boolean"},
          {R"({"And":{}})", "invalid type: map, expected a sequence", "invalid type: map, expected a sequence"},
          {R"({"And":[]})", "<ok>", "<ok>"},
      },
      op_document_filter_deserialize_text, op_document_filter_from_value);
}

TEST(DocumentFilterRead, FieldKindsAndOrder) {
  check_record_cases(
      {
          {R"({"Size":{"field":"a","size":3}})", "<ok>", "<ok>"},
          {R"({"Size":{"field":"a","size":-1}})", "invalid value: integer `-1`, expected u64",
           "invalid value: integer `-1`, expected u64"},
          {R"({"Size":{"field":"a","size":3.0}})", "invalid type: floating point `3.0`, expected u64",
           "invalid type: floating point `3.0`, expected u64"},
          {R"({"Size":{"field":"a","size":3e0}})", "invalid type: floating point `3.0`, expected u64", nullptr},
          // The text is read in the order written, the value in key order.
          {R"({"Size":{"size":-1,"field":5}})", "invalid value: integer `-1`, expected u64",
           "invalid type: integer `5`, expected a string"},
          {R"({"GeoNear":{"field":"p","center":[1],"radius_m":5}})", "invalid length 1, expected an array of length 2",
           "invalid length 1, expected an array of length 2"},
          {R"({"GeoNear":{"field":"p","center":[1,2,3],"radius_m":5}})", "trailing characters",
           "invalid length 3, expected fewer elements in array"},
          {R"({"Type":{"field":"a","types":["Integer"]}})",
           "unknown variant `Integer`, expected one of `string`, `number`, `integer`, `boolean`, `object`, `array`, "
           "`null`",
           "unknown variant `Integer`, expected one of `string`, `number`, `integer`, `boolean`, `object`, `array`, "
           "`null`"},
          {R"({"Type":{"field":"a","types":[]}})", "<ok>", "<ok>"},
          {R"({"Collated":{"collation":[true,false,true],"filter":"All"}})", "trailing characters",
           "invalid length 3, expected fewer elements in array"},
      },
      op_document_filter_deserialize_text, op_document_filter_from_value);
}

TEST(DocumentFilterRead, BuildsTypedOwnedTrees) {
  DocumentFilter f =
      read_both(R"({"Not":{"ElemMatch":{"field":"items","filter":{"Collated":{"collation":{"case_insensitive":true},)"
                R"("filter":{"Prefix":{"field":"sku","prefix":"AB"}}}}}}})");
  const auto& elem = std::get<FilterElemMatch>(std::get<FilterNot>(f.node).filter->node);
  EXPECT_EQ(elem.field, "items");
  const auto& coll = std::get<FilterCollated>(elem.filter->node);
  EXPECT_TRUE(coll.collation.case_insensitive);
  EXPECT_EQ(std::get<FilterPrefix>(coll.filter->node), (FilterPrefix{"sku", "AB", false}));

  EXPECT_EQ(read_both(R"({"Eq":{"field":"a","value":null}})"), DocumentFilter(FilterEq{"a", nullptr}));
  EXPECT_EQ(read_both(R"({"GeoNear":{"field":"p","center":[13,-52],"radius_m":500}})"),
            DocumentFilter(FilterGeoNear{"p", {13.0, -52.0}, 500.0}));
  EXPECT_EQ(read_both(R"({"Type":{"field":"a","types":["integer","null"]}})"),
            DocumentFilter(FilterType{"a", {FieldType::Integer, FieldType::Null}}));

  // Array bodies (text only): trailing fields with defaults may be left off.
  auto text = read_text_with(op_document_filter_deserialize_text, R"({"Text":["body","hello world"]})");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, DocumentFilter(FilterText{"body", "hello world", false}));
  auto eq = read_text_with(op_document_filter_deserialize_text, R"({"Eq":["age",30]})");
  ASSERT_TRUE(eq);
  EXPECT_EQ(*eq, DocumentFilter(FilterEq{"age", 30}));

  // A copy is deep: changing it leaves the original alone.
  DocumentFilter copy = f;
  std::get<FilterElemMatch>(std::get<FilterNot>(copy.node).filter->node).field = "other";
  EXPECT_EQ(std::get<FilterElemMatch>(std::get<FilterNot>(f.node).filter->node).field, "items");
  EXPECT_NE(copy, f);
}

TEST(DocumentFilterRead, NestingIsBoundedOnBothPaths) {
  auto chain = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "{\"Not\":";
    s += "\"All\"";
    s += std::string(n, '}');
    return s;
  };
  // 40 levels read (the document module refuses past 32 when it validates).
  EXPECT_TRUE(read_text_with(op_document_filter_deserialize_text, chain(40)));
  auto deep = read_text_with(op_document_filter_deserialize_text, chain(200));
  ASSERT_FALSE(deep);
  EXPECT_EQ(testing::strip_position(deep.error().message()), "recursion limit exceeded");

  // A parsed value has no parser limit behind it: the reader's own bound
  // refuses it instead of recursing 100000 levels.
  nlohmann::json value = "All";
  for (int i = 0; i < 100000; ++i) {
    nlohmann::json outer = nlohmann::json::object();
    outer["Not"] = std::move(value);
    value = std::move(outer);
  }
  auto r = op_document_filter_from_value(value);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "recursion limit exceeded");
}

}  // namespace
}  // namespace quorvyn::model
