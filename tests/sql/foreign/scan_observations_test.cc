#include "sql/foreign/scan_observations.h"

#include <gtest/gtest.h>

namespace quorvyn::sql {
namespace {

TEST(SqlScanObservations, CountsSortsAndForgets) {
  const std::string db = "scan_obs_db";
  sql_advisor_record_scan(db, "t", {});
  sql_advisor_record_scan(db, "__lateral", {"a"});
  sql_advisor_record_scan(db, "DOC__orders", {"a"});
  EXPECT_TRUE(sql_advisor_scan_snapshot(db).empty());

  for (int i = 0; i < 3; ++i) sql_advisor_record_scan(db, "t", {"a"});
  sql_advisor_record_scan(db, "t", {"B", "b"});
  sql_advisor_record_scan(db, "T", {"a"});
  sql_advisor_record_scan("other_" + db, "t", {"a"});
  const std::vector<ScanObservation> expected = {{"t", "a", 3}, {"T", "a", 1}, {"t", "B", 1}, {"t", "b", 1}};
  EXPECT_EQ(sql_advisor_scan_snapshot(db), expected);

  sql_advisor_forget_table(db, "t");
  EXPECT_EQ(sql_advisor_scan_snapshot(db), (std::vector<ScanObservation>{{"T", "a", 1}}));
  EXPECT_EQ(sql_advisor_scan_snapshot("other_" + db).size(), 1u);
  sql_advisor_record_scan(db, "t", {"a", "a"});
  EXPECT_EQ(sql_advisor_scan_snapshot(db).front(), (ScanObservation{"t", "a", 2}));
}

}  // namespace
}  // namespace quorvyn::sql
