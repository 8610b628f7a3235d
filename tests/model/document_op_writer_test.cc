#include "model/document_op_writer.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/json/json.h"
#include "model/op_debug_table.h"

namespace quorvyn::model {
namespace {

std::string write(const DocumentOp& op) {
  std::string out;
  op_document_op_write_json(out, op);
  return out;
}

TEST(DocumentOpWrite, ChosenForms) {
  EXPECT_EQ(write(DocListCollections{}), R"("ListCollections")");
  EXPECT_EQ(write(DocRollbackTransaction{}), R"("RollbackTransaction")");
  EXPECT_EQ(write(DocBeginTransaction{}), R"({"BeginTransaction":{"serializable":false}})");
  EXPECT_EQ(write(DocFind{.collection = "c"}),
            R"({"Find":{"collection":"c","filter":"All","limit":null,"projection":null,"skip":null}})");
  EXPECT_EQ(write(DocCreateIndex{"c", "i", "a", false, {}}),
            R"({"CreateIndex":{"collection":"c","index_name":"i","field":"a","unique":false,"options":{}}})");
  IndexOptions opts;
  opts.fields = {"b"};
  opts.ttl_seconds = 60;
  EXPECT_EQ(write(DocCreateIndex{"c", "i", "a", true, opts}),
            R"({"CreateIndex":{"collection":"c","index_name":"i","field":"a","unique":true,)"
            R"("options":{"fields":["b"],"ttl_seconds":60}}})");
  EXPECT_EQ(write(DocReplace{"c", "x", {{"b", 1}, {"a", 2}}}),
            R"({"Replace":{"collection":"c","id":"x","document":{"a":2,"b":1},"upsert":false}})");
  EXPECT_EQ(
      write(DocReplace{"c", "x", 1, false, ReturnDocument::After, 3}),
      R"({"Replace":{"collection":"c","id":"x","document":1,"upsert":false,"return":"After","expected_version":3}})");
  EXPECT_EQ(write(DocSetCollectionOptions{"c", {}}),
            R"({"SetCollectionOptions":{"collection":"c","options":{"versioned":false}}})");
  EXPECT_EQ(write(DocSetCollectionOptions{"c", {DocumentSchema{}, {}, false}}),
            R"({"SetCollectionOptions":{"collection":"c","options":{"schema":{"required":[],"fields":{},)"
            R"("additional_fields":true},"versioned":false}}})");
  EXPECT_EQ(write(DocBulkWrite{"c", {BulkDelete{"x", std::nullopt}}}),
            R"({"BulkWrite":{"collection":"c","ops":[{"Delete":{"id":"x","expected_version":null}}]}})");

  DocumentUpdate update;
  update.unset = {"a", "b.c"};
  update.set = {{"b", 1}, {"a", 2}};
  update.pop = {{"q", ArrayEnd::Last}, {"p", ArrayEnd::First}};
  update.slice = {{"s", -3}};
  std::string u;
  op_document_update_write_json(u, update);
  EXPECT_EQ(u, R"({"set":{"a":2,"b":1},"unset":["a","b.c"],"pop":{"p":"first","q":"last"},"slice":{"s":-3}})");
  u.clear();
  op_document_update_write_json(u, DocumentUpdate{});
  EXPECT_EQ(u, "{}");

  FieldRule rule;
  rule.minimum = std::numeric_limits<double>::infinity();
  DocumentSchema schema;
  schema.fields["a"] = rule;
  EXPECT_EQ(write(DocSetCollectionOptions{"c", {schema, {}, false}}),
            R"({"SetCollectionOptions":{"collection":"c","options":{"schema":{"required":[],)"
            R"("fields":{"a":{"minimum":null}},"additional_fields":true},"versioned":false}}})");

  std::string s;
  op_json_append_string(s, std::string("q\"b\\n\n\x01\x7f", 8));
  EXPECT_EQ(s, R"("q\"b\\n\n\u0001)"
               "\x7f\"");
}

// --- Seeded random operations of every variant ------------------------------------

class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(seed) {}

  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  bool coin() { return pick(2) == 0; }
  std::uint64_t u64() {
    switch (pick(3)) {
      case 0:
        return 0;
      case 1:
        return std::numeric_limits<std::uint64_t>::max();
      default:
        return rng_() % 100000;
    }
  }
  std::optional<std::uint64_t> opt_u64() { return coin() ? std::optional<std::uint64_t>(u64()) : std::nullopt; }
  std::string text() {
    static const char* const kParts[] = {"a", "b.c", "", "\"q\"", "back\\slash", "tab\t", "\x01", "é", "名", "_id"};
    std::string s;
    for (std::size_t n = pick(3); n > 0; --n) s += kParts[pick(std::size(kParts))];
    return s;
  }
  double number() {
    static const double kValues[] = {0.0, -0.0, 1.5, -2.25, 1e300, 5e-324, 0.1, 13.4};
    return kValues[pick(std::size(kValues))];
  }
  nlohmann::json value(int depth = 0) {
    switch (pick(depth > 2 ? 6 : 8)) {
      case 0:
        return nullptr;
      case 1:
        return coin();
      case 2:
        return static_cast<std::uint64_t>(u64());
      case 3:
        return -static_cast<std::int64_t>(1 + pick(1000));
      case 4:
        return number();
      case 5:
        return text();
      case 6: {
        nlohmann::json a = nlohmann::json::array();
        for (std::size_t n = pick(3); n > 0; --n) a.push_back(value(depth + 1));
        return a;
      }
      default: {
        nlohmann::json o = nlohmann::json::object();
        for (std::size_t n = pick(3); n > 0; --n) o[text()] = value(depth + 1);
        return o;
      }
    }
  }
  std::vector<nlohmann::json> values() {
    std::vector<nlohmann::json> out;
    for (std::size_t n = pick(3); n > 0; --n) out.push_back(value());
    return out;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (std::size_t n = pick(3); n > 0; --n) out.push_back(text());
    return out;
  }
  std::map<std::string, nlohmann::json> value_map() {
    std::map<std::string, nlohmann::json> out;
    for (std::size_t n = pick(3); n > 0; --n) out[text()] = value();
    return out;
  }
  Collation collation() { return {coin(), coin()}; }
  std::vector<SortKey> sort() {
    std::vector<SortKey> out;
    for (std::size_t n = pick(3); n > 0; --n) out.push_back({text(), coin(), collation()});
    return out;
  }
  GeoPair geo() { return {number(), number()}; }

  DocumentFilter filter(int depth = 0) {
    const std::size_t kind = pick(depth > 3 ? 21 : 24);
    switch (kind) {
      case 0:
        return FilterAll{};
      case 1:
        return FilterEq{text(), value()};
      case 2:
        return FilterNe{text(), value()};
      case 3:
        return FilterGt{text(), value()};
      case 4:
        return FilterGte{text(), value()};
      case 5:
        return FilterLt{text(), value()};
      case 6:
        return FilterLte{text(), value()};
      case 7:
        return FilterIn{text(), values()};
      case 8:
        return FilterContains{text(), value()};
      case 9:
        return FilterNin{text(), values()};
      case 10:
        return FilterExists{text(), coin()};
      case 11:
        return FilterRegex{text(), text(), coin()};
      case 12:
        return FilterContainsAll{text(), values()};
      case 13:
        return FilterSize{text(), u64()};
      case 14:
        return FilterText{text(), text(), coin()};
      case 15:
        return FilterPrefix{text(), text(), coin()};
      case 16:
        return FilterGeoBox{text(), geo(), geo()};
      case 17:
        return FilterGeoNear{text(), geo(), number()};
      case 18: {
        FilterType t{text(), {}};
        for (std::size_t n = pick(3); n > 0; --n) t.types.push_back(static_cast<FieldType>(pick(7)));
        return t;
      }
      case 19:
        return FilterElemMatch{text(), filter(depth + 1)};
      case 20:
        return FilterCollated{collation(), filter(depth + 1)};
      case 21:
      case 22: {
        std::vector<DocumentFilter> list;
        for (std::size_t n = pick(3); n > 0; --n) list.push_back(filter(depth + 1));
        if (kind == 21) return FilterAnd{std::move(list)};
        return FilterOr{std::move(list)};
      }
      default:
        return FilterNot{filter(depth + 1)};
    }
  }

  std::vector<GroupAccumulator> accumulators() {
    std::vector<GroupAccumulator> out;
    for (std::size_t n = pick(3); n > 0; --n) {
      auto kind = static_cast<AccumulatorOp::Kind>(pick(5));
      out.push_back({text(), {kind, kind == AccumulatorOp::Kind::Count ? "" : text()}});
    }
    return out;
  }
  AggregateStage stage() {
    switch (pick(13)) {
      case 0:
        return StageMatch{filter()};
      case 1:
        return StageGroup{coin() ? GroupKey(GroupKeyField{text()}) : GroupKey(GroupKeyConstant{value()}),
                          accumulators()};
      case 2:
        return StageUnwind{text()};
      case 3:
        return StageSort{sort()};
      case 4:
        return StageSkip{u64()};
      case 5:
        return StageLimit{u64()};
      case 6:
        return StageProject{texts(), coin()};
      case 7:
        return StageCount{text()};
      case 8:
        return StageSet{value_map()};
      case 9:
        return StageUnset{texts()};
      case 10:
        return StageReplaceRoot{text()};
      case 11: {
        std::optional<nlohmann::json> d;
        if (coin()) d = coin() ? nlohmann::json(text()) : nlohmann::json(u64());
        return StageBucket{text(), values(), d, accumulators()};
      }
      default:
        return StageLookup{text(), text(), text(), text()};
    }
  }
  DocumentUpdate update() {
    DocumentUpdate u;
    if (coin()) u.set = value_map();
    if (coin()) u.inc = value_map();
    if (coin()) u.unset = texts();
    if (coin()) u.push = value_map();
    if (coin()) u.add_to_set = value_map();
    if (coin()) u.pull = value_map();
    if (coin()) u.insert[text()] = ArrayInsert{u64(), values()};
    if (coin()) u.pop[text()] = coin() ? ArrayEnd::First : ArrayEnd::Last;
    if (coin()) u.slice[text()] = -static_cast<std::int64_t>(pick(10)) + 5;
    return u;
  }
  BulkOp bulk() {
    switch (pick(4)) {
      case 0:
        return BulkInsert{coin() ? std::optional<std::string>(text()) : std::nullopt, value()};
      case 1:
        return BulkUpdateOne{text(), update(), coin(), opt_u64()};
      case 2:
        return BulkReplace{text(), value(), coin(), opt_u64()};
      default:
        return BulkDelete{text(), opt_u64()};
    }
  }
  ReturnDocument ret() { return static_cast<ReturnDocument>(pick(3)); }
  std::optional<DocumentProjection> projection() {
    if (coin()) return std::nullopt;
    return DocumentProjection{texts(), coin()};
  }
  IndexOptions index_options() {
    IndexOptions o;
    if (coin()) o.fields = texts();
    if (coin()) o.sparse = coin();
    if (coin()) o.partial = filter();
    o.ttl_seconds = opt_u64();
    o.text = coin();
    o.geo = coin();
    return o;
  }
  CollectionOptions collection_options() {
    CollectionOptions o;
    if (coin()) {
      DocumentSchema s{texts(), {}, coin()};
      for (std::size_t n = pick(3); n > 0; --n) {
        FieldRule r;
        if (coin()) r.type = static_cast<FieldType>(pick(7));
        if (coin()) r.one_of = values();
        if (coin()) r.minimum = number();
        if (coin()) r.maximum = number();
        if (coin()) r.min_length = u64();
        if (coin()) r.max_length = u64();
        if (coin()) r.pattern = text();
        s.fields[text()] = r;
      }
      o.schema = s;
    }
    o.defaults = value_map();
    o.versioned = coin();
    return o;
  }

  DocumentOp op(std::size_t variant) {
    const std::string c = text();
    switch (variant) {
      case 1:
        return DocInsert{c, coin() ? std::optional<std::string>(text()) : std::nullopt, value()};
      case 2:
        return DocGet{c, text()};
      case 3:
        return DocReplace{c, text(), value(), coin(), ret(), opt_u64()};
      case 4:
        return DocInsertMany{c, values()};
      case 5:
        return DocFind{c, filter(), opt_u64(), projection(), sort(), opt_u64()};
      case 6:
        return DocUpdate{c, text(), value()};
      case 7:
        return DocUpdateOne{c, text(), update(), coin(), ret(), opt_u64()};
      case 8:
        return DocUpdateMany{c, filter(), update()};
      case 9:
        return DocDeleteMany{c, filter()};
      case 10:
        return DocDelete{c, text(), ret(), opt_u64()};
      case 11:
        return DocRenameCollection{c, text()};
      case 12:
        return DocListCollections{};
      case 14:
        return DocCreateIndex{c, text(), text(), coin(), index_options()};
      case 16:
        return DocDropIndex{c, text()};
      case 18:
        return DocExplain{c, filter(), opt_u64(), sort(), opt_u64()};
      case 19:
        return DocBeginTransaction{coin()};
      case 20:
        return DocCommitTransaction{};
      case 21:
        return DocRollbackTransaction{};
      case 22:
        return DocRebuildIndex{c, text()};
      case 24: {
        DocAggregate a{c, {}};
        for (std::size_t n = pick(4); n > 0; --n) a.pipeline.push_back(stage());
        return a;
      }
      case 25:
        return DocSetCollectionOptions{c, collection_options()};
      case 27: {
        DocBulkWrite b{c, {}};
        for (std::size_t n = pick(4); n > 0; --n) b.ops.push_back(bulk());
        return b;
      }
      case 0:
        return DocCreateCollection{c};
      case 13:
        return DocDropCollection{c};
      case 15:
        return DocPurgeExpired{c};
      case 17:
        return DocListIndexes{c};
      case 23:
        return DocAnalyze{c};
      default:
        return DocGetCollectionOptions{c};
    }
  }

 private:
  std::mt19937_64 rng_;
};

TEST(DocumentOpWrite, RandomOperationsReadBackEqualOnBothPaths) {
  Gen gen(0xd0c5eedULL);
  for (int round = 0; round < 40; ++round) {
    for (std::size_t variant = 0; variant < kDocumentOpNames.size(); ++variant) {
      const DocumentOp op = gen.op(variant);
      ASSERT_EQ(op.index(), variant);
      const std::string text = write(op);
      SCOPED_TRACE(text);
      auto from_text = op_document_op_from_text(text);
      ASSERT_TRUE(from_text) << from_text.error().message();
      EXPECT_EQ(*from_text, op);
      // The debug form also tells 1 from 1.0, which == does not.
      EXPECT_EQ(debug_string(*from_text), debug_string(op));
      auto parsed = base::parse_json_strict(text);
      ASSERT_TRUE(parsed) << parsed.error().message();
      auto from_value = op_document_op_from_value(*parsed);
      ASSERT_TRUE(from_value) << from_value.error().message();
      EXPECT_EQ(debug_string(*from_value), debug_string(op));
      // Writing is stable: the copy read back writes the same text.
      EXPECT_EQ(write(*from_text), text);
    }
  }
}

}  // namespace
}  // namespace quorvyn::model
