#include "sql/storage/statement_checks.h"

#include <gtest/gtest.h>

#include "core/limits/exec_budget.h"
#include "sql/storage/key_codec.h"
#include "sql/storage/row_store.h"
#include "sql/types/row_payload.h"
#include "storage/memory_storage.h"

namespace quorvyn::sql {
namespace {

TEST(SqlStatementChecksTest, WithoutOwnChecksTheRequestsExecutionContextApplies) {
  EXPECT_TRUE(sql_statement_cpu_check());  // no context at all
  EXPECT_TRUE(sql_statement_charge_memory(1u << 30));

  auto storage = storage::MemoryStorage::create();
  std::vector<WriteIntent> writes;
  for (int i = 0; i < 3; ++i) {
    writes.push_back(
        sql_row_put("db", "t", *sql_key_value_encode(SqlValue::from_int(i)), sql_row_encode({SqlValue::from_int(i)})));
  }
  ASSERT_TRUE(sql_storage_commit_writes(*storage, std::move(writes)).has_value());

  auto context = std::make_shared<core::ExecContext>();
  context->memory_limit_bytes = 1;
  core::ExecContextScope scope(context);
  auto over = sql_table_scan_rows(*storage, "db", "t");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind(), base::EngineError::Kind::InvalidRequest);
  EXPECT_NE(over.error().message().find("no partial write was kept"), std::string::npos);

  context->move_from_running(core::ExecState::Cancelled);
  auto cancelled = sql_table_scan_rows(*storage, "db", "t");
  ASSERT_FALSE(cancelled.has_value());
  EXPECT_EQ(cancelled.error().kind(), base::EngineError::Kind::Cancelled);
  EXPECT_EQ(cancelled.error().message(), "the statement was cancelled; no partial write was kept");

  // Checks a statement installs itself take precedence.
  SqlStatementChecksScope own(SqlStatementChecks{[] { return base::Status(); }, nullptr});
  EXPECT_TRUE(sql_statement_cpu_check());
}

}  // namespace
}  // namespace quorvyn::sql
