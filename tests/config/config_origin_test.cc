#include "config/config_origin.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "config/config_load.h"
#include "test_util/temp_dir.h"

namespace quorvyn::config {
namespace {

void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

// The origin slot is process-wide and filled once, so each scenario runs in a
// child process of its own; the child's exit status carries the verdict.
int in_child(void (*body)(const test_util::TempDir&)) {
  test_util::TempDir dir;
  pid_t pid = ::fork();
  if (pid == 0) {
    body(dir);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

using Paths = std::vector<std::string>;

TEST(ConfigOriginTest, ReloadReportsChangesAgainstTheStartUpFile) {
  EXPECT_EQ(in_child([](const test_util::TempDir& dir) {
              EXPECT_FALSE(config_reload_as_json().has_value());  // nothing remembered yet
              auto file = dir.path() / "q.toml";
              write(file, "[server]\nrate_limit_per_sec = 0\n");
              ASSERT_TRUE(config_load_file(file.string()));
              auto same = config_reload_as_json();
              ASSERT_TRUE(same && *same);
              EXPECT_EQ((*same)->changed_paths, Paths{});

              write(file,
                    "[server]\nrate_limit_per_sec = 5\n[bridge]\nport = 9000\n[security]\n"
                    "default_admin_password = \"s3cret\"\n");
              for (int i = 0; i < 2; ++i) {
                auto changed = config_reload_as_json();
                ASSERT_TRUE(changed && *changed);
                EXPECT_EQ((*changed)->changed_paths,
                          (Paths{"bridge.port", "security.default_admin_password", "server.rate_limit_per_sec"}));
              }

              write(file, "[server\n");
              auto broken = config_reload_as_json();
              ASSERT_TRUE(broken);
              EXPECT_FALSE(*broken);
              std::filesystem::remove(file);
              auto missing = config_reload_as_json();
              ASSERT_TRUE(missing && !*missing);
              EXPECT_EQ(missing->error().kind(), base::EngineError::Kind::Io);

              write(file, "[server]\nrate_limit_per_sec = 0\n");
              auto back = config_reload_as_json();
              ASSERT_TRUE(back && *back);
              EXPECT_EQ((*back)->changed_paths, Paths{});
            }),
            0);
}

TEST(ConfigOriginTest, FirstLoadIsRememberedWithAnAbsolutePath) {
  EXPECT_EQ(in_child([](const test_util::TempDir& dir) {
              write(dir.path() / "a.toml", "");
              write(dir.path() / "b.toml", "[server]\nport = 9001\n");
              std::filesystem::current_path(dir.path());
              ASSERT_TRUE(config_load_file("a.toml"));
              auto b = config_load_file("b.toml");
              ASSERT_TRUE(b);
              EXPECT_EQ(b->server.port, 9001);
              ASSERT_NE(config_origin(), nullptr);
              EXPECT_EQ(config_origin()->path, (dir.path() / "a.toml").string());
              std::filesystem::current_path("/");
              auto reload = config_reload_as_json();
              ASSERT_TRUE(reload && *reload);
              EXPECT_EQ((*reload)->changed_paths, Paths{});
            }),
            0);
}

}  // namespace
}  // namespace quorvyn::config
