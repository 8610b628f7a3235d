#include "log/redact.h"

#include <gtest/gtest.h>

namespace quorvyn::log {
namespace {

using Json = nlohmann::json;

TEST(SensitiveKeyTest, BuiltInRule) {
  struct Case {
    const char* key;
    bool sensitive;
  };
  const Case cases[] = {
      // Substrings of the alphanumerics, lower-cased, separators dropped.
      {"api_key", true},
      {"X-Api-Key", true},
      {"userPassword", true},
      {"secretary", true},
      {"Pass_Word", true},
      {"PASSWORD", true},
      {"db.password", true},
      {"cardNumber", true},
      {"card-number", true},
      {"private key", true},
      {"Authorization", true},
      {"session_id", true},
      {"securityAnswer", true},
      {"passwd", true},
      {"passphrase", true},
      {"aws_access_key_id", true},
      {"client_credentials", true},
      {"pass", false},
      {"word", false},
      // Whole words, split at separators and camel-case humps.
      {"accessToken", true},
      {"refresh_token", true},
      {"refreshToken", true},
      {"otp_code", true},
      {"SSN", true},
      {"user_pwd", true},
      {"card_cvv", true},
      {"cvc", true},
      {"totp", true},
      {"v2Token", true},
      {"tokenizer", false},
      {"tokens", false},
      {"OTPCode", false},
      {"stop", false},
      {"username", false},
      {"email", false},
      {"", false},
      {"___", false},
      // Unicode letters count; other characters separate.
      {"Passwört", false},
      {"mot_de_PASSWORD_é", true},
      {"PASSWORD\xC2\xB7x", true},  // middle dot is dropped
      {"\xCE\xA3token", false},     // Greek capital sigma then token: one word
      {"\xCF\x83Token", true},      // Greek small sigma then Token: camel hump
      {"bad\xFFtoken", true},       // an invalid byte separates words
  };
  for (const auto& c : cases) EXPECT_EQ(pipeline_is_sensitive_key(c.key), c.sensitive) << c.key;
}

TEST(RedactJsonTest, BuiltInRuleReplacesWholeValues) {
  Json value = Json::parse(R"({
    "user": "alice",
    "credentials": {"inner": 1},
    "apiKey": null,
    "profile": {"password": 42, "name": "a", "tokens": ["t"]},
    "items": [{"secret": [1, 2]}, "password", {"ok": true}]
  })");
  pipeline_redact_json_sensitive(value);
  EXPECT_EQ(value, Json::parse(R"({
    "user": "alice",
    "credentials": "[REDACTED]",
    "apiKey": "[REDACTED]",
    "profile": {"password": "[REDACTED]", "name": "a", "tokens": ["t"]},
    "items": [{"secret": "[REDACTED]"}, "password", {"ok": true}]
  })"));

  Json scalar = "password";
  pipeline_redact_json_sensitive(scalar);
  EXPECT_EQ(scalar, "password");
}

TEST(RedactJsonTest, FieldListMatchesIgnoringAsciiCase) {
  Json value = Json::parse(R"([{"SSN_Last4": "1234", "Email": "a@b", "nested": {"email": ["x"]}, "emails": 1}])");
  pipeline_redact_json_fields(value, {"email", "ssn_last4"});
  EXPECT_EQ(value, Json::parse(
                       R"([{"SSN_Last4": "[REDACTED]", "Email": "[REDACTED]", "nested": {"email": "[REDACTED]"},
                            "emails": 1}])"));

  Json untouched = Json::parse(R"({"password": "p"})");
  pipeline_redact_json_fields(untouched, {});
  EXPECT_EQ(untouched, Json::parse(R"({"password": "p"})"));
}

TEST(RedactRowsTest, BuiltInAndFieldListRules) {
  const std::vector<std::string> columns = {"id", "users.password", "password_hash", "name"};
  const std::vector<std::vector<std::string>> rows = {{"1", "p1", "h1", "a"}, {"2", "p2", "h2"}, {"3"}};

  auto by_list = rows;
  pipeline_redact_rows_fields(columns, by_list, {"password"});
  EXPECT_EQ(by_list,
            (std::vector<std::vector<std::string>>{{"1", "[REDACTED]", "h1", "a"}, {"2", "[REDACTED]", "h2"}, {"3"}}));

  auto by_rule = rows;
  pipeline_redact_rows_sensitive(columns, by_rule);
  EXPECT_EQ(by_rule, (std::vector<std::vector<std::string>>{
                         {"1", "[REDACTED]", "[REDACTED]", "a"}, {"2", "[REDACTED]", "[REDACTED]"}, {"3"}}));

  auto no_match = rows;
  pipeline_redact_rows_fields(columns, no_match, {"email"});
  EXPECT_EQ(no_match, rows);
  pipeline_redact_rows_fields(columns, no_match, {});
  EXPECT_EQ(no_match, rows);
}

TEST(RedactionRuleTableTest, FieldsForModelAndSource) {
  EXPECT_TRUE(pipeline_redaction_fields_for("document", "crm").empty());
  pipeline_set_redaction_rules({
      config::RedactionRule{"Document", "*", {"Email", "phone"}},
      config::RedactionRule{"document", "CRM", {"ssn", "email"}},
      config::RedactionRule{"document", "billing", {"iban"}},
      config::RedactionRule{"vector", "crm", {"notes"}},
      config::RedactionRule{"documents", "crm", {"never"}},
  });
  EXPECT_EQ(pipeline_redaction_fields_for("document", "crm"),
            (std::vector<std::string>{"email", "phone", "ssn", "email"}));
  EXPECT_EQ(pipeline_redaction_fields_for("DOCUMENT", "other"), (std::vector<std::string>{"email", "phone"}));
  EXPECT_EQ(pipeline_redaction_fields_for("vector", "Crm"), (std::vector<std::string>{"notes"}));
  EXPECT_TRUE(pipeline_redaction_fields_for("graph", "crm").empty());
  EXPECT_TRUE(pipeline_redaction_fields_for("vector", "*").empty());  // "*" is a rule wildcard only

  pipeline_set_redaction_rules({config::RedactionRule{"*", "crm", {"token_hint"}}});
  EXPECT_EQ(pipeline_redaction_fields_for("graph", "crm"), (std::vector<std::string>{"token_hint"}));
  EXPECT_EQ(pipeline_redaction_fields_for("document", "CRM"), (std::vector<std::string>{"token_hint"}));
  EXPECT_TRUE(pipeline_redaction_fields_for("document", "other").empty());

  pipeline_set_redaction_rules({config::RedactionRule{"graph", "g", {"Pin"}}});
  EXPECT_TRUE(pipeline_redaction_fields_for("document", "crm").empty());
  EXPECT_EQ(pipeline_redaction_fields_for("graph", "g"), (std::vector<std::string>{"pin"}));
  pipeline_set_redaction_rules({});
  EXPECT_TRUE(pipeline_redaction_fields_for("graph", "g").empty());
}

}  // namespace
}  // namespace quorvyn::log
