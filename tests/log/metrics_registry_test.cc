#include "log/metrics_registry.h"

#include <gtest/gtest.h>

namespace quorvyn::log {
namespace {

class FixedSource : public MetricsSource {
 public:
  explicit FixedSource(std::vector<Gauge> gauges) : gauges_(std::move(gauges)) {}
  std::optional<std::vector<Gauge>> report() override {
    ++reports;
    if (gone) return std::nullopt;
    return gauges_;
  }
  int reports = 0;
  bool gone = false;

 private:
  std::vector<Gauge> gauges_;
};

// The registry is process-wide; this one test walks its whole life so no other
// test sees its sources.
TEST(MetricsRegistryTest, CollectsMergesAndForgetsGoneSources) {
  EXPECT_TRUE(pipeline_collect_metrics_sources().empty());

  auto first = std::make_shared<FixedSource>(std::vector<Gauge>{{"g", "first help", 3}, {"b_resident", "b", 10}});
  auto second = std::make_shared<FixedSource>(std::vector<Gauge>{{"g", "second help", 4}, {"a_bytes", "a", 1}});
  auto third = std::make_shared<FixedSource>(std::vector<Gauge>{{"c", "c", 5}});
  pipeline_register_metrics_source(first);
  pipeline_register_metrics_source(second);
  pipeline_register_metrics_source(third);

  EXPECT_EQ(pipeline_collect_metrics_sources(),
            (std::vector<Gauge>{{"a_bytes", "a", 1}, {"b_resident", "b", 10}, {"c", "c", 5}, {"g", "first help", 7}}));

  // An owner that dropped its source, and a source reporting itself gone, both
  // disappear at the next collection and contribute nothing.
  first.reset();
  third->gone = true;
  EXPECT_EQ(pipeline_collect_metrics_sources(), (std::vector<Gauge>{{"a_bytes", "a", 1}, {"g", "second help", 4}}));
  third->gone = false;
  EXPECT_EQ(pipeline_collect_metrics_sources(), (std::vector<Gauge>{{"a_bytes", "a", 1}, {"g", "second help", 4}}));
  EXPECT_EQ(third->reports, 2);  // not asked again once forgotten

  second.reset();
  EXPECT_TRUE(pipeline_collect_metrics_sources().empty());
}

}  // namespace
}  // namespace quorvyn::log
