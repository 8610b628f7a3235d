#include "cli/output/print.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorvyn::cli {
namespace {

using namespace protocol;

QuorvynResponse sample(ResponseData data) {
  QuorvynResponse r;
  r.request_id = "r1";
  r.data = std::move(data);
  r.diagnostics.route = "local";
  r.diagnostics.cache = "miss";
  r.diagnostics.region_id = "local";
  r.diagnostics.elapsed_ms = 3;
  return r;
}

std::string native(const QuorvynResponse& r) {
  std::ostringstream out;
  print_response_native(r, out);
  return out.str();
}

TEST(PrintTest, NativeRowsAndWarnings) {
  auto r = sample(ResponseRows{{"id", "name"}, {{"1", "a b"}, {"2", ""}}});
  r.diagnostics.module = ModuleKind::Sql;
  r.diagnostics.warnings = {"w1"};
  EXPECT_EQ(native(r),
            "request_id : r1\nstatus     : Ok\nroute      : local\ncache      : miss\nmodule     : sql\n"
            "region     : local\nelapsed_ms : 3\ncolumns    : id | name\nrow        : 1 | a b\nrow        : 2 | \n"
            "(2 row(s))\nwarning    : w1\n");
  auto empty = sample(ResponseRows{{"id"}, {}});
  EXPECT_NE(native(empty).find("module     : -\n"), std::string::npos);
  EXPECT_NE(native(empty).find("elapsed_ms : 3\ncolumns    : id\n(0 row(s))\n"), std::string::npos);
}

TEST(PrintTest, SummariesAndLossyBytes) {
  EXPECT_EQ(response_data_summary(ResponseEmpty{}), "Empty");
  EXPECT_EQ(response_data_summary(ResponseMessage{"hi"}), "Message(hi)");
  EXPECT_EQ(response_data_summary(ResponseRows{{"a", "b"}, {{"1", "2"}}}), "Rows(2 columns, 1 rows)");
  EXPECT_EQ(response_data_summary(ResponseCacheValue{}), "CacheValue(None)");
  EXPECT_EQ(response_data_summary(ResponseCacheValue{Bytes{'o', 0xFF, 'k'}}), "CacheValue(o\xEF\xBF\xBDk)");
  EXPECT_EQ(response_data_summary(ResponseCacheValues{{Bytes{'x'}, std::nullopt}}), "CacheValues(1 of 2 present)");
  EXPECT_EQ(response_data_summary(ResponseToon{"secret"}), "Toon(..)");
  EXPECT_EQ(response_data_summary(ResponseJson{nlohmann::json{{"a", 1}}}), "Json({\n  \"a\": 1\n})");
}

TEST(PrintTest, JsonEnvelope) {
  auto r = sample(ResponseCacheValues{{Bytes{'v'}, std::nullopt}});
  auto j = response_to_json(r);
  EXPECT_EQ(j.dump(),
            "{\"cache\":\"miss\",\"data\":{\"count\":2,\"kind\":\"cache_values\",\"values\":[{\"present\":true,"
            "\"value\":\"v\"},{\"present\":false}]},\"elapsed_ms\":3,\"module\":null,\"region\":\"local\","
            "\"request_id\":\"r1\",\"route\":\"local\",\"status\":\"ok\",\"warnings\":[]}");
  auto raw = response_to_json(sample(ResponseJson{nlohmann::json{{"b", 1}, {"a", 2}}}));
  EXPECT_EQ(raw["data"].dump(), "{\"a\":2,\"b\":1}");
  EXPECT_EQ(cli_json_pretty(nlohmann::json::object({{"e", nlohmann::json::array()}, {"o", nlohmann::json::object()}})),
            "{\n  \"e\": [],\n  \"o\": {}\n}");
}

}  // namespace
}  // namespace quorvyn::cli
