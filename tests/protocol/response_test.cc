#include "protocol/response.h"

#include <gtest/gtest.h>

namespace quorvyn::protocol {
namespace {

std::string read_error(std::string_view text) {
  auto r = response_read_json(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().message();
}

TEST(ResponseTest, SuccessEmptyWritesExactText) {
  auto r = response_success("r", ResponseEmpty{});
  EXPECT_EQ(
      response_write_json(r),
      R"({"request_id":"r","status":"ok","data":"Empty","diagnostics":{"module":null,"region_id":"","route":"","cache":"","elapsed_ms":0,"warnings":[]}})");
}

TEST(ResponseTest, RoundTripsEveryPayloadAndDiagnostic) {
  std::vector<ResponseData> payloads = {
      ResponseEmpty{},
      ResponseMessage{"hi \"x\"\n"},
      ResponseRows{{"a", "b"}, {{"1", "2"}, {"3"}}},
      ResponseDocuments{{nlohmann::json::parse(R"({"b":1,"a":[true,null]})"), 5}},
      ResponseCacheValue{std::nullopt},
      ResponseCacheValue{Bytes{}},
      ResponseCacheValues{{std::nullopt, Bytes{104, 105}, std::nullopt}},
      ResponseToon{"t"},
      ResponseJson{nlohmann::json::parse(R"({"k":[1,2.5,"s"]})")},
  };
  for (const auto& p : payloads) {
    auto r = response_success("id", p);
    r.status = ResponseStatus::NotImplemented;
    r.diagnostics.module = ModuleKind::Cluster;
    r.diagnostics.elapsed_ms = static_cast<unsigned __int128>(1) << 100;
    r.diagnostics.warnings = {"w1", "w2"};
    r.diagnostics.index_used = false;
    r.diagnostics.rows_returned = 18446744073709551615ull;
    r.diagnostics.resolved_sql = "select 1";
    r.diagnostics.local_only = true;
    auto text = response_write_json(r);
    auto back = response_read_json(text);
    ASSERT_TRUE(back.has_value()) << text << " " << back.error().message();
    EXPECT_EQ(*back, r) << text;
  }
}

TEST(ResponseTest, WriterFormsOfPayloads) {
  std::string out;
  response_data_write_json(ResponseCacheValues{{std::nullopt, Bytes{104, 105}, std::nullopt}}, out);
  EXPECT_EQ(out, R"({"CacheValues":[null,[104,105],null]})");
  out.clear();
  response_data_write_json(ResponseRows{}, out);
  EXPECT_EQ(out, R"({"Rows":{"columns":[],"rows":[]}})");
  auto r = response_success("x", ResponseEmpty{});
  r.diagnostics.elapsed_ms = static_cast<unsigned __int128>(1) << 64;
  EXPECT_NE(response_write_json(r).find("\"elapsed_ms\":18446744073709551616,"), std::string::npos);
}

TEST(ResponseTest, ReaderAcceptsAlternativeForms) {
  const char* diag = R"({"region_id":"","route":"","cache":"","elapsed_ms":7,"warnings":[],"extra":{"x":[1]}})";
  auto a = response_read_json(
      std::string(R"({"status":{"ok":null},"extra":{"a":{}},"request_id":"r","data":{"Empty":null},"diagnostics":)") +
      diag + "}");
  ASSERT_TRUE(a.has_value()) << a.error().message();
  EXPECT_FALSE(a->diagnostics.module.has_value());
  EXPECT_FALSE(a->diagnostics.local_only);
  EXPECT_EQ(a->diagnostics.elapsed_ms, 7u);

  auto b = response_read_json(R"(["r","error",{"Rows":[["c"],[["1"]]]},[null,"reg","","",0,["w"]]])");
  ASSERT_TRUE(b.has_value()) << b.error().message();
  EXPECT_EQ(b->status, ResponseStatus::Error);
  EXPECT_EQ(std::get<ResponseRows>(b->data).rows.size(), 1u);
  EXPECT_EQ(b->diagnostics.region_id, "reg");

  auto c = response_read_json(
      R"({"request_id":"r","status":"ok","data":"Empty","diagnostics":{"module":"Sql","region_id":"","route":"","cache":"","elapsed_ms":340282366920938463463374607431768211455,"warnings":[],"plan":null}})");
  ASSERT_TRUE(c.has_value()) << c.error().message();
  EXPECT_EQ(c->diagnostics.elapsed_ms, ~static_cast<unsigned __int128>(0));
  EXPECT_EQ(c->diagnostics.module, ModuleKind::Sql);
}

TEST(ResponseTest, ReaderErrors) {
  const std::string d = R"({"region_id":"","route":"","cache":"","elapsed_ms":0,"warnings":[]})";
  auto with = [&](std::string data, std::string diag) {
    return R"({"request_id":"r","status":"ok","data":)" + data + R"(,"diagnostics":)" + diag + "}";
  };
  struct Case {
    std::string text;
    std::string prefix;
  };
  std::vector<Case> cases = {
      {with("\"Rows\"", d), "invalid type: unit variant, expected struct variant"},
      {with("\"Message\"", d), "invalid type: unit variant, expected newtype variant"},
      {with(R"({"CacheValue":[256]})", d), "invalid value: integer `256`, expected u8"},
      {with("\"Empty\"", R"({"route":"","cache":"","elapsed_ms":0,"warnings":[]})"), "missing field `region_id`"},
      {with("\"Empty\"", R"({"region_id":"","route":"","cache":"","elapsed_ms":0,"warnings":[],"local_only":null})"),
       "invalid type: unit value, expected a boolean"},
      {with("\"Empty\"", R"({"region_id":"","route":"","cache":"","elapsed_ms":-1,"warnings":[]})"),
       "number out of range"},
      {with(
           "\"Empty\"",
           R"({"region_id":"","route":"","cache":"","elapsed_ms":340282366920938463463374607431768211456,"warnings":[]})"),
       "number out of range"},
      {R"({"request_id":"r","request_id":"s"})", "duplicate field `request_id`"},
      {R"({"request_id":"r","status":"fine"})",
       "unknown variant `fine`, expected one of `ok`, `not_implemented`, `error`"},
      {R"(["r","ok"])", "invalid length 2, expected struct QuorvynResponse with 4 elements"},
      {R"(5)", "invalid type: integer `5`, expected struct QuorvynResponse"},
      {with("\"Empty\"", d) + " {}", "trailing characters"},
      {R"({"status":"ok","data":"Empty","diagnostics":)" + d + "}", "missing field `request_id`"},
  };
  for (const auto& c : cases) {
    auto e = read_error(c.text);
    EXPECT_EQ(e.substr(0, c.prefix.size()), c.prefix) << c.text << " -> " << e;
    EXPECT_NE(e.find(" at line "), std::string::npos) << e;
  }
}

TEST(ResponseTest, NestingLimit) {
  auto nest = [](int levels) {
    // The response object is level 1, diagnostics' warnings none; the Json
    // payload object is level 2, its value level 3.
    std::string v(levels - 2, '[');
    v += std::string(levels - 2, ']');
    return R"({"request_id":"r","status":"ok","data":{"Json":)" + v +
           R"(},"diagnostics":{"region_id":"","route":"","cache":"","elapsed_ms":0,"warnings":[]}})";
  };
  EXPECT_TRUE(response_read_json(nest(127)).has_value());
  EXPECT_EQ(read_error(nest(128)).substr(0, 24), "recursion limit exceeded");
}

TEST(ResponseTest, ProtocolVersionForms) {
  std::string out;
  protocol_version_write_json({1, 0}, out);
  EXPECT_EQ(out, R"({"major":1,"minor":0})");
  EXPECT_EQ(protocol_version_read_json("[2,3]").value(), (ProtocolVersion{2, 3}));
  EXPECT_EQ(protocol_version_read_json(R"({"major":1})").error().message().substr(0, 21), "missing field `minor`");
}

}  // namespace
}  // namespace quorvyn::protocol
