#include "base/json/json.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace quorvyn::base {
namespace {

// --- Sample declarations, shaped like the system's own records ---------------------

struct Principal {
  std::string username;
  std::vector<std::string> roles;
  std::map<std::string, std::vector<std::string>> database_grants;
};

const RecordSpec<Principal>& json_reader(JsonTag<Principal>) {
  static const auto spec = RecordSpec<Principal>("Principal")
                               .required("username", &Principal::username)
                               .required("roles", &Principal::roles)
                               .optional("database_grants", &Principal::database_grants);
  return spec;
}

struct LlmOptions {
  std::optional<std::uint64_t> max_rows;
  bool redact_sensitive = false;
  bool include_schema = false;
};

const RecordSpec<LlmOptions>& json_reader(JsonTag<LlmOptions>) {
  static const auto spec = RecordSpec<LlmOptions>("LlmOptions")
                               .optional("max_rows", &LlmOptions::max_rows)
                               .required("redact_sensitive", &LlmOptions::redact_sensitive)
                               .required("include_schema", &LlmOptions::include_schema);
  return spec;
}

enum class OutputFormat { Native, Json, Toon, Markdown };
enum class ReadConsistency { LocalFast, Eventual, ReadYourWrites, StrongPrimary };

const EnumSpec<OutputFormat>& json_reader(JsonTag<OutputFormat>) {
  static const auto spec = EnumSpec<OutputFormat>("OutputFormat")
                               .unit("native", OutputFormat::Native)
                               .unit("json", OutputFormat::Json)
                               .unit("toon", OutputFormat::Toon)
                               .unit("markdown", OutputFormat::Markdown);
  return spec;
}

const EnumSpec<ReadConsistency>& json_reader(JsonTag<ReadConsistency>) {
  static const auto spec = EnumSpec<ReadConsistency>("ReadConsistency")
                               .unit("local_fast", ReadConsistency::LocalFast)
                               .unit("eventual", ReadConsistency::Eventual)
                               .unit("read_your_writes", ReadConsistency::ReadYourWrites)
                               .unit("strong_primary", ReadConsistency::StrongPrimary);
  return spec;
}

struct Options {
  OutputFormat output = OutputFormat::Native;
  ReadConsistency consistency = ReadConsistency::StrongPrimary;
  std::optional<std::uint64_t> timeout_ms;
  std::optional<LlmOptions> llm;
  std::optional<std::string> txn;
};

const RecordSpec<Options>& json_reader(JsonTag<Options>) {
  static const auto spec = RecordSpec<Options>("Options")
                               .optional("output", &Options::output)
                               .optional("consistency", &Options::consistency)
                               .optional("timeout_ms", &Options::timeout_ms)
                               .optional("llm", &Options::llm)
                               .optional("txn", &Options::txn);
  return spec;
}

struct Ping {};
struct Upsert {
  std::string collection;
  std::string id;
};
using VectorOp = std::variant<Ping, Upsert, std::uint64_t>;

const EnumSpec<VectorOp>& vector_op_reader() {
  static const auto spec =
      EnumSpec<VectorOp>("VectorOp")
          .unit("Ping", VectorOp{Ping{}})
          .record("Upsert",
                  RecordSpec<Upsert>("Upsert").required("collection", &Upsert::collection).required("id", &Upsert::id))
          .newtype("Search", json_int<std::uint64_t>());
  return spec;
}

struct Numbers {
  std::uint8_t a = 0;
  std::int64_t b = 0;
  std::uint64_t c = 0;
  double d = 0;
  std::size_t e = 0;
};

const RecordSpec<Numbers>& numbers_reader() {
  static const auto spec = RecordSpec<Numbers>("Numbers")
                               .optional("a", &Numbers::a)
                               .optional("b", &Numbers::b)
                               .optional("c", &Numbers::c)
                               .optional("d", &Numbers::d)
                               .optional("e", &Numbers::e, json_usize());
  return spec;
}

struct Tree {
  std::vector<Tree> children;
  nlohmann::json payload;
};

const RecordSpec<Tree>& tree_reader() {
  static const auto spec = RecordSpec<Tree>("Tree")
                               .optional("c", &Tree::children, json_vector(json_lazy(&tree_reader)))
                               .optional("p", &Tree::payload);
  return spec;
}

// --- Helpers: the same input through both sources ------------------------------

template <typename R>
std::string text_error(std::string_view text, const R& reader) {
  auto v = read_json_text(text, reader);
  if (v) return "ok";
  EXPECT_EQ(v.error().kind(), base::EngineError::Kind::Serde);
  return v.error().message();
}

template <typename R>
std::string value_error(std::string_view text, const R& reader) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return "unparsable: " + parsed.error().message();
  auto v = read_json_value(*parsed, reader);
  if (v) return "ok";
  EXPECT_EQ(v.error().kind(), base::EngineError::Kind::Serde);
  return v.error().message();
}

// The usual case: both sources fail with the same message, text adding its position.
template <typename R>
void expect_both(std::string_view text, const R& reader, std::string_view message, std::string_view position) {
  EXPECT_EQ(text_error(text, reader), std::string(message) + " at " + std::string(position)) << text;
  EXPECT_EQ(value_error(text, reader), message) << text;
}

const JsonDefaultReader<Principal> kPrincipal{};
const JsonDefaultReader<Options> kOptions{};

// --- Records -------------------------------------------------------------------

TEST(JsonRecord, ObjectFormReadsMembersInAnyOrderFromBothSources) {
  const std::string text = R"({"roles":["admin","app","admin"],"extra":{"a":[1,{"b":[null,[],{}]}],"c":null},)"
                           R"("database_grants":{"zeta":["r"],"alpha":["w"],"alpha":["x"]},"username":"ann"})";
  auto from_text = read_json_text<Principal>(text);
  auto from_value = read_json_value<Principal>(*parse_json_strict(text));
  for (const auto* p : {&from_text, &from_value}) {
    ASSERT_TRUE(p->has_value()) << p->error().message();
    EXPECT_EQ((*p)->username, "ann");
    EXPECT_EQ((*p)->roles, (std::vector<std::string>{"admin", "app", "admin"}));
    ASSERT_EQ((*p)->database_grants.size(), 2u);
    EXPECT_EQ((*p)->database_grants.begin()->first, "alpha");
    EXPECT_EQ((*p)->database_grants.at("alpha"), std::vector<std::string>{"x"});  // the later list wins
  }
}

TEST(JsonRecord, ArrayFormTakesFieldsInDeclarationOrder) {
  auto p = read_json_text<Principal>(R"(["ann",["app"]])");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->username, "ann");
  EXPECT_TRUE(p->database_grants.empty());
  auto q = read_json_value<Principal>(nlohmann::json::parse(R"(["ann",["app"],{"db":["r"]}])"));
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->database_grants.at("db"), std::vector<std::string>{"r"});

  expect_both(R"(["ann"])", kPrincipal, "invalid length 1, expected struct Principal with 3 elements",
              "line 1 column 7");
  expect_both("[]", kPrincipal, "invalid length 0, expected struct Principal with 3 elements", "line 1 column 2");
  // One element too many: the text reader stops at it, the value reader counts.
  EXPECT_EQ(text_error(R"(["a",[],{},1])", kPrincipal), "trailing characters at line 1 column 12");
  EXPECT_EQ(value_error(R"(["a",[],{},1])", kPrincipal), "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(text_error(R"(["a",[],{},])", kPrincipal), "trailing comma at line 1 column 12");
}

TEST(JsonRecord, RepeatedUnknownAndMissingFields) {
  EXPECT_EQ(text_error(R"({"username":"a","roles":[]})", kPrincipal), "ok");
  // A repeated field fails at its key even when both values are equal and valid;
  // the second value is never read.
  EXPECT_EQ(text_error(R"({"username":"a","username":"a","roles":[]})", kPrincipal),
            "duplicate field `username` at line 1 column 26");
  EXPECT_EQ(text_error(R"({"username":"a","username":@@@)", kPrincipal),
            "duplicate field `username` at line 1 column 26");
  // A repeated unknown key is no fault; a malformed unknown value is.
  EXPECT_EQ(text_error(R"({"x":1,"x":2,"username":"a","roles":[]})", kPrincipal), "ok");
  EXPECT_EQ(text_error(R"({"x":[1,],"username":"a","roles":[]})", kPrincipal), "trailing comma at line 1 column 9");
  // Missing fields are named in declaration order once the object closes.
  expect_both("{}", kPrincipal, "missing field `username`", "line 1 column 2");
  expect_both(R"({"username":"a"})", kPrincipal, "missing field `roles`", "line 1 column 16");
  expect_both(R"({"roles":[]})", kPrincipal, "missing field `username`", "line 1 column 12");
}

TEST(JsonRecord, WrongKindsOfValue) {
  expect_both("5", kPrincipal, "invalid type: integer `5`, expected struct Principal", "line 1 column 1");
  expect_both(R"("x\"y")", kPrincipal, R"(invalid type: string "x\"y", expected struct Principal)", "line 1 column 6");
  expect_both("true", kPrincipal, "invalid type: boolean `true`, expected struct Principal", "line 1 column 4");
  expect_both("null", kPrincipal, "invalid type: unit value, expected struct Principal", "line 1 column 4");
  expect_both(R"({"username":null,"roles":[]})", kPrincipal, "invalid type: unit value, expected a string",
              "line 1 column 16");
  expect_both(R"({"username":"a","roles":null})", kPrincipal, "invalid type: unit value, expected a sequence",
              "line 1 column 28");
  expect_both(R"({"username":"a","roles":[],"database_grants":{"db":"r"}})", kPrincipal,
              R"(invalid type: string "r", expected a sequence)", "line 1 column 54");
  expect_both(R"({"username":"a","roles":[1.5]})", kPrincipal, "invalid type: floating point `1.5`, expected a string",
              "line 1 column 28");
  // A nested record's fault carries the position inside the nesting.
  expect_both(R"({"llm":{"redact_sensitive":1}})", kOptions, "invalid type: integer `1`, expected a boolean",
              "line 1 column 28");
}

TEST(JsonRecord, RefusingUnknownKeysListsTheFields) {
  struct P3 {
    int a = 0, b = 0, c = 0;
  };
  auto three = RecordSpec<P3>("P3").optional("a", &P3::a).optional("b", &P3::b).optional("c", &P3::c).refuse_unknown();
  expect_both(R"({"a":1,"z":2})", three, "unknown field `z`, expected one of `a`, `b`, `c`", "line 1 column 10");
  auto two = RecordSpec<P3>("P2", JsonUnknownKeys::Refuse).optional("a", &P3::a).optional("b", &P3::b);
  expect_both(R"({"A":1})", two, "unknown field `A`, expected `a` or `b`", "line 1 column 4");
  auto one = RecordSpec<P3>("P1", JsonUnknownKeys::Refuse).required("a", &P3::a);
  expect_both(R"({"b":1})", one, "unknown field `b`, expected `a`", "line 1 column 4");
  auto none = RecordSpec<P3>("P0", JsonUnknownKeys::Refuse);
  expect_both(R"({"b":1})", none, "unknown field `b`, there are no fields", "line 1 column 4");
}

TEST(JsonRecord, DefaultsOfAbsentFields) {
  struct D {
    std::uint32_t port = 7;
    std::string host;
    bool on = true;
  };
  auto spec = RecordSpec<D>("D")
                  .optional("port", &D::port)
                  .defaulted("host", &D::host, std::string("localhost"))
                  .custom(
                      "on", false, json_bool(), [](D& d, bool v) { d.on = !v; }, [](D& d) { d.on = false; });
  for (std::string_view text : {"{}", "[]"}) {
    auto d = read_json_text(text, spec);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->port, 7u);
    EXPECT_EQ(d->host, "localhost");
    EXPECT_FALSE(d->on);
  }
  auto d = read_json_value(nlohmann::json::parse(R"([9,"h",false])"), spec);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->port, 9u);
  EXPECT_EQ(d->host, "h");
  EXPECT_TRUE(d->on);
}

TEST(JsonRecord, OptionsRecordWithEnumerationsAndOptionals) {
  for (std::string_view text : {"{}", "[]", R"({"Output":"json"})", R"({"timeout_ms":null,"llm":null,"txn":null})"}) {
    auto o = read_json_text<Options>(text);
    ASSERT_TRUE(o.has_value()) << text;
    EXPECT_EQ(o->output, OutputFormat::Native);
    EXPECT_EQ(o->consistency, ReadConsistency::StrongPrimary);
    EXPECT_FALSE(o->timeout_ms || o->llm || o->txn);
  }
  auto o = read_json_text<Options>(R"(["markdown",{"eventual":null},500,[null,true,false]])");
  ASSERT_TRUE(o.has_value()) << o.error().message();
  EXPECT_EQ(o->output, OutputFormat::Markdown);
  EXPECT_EQ(o->consistency, ReadConsistency::Eventual);
  EXPECT_EQ(o->timeout_ms, 500u);
  ASSERT_TRUE(o->llm.has_value());
  EXPECT_TRUE(o->llm->redact_sensitive);
  EXPECT_EQ(text_error(R"({"timeout_ms":0})", kOptions), "ok");

  EXPECT_EQ(text_error(R"({"output":"json","output":"json"})", kOptions),
            "duplicate field `output` at line 1 column 25");
  expect_both(R"({"consistency":"Eventual"})", kOptions,
              "unknown variant `Eventual`, expected one of `local_fast`, `eventual`, `read_your_writes`, "
              "`strong_primary`",
              "line 1 column 25");
  expect_both(R"({"timeout_ms":-1})", kOptions, "invalid value: integer `-1`, expected u64", "line 1 column 16");
  expect_both(R"({"timeout_ms":2.5})", kOptions, "invalid type: floating point `2.5`, expected u64",
              "line 1 column 17");
  expect_both(R"({"txn":5})", kOptions, "invalid type: integer `5`, expected a string", "line 1 column 8");
  expect_both(R"({"llm":{}})", kOptions, "missing field `redact_sensitive`", "line 1 column 9");
  expect_both(R"({"llm":[]})", kOptions, "invalid length 1, expected struct LlmOptions with 3 elements",
              "line 1 column 9");
  EXPECT_EQ(text_error(R"(["native","eventual",1,null,null,6])", kOptions), "trailing characters at line 1 column 34");
}

TEST(JsonRecord, ByteInputChecksEveryStringEvenInSkippedValues) {
  const std::string bad_field = "{\"username\":\"a\xff\",\"roles\":[]}";
  EXPECT_EQ(text_error(bad_field, kPrincipal), "invalid unicode code point at line 1 column 16");
  const std::string bad_unknown = "{\"x\":[{\"\xc3\":1}],\"username\":\"a\",\"roles\":[]}";
  EXPECT_EQ(text_error(bad_unknown, kPrincipal), "invalid unicode code point at line 1 column 10");
  auto text_input = read_json_text(bad_field, kPrincipal, JsonInput::Text);
  ASSERT_TRUE(text_input.has_value());
  EXPECT_EQ(text_input->username, "a\xff");
}

TEST(JsonRecord, NullableFieldsMayOnlyBeLeftOutOfObjects) {
  auto spec = RecordSpec<LlmOptions>("LlmOptions")
                  .required("redact_sensitive", &LlmOptions::redact_sensitive)
                  .nullable("max_rows", &LlmOptions::max_rows);
  EXPECT_EQ(text_error(R"({"redact_sensitive":true})", spec), "ok");
  EXPECT_EQ(text_error(R"([true,null])", spec), "ok");
  expect_both("[true]", spec, "invalid length 1, expected struct LlmOptions with 2 elements", "line 1 column 6");
  auto v = read_json_value(nlohmann::json::parse(R"([true,5])"), spec);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->max_rows, 5u);
}

// --- Enumerations ---------------------------------------------------------------

TEST(JsonEnum, UnitVariantsByNameOrSingleNullMember) {
  const JsonDefaultReader<ReadConsistency> rc{};
  for (std::string_view text : {R"("eventual")", R"({"eventual":null})", R"( { "eventual" : null } )"}) {
    auto t = read_json_text(text, rc);
    ASSERT_TRUE(t.has_value()) << text;
    EXPECT_EQ(*t, ReadConsistency::Eventual);
    auto v = read_json_value(*parse_json_strict(text), rc);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_EQ(*v, ReadConsistency::Eventual);
  }
  // The forms the text reader refuses with "expected value" get their own
  // messages from a parsed value.
  struct Case {
    std::string text, text_message, value_message;
  };
  const Case cases[] = {
      {"5", "expected value at line 1 column 1", "invalid type: integer `5`, expected string or map"},
      {"null", "expected value at line 1 column 1", "invalid type: unit value, expected string or map"},
      {"[]", "expected value at line 1 column 1", "invalid type: sequence, expected string or map"},
      {"{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
      {R"({"eventual":null,"json":null})", "expected value at line 1 column 17",
       "invalid value: map, expected map with a single key"},
      {R"({"eventual":{}})", "invalid type: map, expected unit at line 1 column 13",
       "invalid type: map, expected unit"},
      {R"({"eventual":nul})", "expected ident at line 1 column 16", "unparsable: expected ident at line 1 column 16"},
      {R"({"eventual":null)", "EOF while parsing an object at line 1 column 16",
       "unparsable: EOF while parsing an object at line 1 column 16"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error(c.text, rc), c.text_message) << c.text;
    EXPECT_EQ(value_error(c.text, rc), c.value_message) << c.text;
  }
}

TEST(JsonEnum, VariantsCarryingData) {
  const auto& op = vector_op_reader();
  for (std::string_view text : {R"("Ping")", R"({"Ping":null})"}) {
    auto v = read_json_text(text, op);
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(std::holds_alternative<Ping>(*v));
  }
  auto up = read_json_text(R"({"Upsert":{"id":"i","collection":"c"}})", op);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(std::get<Upsert>(*up).collection, "c");
  auto search = read_json_value(nlohmann::json::parse(R"({"Search":7})"), op);
  ASSERT_TRUE(search.has_value());
  EXPECT_EQ(std::get<std::uint64_t>(*search), 7u);

  expect_both(R"("Upsert")", op, "invalid type: unit variant, expected struct variant", "line 1 column 8");
  expect_both(R"("Search")", op, "invalid type: unit variant, expected newtype variant", "line 1 column 8");
  expect_both(R"("upsert")", op, "unknown variant `upsert`, expected one of `Ping`, `Upsert`, `Search`",
              "line 1 column 8");
  expect_both(R"({"Nope":1})", op, "unknown variant `Nope`, expected one of `Ping`, `Upsert`, `Search`",
              "line 1 column 7");
  expect_both(R"({"Upsert":{"id":"i"}})", op, "missing field `collection`", "line 1 column 20");
  // A struct variant in the array form: read from text, refused from a parsed value.
  EXPECT_EQ(text_error(R"({"Upsert":["c","i"]})", op), "ok");
  EXPECT_EQ(value_error(R"({"Upsert":["c","i"]})", op), "invalid type: sequence, expected struct variant");
  EXPECT_EQ(text_error(R"({"Upsert":["c"]})", op),
            "invalid length 1, expected struct variant VectorOp::Upsert with 2 elements at line 1 column 15");
  EXPECT_EQ(text_error(R"({"Upsert":5})", op),
            "invalid type: integer `5`, expected struct variant VectorOp::Upsert at line 1 column 11");
  EXPECT_EQ(value_error(R"({"Upsert":5})", op), "invalid type: integer `5`, expected struct variant");
  EXPECT_EQ(text_error(R"({"Search":1,"Ping":null})", op), "expected value at line 1 column 12");
  EXPECT_EQ(text_error(R"({"Search":1 )", op), "EOF while parsing an object at line 1 column 12");
  EXPECT_EQ(text_error(R"({5:1})", op), "key must be a string at line 1 column 2");

  // As a family payload the bare-name shape errors stay unpositioned.
  JsonText payload(R"("Upsert")");
  auto bare = op.read_payload(payload);
  ASSERT_FALSE(bare.has_value());
  EXPECT_EQ(bare.error().message(), "invalid type: unit variant, expected struct variant");
  JsonText unknown(R"("Nope")");
  EXPECT_EQ(op.read_payload(unknown).error().message(),
            "unknown variant `Nope`, expected one of `Ping`, `Upsert`, `Search` at line 1 column 6");
  // Name and payload split by the caller.
  const auto up_payload = nlohmann::json::parse(R"({"collection":"c","id":"i"})");
  EXPECT_TRUE(op.read_variant("Upsert", JsonNode(up_payload)).has_value());
  EXPECT_EQ(op.read_variant("Search", std::nullopt).error().message(),
            "invalid type: unit variant, expected newtype variant");
  EXPECT_TRUE(op.read_variant("Ping", std::nullopt).has_value());

  auto two = EnumSpec<int>("Two").unit("a", 0).unit("b", 1);
  expect_both(R"("c")", two, "unknown variant `c`, expected `a` or `b`", "line 1 column 3");
}

// --- Numbers ---------------------------------------------------------------------

TEST(JsonNumbers, RangesAndKindsOfEveryWidth) {
  const auto& r = numbers_reader();
  struct Case {
    std::string text, message, position;
  };
  const Case cases[] = {
      {R"({"a":255,"b":-9223372036854775808,"c":18446744073709551615,"d":5,"e":1})", "ok", ""},
      {R"({"a":300})", "invalid value: integer `300`, expected u8", "line 1 column 8"},
      {R"({"a":-1})", "invalid value: integer `-1`, expected u8", "line 1 column 7"},
      {R"({"b":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64",
       "line 1 column 24"},
      {R"({"c":2.5})", "invalid type: floating point `2.5`, expected u64", "line 1 column 8"},
      {R"({"c":1e2})", "invalid type: floating point `100.0`, expected u64", "line 1 column 8"},
      {R"({"c":-0})", "invalid type: floating point `-0.0`, expected u64", "line 1 column 7"},
      {R"({"c":18446744073709551616})", "invalid type: floating point `18446744073709552000.0`, expected u64",
       "line 1 column 25"},
      {R"({"c":1e-7})", "invalid type: floating point `0.0000001`, expected u64", "line 1 column 9"},
      {R"({"c":true})", "invalid type: boolean `true`, expected u64", "line 1 column 9"},
      {R"({"d":"1"})", R"(invalid type: string "1", expected f64)", "line 1 column 8"},
      {R"({"e":[]})", "invalid type: sequence, expected usize", "line 1 column 6"},
  };
  for (const auto& c : cases) {
    if (c.message == "ok") {
      EXPECT_EQ(text_error(c.text, r), "ok");
      EXPECT_EQ(value_error(c.text, r), "ok");
      continue;
    }
    expect_both(c.text, r, c.message, c.position);
  }
  auto n = read_json_text(R"({"d":5,"b":-3})", r);
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(n->d, 5.0);
  EXPECT_EQ(n->b, -3);
}

TEST(JsonMaps, IntegerKeysInQuotes) {
  const JsonDefaultReader<std::map<std::uint16_t, std::string>> shards{};
  auto m = read_json_text(R"({"2":"b","10":"x","10":"a"})", shards);
  ASSERT_TRUE(m.has_value()) << m.error().message();
  EXPECT_EQ(*m, (std::map<std::uint16_t, std::string>{{2, "b"}, {10, "a"}}));
  auto v = read_json_value(nlohmann::json::parse(R"({"7":"s"})"), shards);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->at(7), "s");
  EXPECT_EQ(text_error(R"({"x":"a"})", shards),
            "invalid value: expected key to be a number in quotes at line 1 column 2");
  EXPECT_EQ(text_error(R"({"1x":"a"})", shards), "expected `\"` at line 1 column 4");
  EXPECT_EQ(text_error(R"({"70000":"a"})", shards), "invalid value: integer `70000`, expected u16 at line 1 column 7");
  EXPECT_EQ(text_error(R"({"1":"a",})", shards), "trailing comma at line 1 column 10");
  EXPECT_EQ(value_error(R"({"x":"a"})", shards), R"(invalid type: string "x", expected u16)");
  EXPECT_EQ(value_error(R"({"70000":"a"})", shards), "invalid value: integer `70000`, expected u16");
}

TEST(JsonRecord, BufferedReadingPositionsValueErrors) {
  JsonText t(R"({"username":"a"} ,)");
  auto p = read_json_buffered(t, kPrincipal);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().message(), "missing field `roles` at line 1 column 16");
  JsonText ok(R"(["a",[]])");
  EXPECT_TRUE(read_json_buffered(ok, kPrincipal).has_value());
}

// --- Nesting limit on both paths -------------------------------------------------------

TEST(JsonNesting, SameLimitFromTextAndFromParsedValues) {
  // The record's object is one level, so a payload may hold 127 more.
  auto payload = [](int depth) { return R"({"p":)" + std::string(depth, '[') + std::string(depth, ']') + "}"; };
  EXPECT_EQ(text_error(payload(127), tree_reader()), "ok");
  EXPECT_EQ(value_error(payload(127), tree_reader()), "ok");
  EXPECT_EQ(text_error(payload(128), tree_reader()), "recursion limit exceeded at line 1 column 133");
  // A value parsed elsewhere (nlohmann has no limit) is refused before it is copied.
  auto deep = nlohmann::json::parse(payload(128));
  auto v = read_json_value(deep, tree_reader());
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error().message(), "recursion limit exceeded");
  // Records that hold themselves: 64 trees of {"c":[...]} are 128 levels.
  auto trees = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += R"({"c":[)";
    for (int i = 0; i < n; ++i) s += "]}";
    return s;
  };
  EXPECT_EQ(text_error(trees(64), tree_reader()), "ok");
  EXPECT_EQ(value_error(trees(64), tree_reader()), "ok");
  EXPECT_EQ(text_error(trees(65), tree_reader()), "recursion limit exceeded at line 1 column 385");
  nlohmann::json deep_trees = {{"c", nlohmann::json::array()}};
  for (int i = 0; i < 10000; ++i) {
    nlohmann::json outer = {{"c", nlohmann::json::array()}};
    outer["c"].push_back(std::move(deep_trees));
    deep_trees = std::move(outer);
  }
  auto tree = read_json_value(deep_trees, tree_reader());
  ASSERT_FALSE(tree.has_value());
  EXPECT_EQ(tree.error().message(), "recursion limit exceeded");
}

TEST(JsonRecord, TextReadingStopsJustAfterTheRecord) {
  JsonText t(R"( {"username":"a","roles":[]} , ["b",[]] )");
  auto a = kPrincipal.read(t);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(t.peek(), ',');
  t.bump();
  auto b = kPrincipal.read(t);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->username, "b");
  EXPECT_TRUE(t.finish().has_value());
  EXPECT_EQ(text_error(R"({"username":"a","roles":[]} x)", kPrincipal), "trailing characters at line 1 column 29");
}

}  // namespace
}  // namespace quorvyn::base
