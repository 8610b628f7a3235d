#include "core/touched_objects.h"

#include <gtest/gtest.h>

namespace quorvyn::core {
namespace {

model::RequestOp query(std::string sql) { return model::SqlOp{model::SqlQuery{std::move(sql), {}}}; }

TEST(TouchedObjects, SqlTablesLowerCasedOnceInOrder) {
  auto f =
      pipeline_request_footprint("shop", query("select * from Orders o join orders p on o.id = p.id join Items i"));
  EXPECT_EQ(f.objects, (std::vector<FootprintEntry>{{"shop", "table:items"}, {"shop", "table:orders"}}));
  EXPECT_TRUE(f.complete);
}

TEST(TouchedObjects, NamedResourcesOfNonSqlOperations) {
  model::AdminShardExport ex;
  ex.database = "sales";
  auto f = pipeline_request_footprint("main", model::AdminOp{ex});
  EXPECT_EQ(f.objects, (std::vector<FootprintEntry>{{"main", "database:sales"}}));
  EXPECT_TRUE(pipeline_request_footprint("main", model::AdminOp{}).objects.empty());
}

TEST(TouchedObjects, FootprintsMeetOnSharedObjectsOfOneDatabase) {
  auto a = pipeline_request_footprint("db1", query("select * from t"));
  auto b = pipeline_request_footprint("db1", query("update T set x = 1"));
  auto c = pipeline_request_footprint("db2", query("select * from t"));
  auto none = pipeline_request_footprint("db1", query("select 1"));
  EXPECT_TRUE(pipeline_footprints_meet(a, b));
  EXPECT_FALSE(pipeline_footprints_meet(a, c));
  EXPECT_FALSE(pipeline_footprints_meet(a, none));
  // A text the scan cannot read whole meets every table of its database.
  auto partial = pipeline_request_footprint("db1", query("select * from u where x = 'open"));
  EXPECT_FALSE(partial.complete);
  EXPECT_TRUE(pipeline_footprints_meet(partial, a));
  EXPECT_TRUE(pipeline_footprints_meet(b, partial));
  EXPECT_FALSE(pipeline_footprints_meet(partial, c));
}

}  // namespace
}  // namespace quorvyn::core
