#include "protocol/output_render.h"

#include <gtest/gtest.h>

namespace quorvyn::protocol {
namespace {

std::string toon(ResponseData d) { return proto_render_response_text(d); }

TEST(OutputRenderTest, FormatStep) {
  auto r = response_success("id", ResponseRows{{"a"}, {{"1"}}});
  r.diagnostics.route = "x";
  EXPECT_EQ(proto_apply_output_format(r, model::OutputFormat::Native).value(), r);
  auto md = proto_apply_output_format(r, model::OutputFormat::Markdown).value();
  EXPECT_EQ(md.status, ResponseStatus::NotImplemented);
  EXPECT_EQ(std::get<ResponseMessage>(md.data).text, "Markdown formatting not implemented yet");
  EXPECT_EQ(md.diagnostics, r.diagnostics);
  auto js =
      proto_apply_output_format(response_success("i", ResponseCacheValue{Bytes{104, 105}}), model::OutputFormat::Json);
  EXPECT_EQ(std::get<ResponseJson>(js->data).value,
            nlohmann::json::parse(R"({"cache_value_present":true,"cache_value":[104,105]})"));
  auto absent = proto_apply_output_format(response_success("i", ResponseCacheValue{}), model::OutputFormat::Json);
  EXPECT_EQ(std::get<ResponseJson>(absent->data).value, nlohmann::json::parse(R"({"cache_value_present":false})"));
  auto t = proto_apply_output_format(response_success("i", ResponseToon{"x"}), model::OutputFormat::Json);
  EXPECT_EQ(std::get<ResponseJson>(t->data).value, nlohmann::json::parse(R"({"toon":"x"})"));
}

TEST(OutputRenderTest, ToonTexts) {
  EXPECT_EQ(toon(ResponseEmpty{}), "empty: true");
  EXPECT_EQ(toon(ResponseMessage{"a\r\nb"}), "message: a  b");
  EXPECT_EQ(toon(ResponseRows{{"x", "y"}, {}}), "rows[0]{x,y}");
  EXPECT_EQ(toon(ResponseDocuments{{nlohmann::json::parse(R"({"b":1,"a":"p,q"})"), 5}}),
            "documents[2]{a,b}\n\"p,q\",1\n,");
  EXPECT_EQ(toon(ResponseDocuments{}), "documents[0]{}");
  EXPECT_EQ(toon(ResponseCacheValues{{Bytes{'v'}, std::nullopt}}), "values[2]{index,value}\n0,v\n1,(none)");
  EXPECT_EQ(toon(ResponseCacheValue{Bytes{0xff, 'a'}}),
            "value: \xEF\xBF\xBD"
            "a");
  EXPECT_EQ(toon(ResponseJson{nlohmann::json::parse(R"({"n":null,"s":"t"})")}), "result:\n  n: \n  s: t");
  EXPECT_EQ(toon(ResponseJson{"plain"}), "result: plain");
  EXPECT_EQ(toon(ResponseJson{nlohmann::json::object()}), "result:");
  EXPECT_EQ(proto_toon_quote_field(" a"), "\" a\"");
  EXPECT_EQ(proto_toon_quote_field("a\"b"), "\"a\"\"b\"");
}

}  // namespace
}  // namespace quorvyn::protocol
