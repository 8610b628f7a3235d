#include "model/op_names.h"

#include <gtest/gtest.h>

#include "base/json/json.h"
#include "model/op_field_names.h"
#include "model/op_test_util.h"

namespace quorvyn::model {
namespace {

using testing::strip_position;

template <typename E>
std::string text_error(std::string_view text) {
  auto r = base::read_json_text<E>(text);
  return r ? "<ok>" : strip_position(r.error().message());
}
template <typename E>
std::string value_error(std::string_view text) {
  auto v = base::parse_json_strict(text);
  if (!v) return v.error().message();
  auto r = base::read_json_value<E>(*v);
  return r ? "<ok>" : r.error().message();
}

TEST(OpNames, ReadsByExactName) {
  EXPECT_EQ(base::read_json_text<ReadConsistency>(R"("eventual")").value(), ReadConsistency::Eventual);
  EXPECT_EQ(base::read_json_text<ReadConsistency>(R"({"eventual":null})").value(), ReadConsistency::Eventual);
  EXPECT_EQ(base::read_json_text<DistanceMetric>(R"("l1")").value(), DistanceMetric::L1);
  EXPECT_EQ(static_cast<int>(DistanceMetric::L1), 3);
  EXPECT_EQ(static_cast<int>(DistanceMetric::L2), 2);
  EXPECT_EQ(base::read_json_text<FieldType>(R"("null")").value(), FieldType::Null);
  EXPECT_EQ(base::read_json_text<ArrayEnd>(R"("last")").value(), ArrayEnd::Last);
  EXPECT_EQ(op_enum_name(BitOperation::Xor), "Xor");
  EXPECT_EQ(op_enum_debug_name(OutputFormat::Markdown), "Markdown");
  EXPECT_EQ(op_enum_from_name<CacheScope>("region"), CacheScope::Region);
  EXPECT_FALSE(op_enum_from_name<CacheScope>("Region"));
}

TEST(OpNames, Errors) {
  const std::string rc = "expected one of `local_fast`, `eventual`, `read_your_writes`, `strong_primary`";
  for (const char* name : {"Eventual", "EVENTUAL", " eventual", "strong"}) {
    std::string text = std::string("\"") + name + "\"";
    std::string want = std::string("unknown variant `") + name + "`, " + rc;
    EXPECT_EQ(text_error<ReadConsistency>(text), want);
    EXPECT_EQ(value_error<ReadConsistency>(text), want);
  }
  EXPECT_EQ(text_error<ReadConsistency>(R"({"eventual":1})"), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(value_error<ReadConsistency>(R"({"eventual":1})"), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(text_error<ReadConsistency>("1"), "expected value");
  EXPECT_EQ(value_error<ReadConsistency>("1"), "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(text_error<ReadConsistency>("{}"), "expected value");
  EXPECT_EQ(value_error<ReadConsistency>("{}"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(text_error<ReadConsistency>(R"({"eventual":null,"local_fast":null})"), "expected value");
  EXPECT_EQ(text_error<ReadConsistency>(R"({"eventual":{}})"), "invalid type: map, expected unit");
  EXPECT_EQ(text_error<config::RaftPeerRole>(R"("leader")"), "unknown variant `leader`, expected `voter` or `learner`");
  EXPECT_EQ(text_error<WeightTransform>(R"("log")"),
            "unknown variant `log`, expected one of `identity`, `inverse`, `negative_log`");
}

TEST(OpFieldNames, RecognisesExactKeys) {
  EXPECT_EQ(op_field_index(op_fields::kCentrality, "label"), 3u);
  EXPECT_EQ(op_field_index(op_fields::kCentrality, "iterations"), 5u);
  EXPECT_EQ(op_field_index(op_fields::kPageRank, "Limit"), op_fields::kPageRank.size());
  EXPECT_EQ(op_field_index(op_fields::kKShortestPaths, "k"), 3u);
  EXPECT_EQ(op_field_index(op_fields::kNeighbors, "depth"), op_fields::kNeighbors.size());
  EXPECT_EQ(op_field_index(op_fields::kTraverse, "max_depth"), 4u);
}

}  // namespace
}  // namespace quorvyn::model
