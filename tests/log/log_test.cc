#include "log/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "test_util/temp_dir.h"

namespace quorvyn::log {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTs = "2026-01-02T03:04:05.678Z";

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

LogOptions file_only_options(const fs::path& dir) {
  LogOptions options;
  options.log_dir = dir.string();
  options.to_stderr = false;
  return options;
}

TEST(LogLineTest, TextFieldValues) {
  struct Case {
    std::string_view value;
    std::string_view written;
  };
  const Case cases[] = {
      {"alice", "k=alice"},       {"a b", "k=\"a b\""}, {"say \"hi\" now", "k=\"say 'hi' now\""},
      {"q\"uoted", "k=q\"uoted"}, {"", "k="},
  };
  for (const auto& c : cases) {
    LogField fields[] = {{"k", c.value}};
    LogRecord record{"request", "done", fields, config::LogLevel::Info};
    EXPECT_EQ(log_format_text_line(kTs, record), fmt::format("{} [INFO] request: done {}", kTs, c.written));
  }
}

TEST(LogLineTest, TextLineKeepsFieldOrder) {
  LogField fields[] = {{"user", "alice"}, {"reason", "bad password"}};
  LogRecord record{"auth", "login refused", fields, config::LogLevel::Warn};
  EXPECT_EQ(log_format_text_line(kTs, record),
            "2026-01-02T03:04:05.678Z [WARN] auth: login refused user=alice reason=\"bad password\"");
}

TEST(LogLineTest, JsonMembersInKeyOrderAndLaterKeysReplace) {
  LogField fields[] = {{"zeta", "z"}, {"alpha", "a \"q\""}};
  LogRecord record{"server", "up", fields, config::LogLevel::Error};
  EXPECT_EQ(
      log_format_json_line(kTs, record),
      R"({"alpha":"a \"q\"","level":"ERROR","msg":"up","target":"server","ts":"2026-01-02T03:04:05.678Z","zeta":"z"})");

  LogField override_msg[] = {{"msg", "replaced"}, {"x", "1"}, {"x", "2"}};
  EXPECT_EQ(log_format_json_line(kTs, LogRecord{"t", "original", override_msg, config::LogLevel::Debug}),
            R"({"level":"DEBUG","msg":"replaced","target":"t","ts":"2026-01-02T03:04:05.678Z","x":"2"})");
}

TEST(LogLineTest, AuditRecord) {
  LogField fields[] = {{"user", "-"}, {"ts", "mine"}, {"database", "db1"}};
  EXPECT_EQ(log_format_audit_line(kTs, "auth.deny", fields),
            R"({"action":"auth.deny","database":"db1","ts":"mine","user":"-"})");
}

TEST(LogLineTest, SensitiveFieldValuesAreRedacted) {
  LogField fields[] = {{"user", "alice"}, {"password", "hunter2 x"}, {"X-Api-Key", "k1"}, {"tokenizer", "bpe"}};
  LogRecord record{"auth", "login", fields, config::LogLevel::Info};
  EXPECT_EQ(
      log_format_text_line(kTs, record),
      fmt::format("{} [INFO] auth: login user=alice password=[REDACTED] X-Api-Key=[REDACTED] tokenizer=bpe", kTs));
  EXPECT_EQ(log_format_json_line(kTs, record),
            R"({"X-Api-Key":"[REDACTED]","level":"INFO","msg":"login","password":"[REDACTED]","target":"auth",)"
            R"("tokenizer":"bpe","ts":"2026-01-02T03:04:05.678Z","user":"alice"})");
  LogField audit_fields[] = {{"accessToken", "abc"}, {"user", "bob"}};
  EXPECT_EQ(log_format_audit_line(kTs, "auth.success", audit_fields),
            R"({"accessToken":"[REDACTED]","action":"auth.success","ts":"2026-01-02T03:04:05.678Z","user":"bob"})");
}

TEST(LogLineTest, JsonReplacesInvalidUtf8) {
  LogRecord record{"t", "bad \xff byte", {}, config::LogLevel::Info};
  EXPECT_THAT(log_format_json_line(kTs, record), testing::HasSubstr("\"msg\":\"bad \xEF\xBF\xBD byte\""));
}

TEST(LogLineTest, FallbackLine) {
  EXPECT_EQ(log_fallback_line(config::LogLevel::Error, "storage", "x"), "[ERROR] storage: x");
  EXPECT_EQ(log_fallback_line(config::LogLevel::Warn, "storage", "slow"), "[WARN] storage: slow");
}

TEST(LoggerTest, LevelThresholdAppliesToFileAndStderr) {
  test_util::TempDir tmp;
  LogOptions options = file_only_options(tmp.path());
  options.to_stderr = true;
  options.level = config::LogLevel::Warn;
  auto logger = Logger::open(options, tmp.path());
  ASSERT_TRUE(logger->has_general_file());

  testing::internal::CaptureStderr();
  logger->write(LogRecord{"t", "quiet", {}, config::LogLevel::Info});
  logger->write(LogRecord{"t", "debugging", {}, config::LogLevel::Debug});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(read_lines(tmp.path() / "quorvyn.log").empty());

  testing::internal::CaptureStderr();
  logger->write(LogRecord{"t", "careful", {}, config::LogLevel::Warn});
  logger->write(LogRecord{"t", "broken", {}, config::LogLevel::Error});
  std::string err = testing::internal::GetCapturedStderr();
  auto lines = read_lines(tmp.path() / "quorvyn.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], testing::EndsWith(" [WARN] t: careful"));
  EXPECT_THAT(lines[1], testing::EndsWith(" [ERROR] t: broken"));
  EXPECT_EQ(err, lines[0] + "\n" + lines[1] + "\n");
}

TEST(LoggerTest, LevelOffSilencesGeneralLogButNotAudit) {
  test_util::TempDir tmp;
  LogOptions options = file_only_options(tmp.path());
  options.to_stderr = true;
  options.level = config::LogLevel::Off;
  options.audit.enabled = true;
  auto logger = Logger::open(options, tmp.path());
  testing::internal::CaptureStderr();
  logger->write(LogRecord{"t", "anything", {}, config::LogLevel::Error});
  logger->audit("write", std::initializer_list<LogField>{{"user", "alice"}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // audit is never echoed
  EXPECT_TRUE(read_lines(tmp.path() / "quorvyn.log").empty());
  auto audit = read_lines(tmp.path() / "audit.log");
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_TRUE(
      RE2::FullMatch(audit[0], R"(\{"action":"write","ts":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","user":"alice"\})"))
      << audit[0];
}

TEST(LoggerTest, DefaultDirectoryAndFilesFollowOptions) {
  test_util::TempDir tmp;
  LogOptions options;
  options.to_stderr = false;
  options.to_file = false;
  options.audit.enabled = true;
  options.audit.file_name = "sec.log";
  options.request_log = true;
  auto logger = pipeline_open_logs(options, tmp.path() / "data");
  EXPECT_FALSE(logger->has_general_file());
  EXPECT_TRUE(logger->has_audit_file());
  EXPECT_TRUE(logger->request_log());
  logger->write(LogRecord{"t", "nowhere", {}, config::LogLevel::Error});
  logger->audit("auth.success", {});
  EXPECT_FALSE(fs::exists(tmp.path() / "data" / "logs" / "quorvyn.log"));
  EXPECT_EQ(read_lines(tmp.path() / "data" / "logs" / "sec.log").size(), 1u);

  // Neither file: nothing is created, every call is a no-op.
  LogOptions none;
  none.to_stderr = false;
  none.to_file = false;
  auto quiet = pipeline_open_logs(none, tmp.path() / "other");
  quiet->write(LogRecord{"t", "m", {}, config::LogLevel::Error});
  quiet->audit("write", {});
  EXPECT_FALSE(fs::exists(tmp.path() / "other"));
}

TEST(LoggerTest, UnopenableFileFallsBackToStderr) {
  test_util::TempDir tmp;
  std::ofstream(tmp.path() / "blocker") << "x";
  LogOptions options;
  options.log_dir = (tmp.path() / "blocker").string();
  options.to_stderr = true;
  options.audit.enabled = true;
  testing::internal::CaptureStderr();
  auto logger = pipeline_open_logs(options, tmp.path());
  logger->write(LogRecord{"t", "still here", {}, config::LogLevel::Info});
  logger->audit("write", {});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(logger->has_general_file());
  EXPECT_FALSE(logger->has_audit_file());
  EXPECT_THAT(err, testing::HasSubstr("[WARN] logging: could not open general log at "));
  EXPECT_THAT(err, testing::HasSubstr("[WARN] logging: could not open audit log at "));
  EXPECT_THAT(err, testing::EndsWith(" [INFO] t: still here\n"));
}

// With a 100-byte cap and two rotated files kept, the file set holds the newest
// lines: rotated file 2 the oldest survivors, the current file the newest.
class LoggerRotationTest : public testing::TestWithParam<config::LogFormat> {};

TEST_P(LoggerRotationTest, HundredByteCapKeepsTwoNumberedFiles) {
  test_util::TempDir tmp;
  LogOptions options = file_only_options(tmp.path());
  options.format = GetParam();
  options.max_file_bytes = 100;
  options.max_files = 2;
  auto logger = Logger::open(options, tmp.path());
  for (int i = 1; i <= 7; ++i)
    logger->write(LogRecord{"t", fmt::format("message-{:06}", i), {}, config::LogLevel::Info});

  auto current = read_lines(tmp.path() / "quorvyn.log");
  auto first = read_lines(tmp.path() / "quorvyn.log.1");
  auto second = read_lines(tmp.path() / "quorvyn.log.2");
  EXPECT_FALSE(fs::exists(tmp.path() / "quorvyn.log.3"));
  auto ids = [](const std::vector<std::string>& lines) {
    std::vector<int> out;
    for (const auto& line : lines) out.push_back(std::stoi(line.substr(line.find("message-") + 8, 6)));
    return out;
  };
  if (GetParam() == config::LogFormat::Text) {
    // Each text line is 49 bytes plus its line end: two fit under the cap.
    ASSERT_EQ(current.at(0).size(), 49u);
    EXPECT_TRUE(RE2::FullMatch(current[0], R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[INFO\] t: message-000007)"))
        << current[0];
    EXPECT_EQ(ids(second), (std::vector<int>{3, 4}));
    EXPECT_EQ(ids(first), (std::vector<int>{5, 6}));
    EXPECT_EQ(ids(current), (std::vector<int>{7}));
  } else {
    // Each JSON line is 84 bytes plus its line end: one per file.
    ASSERT_EQ(current.at(0).size(), 84u);
    auto parsed = nlohmann::json::parse(current[0]);
    EXPECT_EQ(parsed["msg"], "message-000007");
    EXPECT_EQ(parsed["level"], "INFO");
    EXPECT_EQ(parsed["target"], "t");
    EXPECT_EQ(ids(second), (std::vector<int>{5}));
    EXPECT_EQ(ids(first), (std::vector<int>{6}));
    EXPECT_EQ(ids(current), (std::vector<int>{7}));
  }
  for (const char* name : {"quorvyn.log", "quorvyn.log.1", "quorvyn.log.2"}) {
    EXPECT_LE(fs::file_size(tmp.path() / name), 100u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, LoggerRotationTest, testing::Values(config::LogFormat::Text, config::LogFormat::Json),
                         [](const auto& info) { return info.param == config::LogFormat::Text ? "Text" : "Json"; });

TEST(LoggerTest, ConcurrentWritersNeverInterleaveLines) {
  test_util::TempDir tmp;
  LogOptions options = file_only_options(tmp.path());
  options.max_file_bytes = 4000;
  options.max_files = 50;
  auto logger = Logger::open(options, tmp.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        logger->write(LogRecord{"t", fmt::format("thread-{}-line-{:04}", t, i), {}, config::LogLevel::Info});
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::size_t total = 0;
  RE2 shape(R"(\S+ \[INFO\] t: thread-\d-line-\d{4})");
  for (const auto& entry : fs::directory_iterator(tmp.path())) {
    for (const auto& line : read_lines(entry.path())) {
      EXPECT_TRUE(RE2::FullMatch(line, shape)) << line;
      ++total;
    }
  }
  EXPECT_EQ(total, 800u);
}

// Installation is process-wide and one-time, so it runs in a child process.
TEST(LoggerInstallDeathTest, FirstInstallationWins) {
  test_util::TempDir tmp;
  auto child = [&] {
    bool ok = true;
    ok &= !logger_is_installed();
    pipeline_log_error("storage", "x");  // nothing installed: fallback line, checked below
    pipeline_audit_event("write", {{"user", "dropped"}});

    LogOptions first = file_only_options(tmp.path() / "first");
    first.audit.enabled = true;
    LogOptions second = file_only_options(tmp.path() / "second");
    second.audit.enabled = true;
    ok &= logger_install(pipeline_open_logs(first, tmp.path()));
    ok &= !logger_install(pipeline_open_logs(second, tmp.path()));
    ok &= logger_is_installed();

    pipeline_log_warn("storage", "slow");
    pipeline_log_write(config::LogLevel::Info, "request", "done", {{"user", "alice"}, {"secret", "s3"}});
    pipeline_audit_event("auth.success", {{"user", "alice"}});
    auto general = read_lines(tmp.path() / "first" / "quorvyn.log");
    ok &= general.size() == 2 && general[0].ends_with(" [WARN] storage: slow") &&
          general[1].ends_with(" [INFO] request: done user=alice secret=[REDACTED]");
    ok &= read_lines(tmp.path() / "first" / "audit.log").size() == 1;
    ok &= read_lines(tmp.path() / "second" / "quorvyn.log").empty();
    ok &= read_lines(tmp.path() / "second" / "audit.log").empty();
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "^\\[ERROR\\] storage: x\n$");
}

}  // namespace
}  // namespace quorvyn::log
