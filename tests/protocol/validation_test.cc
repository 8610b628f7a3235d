#include "protocol/validation.h"

#include <gtest/gtest.h>

namespace quorvyn::protocol {
namespace {

TEST(RequestValidationErrorTest, Texts) {
  EXPECT_EQ(RequestValidationError::invalid_timeout(0).to_engine_error().to_string(),
            "validation error: timeout_ms `0` is out of range (expected 1..=3_600_000)");
  EXPECT_EQ(RequestValidationError::nul_in_identifier("database").to_engine_error().to_string(),
            "validation error: database must not contain a NUL byte (0x00)");
  EXPECT_EQ(RequestValidationError::unknown_region("eu").to_string(), "unknown region `eu`");
  EXPECT_EQ(RequestValidationError::non_read_output_format("toon").to_string(),
            "output format `toon` is only allowed for read operations");
  EXPECT_EQ(RequestValidationError::write_not_cacheable().to_string(),
            "write operations cannot use a read-through/refresh cache policy");
}

TEST(RequestValidationErrorTest, KindTravelsInsideTheEngineError) {
  const auto e = RequestValidationError::write_not_cacheable().to_engine_error();
  EXPECT_EQ(e.kind(), base::EngineError::Kind::Validation);
  EXPECT_EQ(proto_validation_kind(e), RequestValidationError::Kind::WriteNotCacheable);
  EXPECT_EQ(proto_validation_kind(base::EngineError::config("c")), std::nullopt);
}

}  // namespace
}  // namespace quorvyn::protocol
