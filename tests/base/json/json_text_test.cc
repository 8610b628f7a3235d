#include "base/json/json_text.h"

#include <string>

#include <gtest/gtest.h>

#include "base/json/json.h"

namespace quorvyn::base {
namespace {

std::string parse_error(std::string_view text, JsonParseOptions options = {}) {
  auto v = parse_json_strict(text, options);
  if (v) return "ok: " + json_dump(*v);
  EXPECT_EQ(v.error().kind(), base::EngineError::Kind::Serde);
  return v.error().message();
}

std::string nested_arrays(int depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JsonText, SyntaxFaultsGiveTheirTextsWithLineAndColumn) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{\"a\":1} {}", "trailing characters at line 1 column 9"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"[1,x]", "expected value at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"[\n  1,\n]", "trailing comma at line 3 column 1"},
      {"{\n\"a\": tru }", "expected ident at line 2 column 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(JsonText, NestingLimitIs128Levels) {
  EXPECT_EQ(parse_error(nested_arrays(128)), "ok: " + nested_arrays(128));
  EXPECT_EQ(parse_error(nested_arrays(129)), "recursion limit exceeded at line 1 column 129");
  // Objects count the same as arrays, and skipped values obey the limit too.
  std::string deep_objects;
  for (int i = 0; i < 129; ++i) deep_objects += "{\"a\":";
  deep_objects += "1" + std::string(129, '}');
  EXPECT_EQ(parse_error(deep_objects), "recursion limit exceeded at line 1 column 641");
  // A much deeper text fails the same way instead of exhausting the stack.
  EXPECT_EQ(parse_error(nested_arrays(200000)), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonText, ByteInputRefusesInvalidUtf8) {
  const std::string bad[] = {"\"a\xff\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe2\x82\""};
  for (const auto& text : bad) {
    auto v = parse_json_strict(text);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error().message(), "invalid unicode code point at line 1 column " + std::to_string(text.size()));
  }
  EXPECT_EQ(parse_error("{\"k\xff\":1}"), "invalid unicode code point at line 1 column 5");
  // Text input is already known to be UTF-8 and is taken as it stands.
  auto v = parse_json_strict("\"a\xff\"", {.input = JsonInput::Text});
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->get<std::string>(), "a\xff");
  // Valid multi-byte sequences and escapes pass.
  EXPECT_EQ(parse_error("\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\\u00e9\\ud83d\\ude00\""),
            "ok: \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9\xf0\x9f\x98\x80\"");
}

TEST(JsonText, DuplicateKeysOfFreeFormValues) {
  // The free-form rule keeps the last value; a caller may refuse repeats instead.
  EXPECT_EQ(parse_error("{\"a\":1,\"b\":{\"x\":1,\"x\":2},\"a\":3}"), "ok: {\"a\":3,\"b\":{\"x\":2}}");
  EXPECT_EQ(parse_error("{\"a\":1,\"a\":2}", {.duplicates = JsonDuplicateKeys::Refuse}),
            "duplicate field `a` at line 1 column 10");
}

TEST(JsonText, ValuesKeepKeysInByteOrderAndNumberKinds) {
  auto v = parse_json_strict(
      R"({"b":1,"a":-1,"\u00e9":1.0,"B":-0,"Z":18446744073709551616,"c":1e2,"d":"\"\\\/\b\f\n\r\t"})");
  ASSERT_TRUE(v.has_value()) << v.error().message();
  std::vector<std::string> keys;
  for (const auto& [k, _] : v->items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "Z", "a", "b", "c", "d", "\xc3\xa9"}));
  EXPECT_TRUE((*v)["b"].is_number_unsigned());
  EXPECT_TRUE((*v)["a"].is_number_integer());
  EXPECT_EQ((*v)["a"].get<std::int64_t>(), -1);
  EXPECT_TRUE((*v)["\xc3\xa9"].is_number_float());
  EXPECT_TRUE((*v)["B"].is_number_float());  // "-0" is a float
  EXPECT_TRUE((*v)["Z"].is_number_float());  // past u64
  EXPECT_EQ((*v)["c"].get<double>(), 100.0);
  EXPECT_EQ((*v)["d"].get<std::string>(), "\"\\/\b\f\n\r\t");
  auto tiny = parse_json_strict("[1e-400,-9223372036854775808,-9223372036854775809,18446744073709551615]");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ((*tiny)[0].get<double>(), 0.0);
  EXPECT_EQ((*tiny)[1].get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE((*tiny)[2].is_number_float());
  EXPECT_EQ((*tiny)[3].get<std::uint64_t>(), UINT64_MAX);
}

TEST(JsonText, DumpNeverThrows) {
  nlohmann::json v = {{"k", std::string("bad \xff byte")}, {"n", 1.0}};
  EXPECT_EQ(json_dump(v), "{\"k\":\"bad \xef\xbf\xbd byte\",\"n\":1.0}");
}

TEST(JsonText, StrictEqualityTellsIntegersFromFloats) {
  using nlohmann::json;
  EXPECT_TRUE(json(1) == json(1.0));  // why the strict form exists
  EXPECT_FALSE(json_strict_equal(json(1), json(1.0)));
  EXPECT_TRUE(json_strict_equal(json(1u), json(1)));
  EXPECT_FALSE(json_strict_equal(json(-1), json(UINT64_MAX)));
  EXPECT_TRUE(json_strict_equal(json::parse(R"({"a":[1,{"b":null}]})"), json::parse(R"({"a":[1,{"b":null}]})")));
  EXPECT_FALSE(json_strict_equal(json::parse(R"({"a":[1,{"b":null}]})"), json::parse(R"({"a":[1,{"c":null}]})")));
  EXPECT_FALSE(json_strict_equal(json::parse(R"([1,2])"), json::parse(R"([1,2.0])")));
}

TEST(JsonText, PullReadingLeavesTheCursorAfterTheValue) {
  JsonText t(R"(  {"x":[1,{"y":2}]}  , "next")");
  ASSERT_TRUE(t.skip_value().has_value());
  EXPECT_EQ(t.text().substr(t.offset()), "  , \"next\"");
  EXPECT_EQ(t.peek(), ',');
  t.bump();
  auto s = JsonStringReader{}.read(t);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(*s, "next");
  EXPECT_TRUE(t.finish().has_value());
}

TEST(JsonText, NodeNestingDepthWithoutRecursion) {
  nlohmann::json deep = nlohmann::json::array();
  for (int i = 1; i < 20000; ++i) {
    nlohmann::json outer = nlohmann::json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  EXPECT_EQ(json_nesting_depth(deep), kJsonMaxDepth + 1);
  EXPECT_EQ(json_nesting_depth(deep, 1000000), 20000);
  EXPECT_EQ(json_nesting_depth(nlohmann::json(5)), 0);
  EXPECT_FALSE(JsonNode(deep).check_nesting().has_value());
}

}  // namespace
}  // namespace quorvyn::base
