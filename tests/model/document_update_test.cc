#include "model/document_update.h"

#include <gtest/gtest.h>

#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_text_cases;
using testing::read_text_with;

TEST(DocumentUpdateRead, Forms) {
  for (const char* text : {"{}", "[]", R"({"$set":{"a":1}})"}) {
    SCOPED_TRACE(text);
    auto r = read_text_with(op_document_update_deserialize_a, text);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, DocumentUpdate{});
  }
  auto r = read_text_with(op_document_update_deserialize_a,
                          R"({"set":{"b":1,"a":2,"b":3},"$set":{"z":0},"unset":["x","x"],"pop":{"l":"last"},)"
                          R"("slice":{"s":-3},"insert":{"i":[0,[1]]},"inc":{"n":1},"push":{"p":[1]},)"
                          R"("add_to_set":{"t":"v"},"pull":{"u":null}})");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->set, (std::map<std::string, nlohmann::json>{{"a", 2}, {"b", 3}}));
  EXPECT_EQ(r->unset, (std::vector<std::string>{"x", "x"}));
  EXPECT_EQ(r->pop.at("l"), ArrayEnd::Last);
  EXPECT_EQ(r->slice.at("s"), -3);
  EXPECT_EQ(r->insert.at("i"), (ArrayInsert{0, {1}}));
  EXPECT_TRUE(r->pull.at("u").is_null());
  auto three = read_text_with(op_document_update_deserialize_a, R"([{"a":1},{"n":2},["x"]])");
  ASSERT_TRUE(three) << three.error().message();
  EXPECT_EQ(three->unset, std::vector<std::string>{"x"});
  EXPECT_TRUE(three->pop.empty());

  check_text_cases(
      {
          {R"({"set":{},"set":{}})", "duplicate field `set`"},
          {R"({"set":null})", "invalid type: unit value, expected a map"},
          {R"({"unset":"a"})", "invalid type: string \"a\", expected a sequence"},
          {R"({"pop":{"l":"LAST"}})", "unknown variant `LAST`, expected `first` or `last`"},
          {R"({"slice":{"s":2.5}})", "invalid type: floating point `2.5`, expected i64"},
          {"[{},{},[],{},{},{},{},{},{},1]", "trailing characters"},
          {"1", "invalid type: integer `1`, expected struct DocumentUpdate"},
      },
      op_document_update_deserialize_a);
  auto ten = base::read_json_value<DocumentUpdate>(*base::parse_json_strict("[{},{},[],{},{},{},{},{},{},1]"));
  ASSERT_FALSE(ten);
  EXPECT_EQ(ten.error().message(), "invalid length 10, expected fewer elements in array");
  EXPECT_EQ(op_document_update_field_id("set"), 0u);
  EXPECT_EQ(op_document_update_field_id("slice"), 8u);
  EXPECT_EQ(op_document_update_field_id("$set"), 9u);
}

TEST(ReturnDocumentRead, Forms) {
  auto a = read_text_with(op_return_document_deserialize, R"("After")");
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, ReturnDocument::After);
  auto b = read_text_with(op_return_document_deserialize, R"({"After":null})");
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, ReturnDocument::After);
  check_text_cases(
      {
          {R"("after")", "unknown variant `after`, expected one of `None`, `Before`, `After`"},
          {"null", "expected value"},
          {R"({"Before":true})", "invalid type: boolean `true`, expected unit"},
          {R"({"Before":null,"After":null})", "expected value"},
          {"{}", "expected value"},
          {"{1:null}", "key must be a string"},
      },
      op_return_document_deserialize);
}

}  // namespace
}  // namespace quorvyn::model
