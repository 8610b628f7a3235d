#include "base/error.h"

#include <gtest/gtest.h>

namespace quorvyn::base {
namespace {

TEST(EngineErrorTest, DisplayAndCodeOfEveryKind) {
  struct Case {
    EngineError error;
    const char* text;
    const char* code;
  };
  const Case cases[] = {
      {EngineError::config("c"), "configuration error: c", "config"},
      {EngineError::validation("request_id must not be empty", 0), "validation error: request_id must not be empty",
       "validation"},
      {EngineError::module("m"), "module error: m", "module"},
      {EngineError::not_implemented("n"), "not implemented: n", "not_implemented"},
      {EngineError::invalid_request("i"), "invalid request: i", "invalid_request"},
      {EngineError::auth("a"), "auth error: a", "auth"},
      {EngineError::storage("s"), "storage error: s", "storage"},
      {EngineError::storage_refused(StorageRefusalClass::Unclassified, "m"), "storage error [storage]: m", "storage"},
      {EngineError::storage_refused(StorageRefusalClass::WriteConflict, "w"),
       "storage error [storage_write_conflict]: w", "storage_write_conflict"},
      {EngineError::storage_refused(StorageRefusalClass::SnapshotTooOld, "o"),
       "storage error [storage_snapshot_too_old]: o", "storage_snapshot_too_old"},
      {EngineError::storage_refused(StorageRefusalClass::NotLeader, "l"), "storage error [not_leader]: l",
       "not_leader"},
      {EngineError::timeout("t"), "timeout: t", "timeout"},
      {EngineError::cancelled("x"), "cancelled: x", "cancelled"},
      {EngineError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       "io error: No such file or directory", "io"},
      {EngineError::serde("j"), "serialization error: j", "serde"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.code(), c.code) << c.text;
  }
}

TEST(EngineErrorTest, InvalidRequestHelperOnEmptyText) {
  auto e = core_error_invalid_request("");
  EXPECT_EQ(e.kind(), EngineError::Kind::InvalidRequest);
  EXPECT_EQ(e.to_string(), "invalid request: ");
}

TEST(ServiceErrorTest, Texts) {
  EXPECT_EQ(ServiceError::snapshot_unresolved(10, 7, 2).to_string(),
            "snapshot unresolved: read at ts 10 is above the resolved watermark 7 (2 transaction(s) in doubt)");
  EXPECT_EQ(ServiceError::auth_detailed({AuthFailure::Kind::RateLimited, "m", 250}).to_string(),
            "auth: rate limited: m (retry in 250 ms)");
  EXPECT_EQ(ServiceError::auth_detailed({AuthFailure::Kind::Expired, "k", 0}).to_string(), "auth: expired: k");
  EXPECT_EQ(ServiceError::plain(ServiceError::Kind::Auth, "x").to_string(), "auth: x");
  EXPECT_EQ(ServiceError::transaction_failed({TransactionFailure::Kind::InDoubt, "t"}).to_string(),
            "transaction: in doubt: t");
  EXPECT_EQ(ServiceError::snapshot_too_old(3, 9).to_string(),
            "snapshot too old: ts 3 is below the reconstructible floor 9; the append-log retains no history "
            "(V2-ADR-0015)");
  EXPECT_EQ(ServiceError::plain(ServiceError::Kind::Internal, "boom").to_engine_error().to_string(),
            "configuration error: internal: boom");
}

}  // namespace
}  // namespace quorvyn::base
