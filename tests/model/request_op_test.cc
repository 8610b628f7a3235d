#include "model/request_op.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/op_test_util.h"

namespace quorvyn::model {
namespace {

using testing::error_of;
using testing::has_position;
using testing::op_from_text;
using testing::op_from_value;
using testing::strip_position;

const SqlQuery& as_query(const RequestOp& op) { return std::get<SqlQuery>(std::get<SqlOp>(op)); }

TEST(RequestOpRead, SqlQueryReadsInEveryForm) {
  const std::string text = R"({"Sql":{"Query":{"sql":"select 1"}}})";
  base::Result<RequestOp> reads[] = {op_from_value(text), op_from_text(text, base::JsonInput::Bytes),
                                     op_from_text(text, base::JsonInput::Text)};
  for (auto& r : reads) {
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(op_family(*r), OpFamily::Sql);
    EXPECT_EQ(as_query(*r).sql, "select 1");
    EXPECT_TRUE(as_query(*r).params.empty());
  }
  auto spaced = op_from_text(" \t{\n \"Sql\" :\r\n { \"Query\"\t: { \"sql\" : \"select 1\" } } \n} \n");
  ASSERT_TRUE(spaced) << spaced.error().message();
  EXPECT_EQ(as_query(*spaced).sql, "select 1");
}

TEST(RequestOpRead, ExecKeepsParamsAsGiven) {
  auto r = op_from_text(R"({"Sql":{"Exec":{"params":[1,"a",{"b":[null,true]}],"sql":"x","other":[{}]}}})");
  ASSERT_TRUE(r) << r.error().message();
  const auto& exec = std::get<SqlExec>(std::get<SqlOp>(*r));
  ASSERT_EQ(exec.params.size(), 3u);
  EXPECT_EQ(exec.params[2], nlohmann::json::parse(R"({"b":[null,true]})"));
}

// Messages shared by both forms (the text form may add a position).
struct Case {
  const char* text;
  const char* value_error;  // nullptr: reads in the value form
  const char* text_error;   // nullptr: reads in the text form
};

TEST(RequestOpRead, FramingErrors) {
  const std::string families = "one of `Sql`, `Document`, `Cache`, `Vector`, `Graph`, `Llm`, `Admin`, `TwoPc`";
  const std::string unknown_sql = "unknown variant `sql`, expected " + families;
  const std::vector<Case> cases = {
      {R"("Sql")", "invalid type: unit variant, expected newtype variant",
       "invalid type: unit variant, expected newtype variant"},
      {R"("sql")", unknown_sql.c_str(), unknown_sql.c_str()},
      {R"({"sql":{"Query":{"sql":"x"}}})", unknown_sql.c_str(), unknown_sql.c_str()},
      {"{}", "invalid value: map, expected map with a single key", "expected value"},
      {"null", "invalid type: null, expected string or map", "expected value"},
      {"true", "invalid type: boolean `true`, expected string or map", "expected value"},
      {"5", "invalid type: integer `5`, expected string or map", "expected value"},
      {"[]", "invalid type: sequence, expected string or map", "expected value"},
      {R"({"Sql":{"Query":{"sql":"x"}},"Llm":"Schema"})", "invalid value: map, expected map with a single key",
       "expected value"},
      {R"({"Sql":5,"Nope":1})", "invalid value: map, expected map with a single key", "expected value"},
      {R"({"Sql":5})", "invalid type: integer `5`, expected string or map", "expected value"},
      {R"({"Sql":{}})", "invalid value: map, expected map with a single key", "expected value"},
      {R"({"Sql":"Query"})", "invalid type: unit variant, expected struct variant",
       "invalid type: unit variant, expected struct variant"},
      {R"({"Sql":{"Select":{}}})", "unknown variant `Select`, expected `Query` or `Exec`",
       "unknown variant `Select`, expected `Query` or `Exec`"},
      {R"({"Sql":{"Query":["select 1"]}})", "invalid type: sequence, expected struct variant", nullptr},
      {R"({"Sql":{"Query":5}})", "invalid type: integer `5`, expected struct variant",
       "invalid type: integer `5`, expected struct variant SqlOp::Query"},
      {R"({"Sql":{"Query":{"sql":"x","params":null}}})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence"},
      {R"({"Sql":{"Query":{"params":5,"sql":1}}})", "invalid type: integer `5`, expected a sequence",
       "invalid type: integer `5`, expected a sequence"},
      {R"({"Sql":{"Query":{"sql":1,"params":5}}})", "invalid type: integer `5`, expected a sequence",
       "invalid type: integer `1`, expected a string"},
      {R"({"Sql":{"Query":{}}})", "missing field `sql`", "missing field `sql`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = op_from_value(c.text);
    if (c.value_error) {
      ASSERT_FALSE(v);
      EXPECT_EQ(v.error().message(), c.value_error);
      EXPECT_FALSE(has_position(v.error().message()));
    } else {
      EXPECT_TRUE(v) << v.error().message();
    }
    auto t = op_from_text(c.text);
    if (c.text_error) {
      ASSERT_FALSE(t);
      EXPECT_EQ(strip_position(t.error().message()), c.text_error);
    } else {
      EXPECT_TRUE(t) << t.error().message();
    }
  }
}

TEST(RequestOpRead, PositionsOfTextErrors) {
  // A bare family or variant name carries no position; the envelope adds one.
  EXPECT_EQ(error_of(op_from_text(R"("Sql")")), "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(error_of(op_from_text(R"({"Admin":"ClusterJoin"})")),
            "invalid type: unit variant, expected struct variant");
  EXPECT_EQ(error_of(op_from_text(R"({"sql":1})")),
            "unknown variant `sql`, expected one of `Sql`, `Document`, `Cache`, `Vector`, `Graph`, `Llm`, "
            "`Admin`, `TwoPc` at line 1 column 6");
  EXPECT_EQ(error_of(op_from_text("{}")), "expected value at line 1 column 2");
  EXPECT_EQ(error_of(op_from_text("")), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(strip_position(error_of(op_from_text(R"({"Sql")"))), "EOF while parsing an object");
  EXPECT_EQ(strip_position(error_of(op_from_text(R"({"Sql" 1})"))), "expected `:`");
  EXPECT_EQ(strip_position(error_of(op_from_text(R"({1:2})"))), "key must be a string");
  EXPECT_EQ(strip_position(error_of(op_from_text(R"({"Sql":{"Query":{"sql":"x"}})"))), "EOF while parsing an object");
  EXPECT_EQ(strip_position(error_of(op_from_text(R"({"Sql":{"Query":{"sql":"x"}}} x)"))), "trailing characters");
  EXPECT_TRUE(op_from_text("{\"Sql\":{\"Query\":{\"sql\":\"x\"}}} \n\t"));
}

TEST(RequestOpRead, ByteInputChecksUtf8) {
  const std::string text = "{\"Sql\":{\"Query\":{\"sql\":\"\xff\"}}}";
  EXPECT_EQ(strip_position(error_of(op_from_text(text, base::JsonInput::Bytes))), "invalid unicode code point");
}

TEST(RequestOpRead, NestingLimit) {
  // The operation, family, variant and record take four levels; 128 may be open.
  auto nested = [](int n) {
    return R"({"Sql":{"Query":{"sql":"x","params":[)" + std::string(n, '[') + std::string(n, ']') + "]}}}";
  };
  EXPECT_TRUE(op_from_text(nested(124)));
  EXPECT_EQ(strip_position(error_of(op_from_text(nested(125)))), "recursion limit exceeded");
}

TEST(RequestOpRead, PendingFamiliesAreRefused) {
  for (const char* text : {R"({"Cache":"Ping"})", R"({"Vector":"ListCollections"})", R"({"Graph":"ListGraphs"})"}) {
    SCOPED_TRACE(text);
    base::Result<RequestOp> reads[] = {op_from_value(text), op_from_text(text)};
    for (auto& r : reads) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind(), base::EngineError::Kind::InvalidRequest);
      EXPECT_NE(r.error().message().find("operation family is not available in this build"), std::string::npos);
    }
  }
  // The shape of a bare name is judged first.
  EXPECT_EQ(error_of(op_from_text(R"("Document")")), "invalid type: unit variant, expected newtype variant");
}

TEST(RequestOpRead, FieldReadLeavesTheRest) {
  const std::string text = R"({"Admin":"Ping"}, "next")";
  base::JsonText t(text);
  auto op = op_request_op_field_read(t);
  ASSERT_TRUE(op) << op.error().message();
  EXPECT_TRUE(std::holds_alternative<AdminPing>(std::get<AdminOp>(*op)));
  EXPECT_EQ(t.peek(), ',');
}

}  // namespace
}  // namespace quorvyn::model
