#include "protocol/redaction.h"

#include <gtest/gtest.h>

namespace quorvyn::protocol {
namespace {

TEST(RedactionTest, FieldSelection) {
  std::vector<config::RedactionRule> rules = {
      {"SQL", "*", {"Email", "SSN"}},
      {"sql", "Users", {"phone"}},
      {"*", "*", {"card"}},
      {"document", "x", {}},
  };
  EXPECT_EQ(proto_redaction_fields(rules, "sql", "anything"), (std::vector<std::string>{"email", "ssn", "card"}));
  EXPECT_EQ(proto_redaction_fields(rules, "sql", "USERS"), (std::vector<std::string>{"email", "ssn", "phone", "card"}));
  EXPECT_EQ(proto_redaction_fields(rules, "sql", "users_archive"), (std::vector<std::string>{"email", "ssn", "card"}));
  EXPECT_EQ(proto_redaction_fields(rules, "document", "x"), (std::vector<std::string>{"card"}));
}

TEST(RedactionTest, PayloadWrappers) {
  ResponseData rows = ResponseRows{{"name", "password"}, {{"a", "secret"}}};
  pipeline_redact_sensitive_fields(rows);
  EXPECT_EQ(std::get<ResponseRows>(rows).rows[0][1], "[REDACTED]");
  EXPECT_EQ(std::get<ResponseRows>(rows).rows[0][0], "a");
  ResponseData docs = ResponseDocuments{{nlohmann::json{{"email", "e"}, {"k", 1}}}};
  pipeline_redact_response_fields(docs, {"email"});
  EXPECT_EQ(std::get<ResponseDocuments>(docs).documents[0]["email"], "[REDACTED]");
  EXPECT_EQ(std::get<ResponseDocuments>(docs).documents[0]["k"], 1);
}

}  // namespace
}  // namespace quorvyn::protocol
