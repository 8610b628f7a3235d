#include "cli/app/dispatch.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/app/help_text.h"
#include "cli/app/options.h"

namespace quorvyn::cli {
namespace {

struct Run {
  int status;
  std::string out;
  std::string err;
};

Run run(Args args) {
  std::ostringstream out, err;
  Io io{out, err};
  int status = main_dispatch(args, io);
  return {status, out.str(), err.str()};
}

const std::string kHelp = std::string(kHelpText) + "\n";

TEST(DispatchTest, HelpAndVersion) {
  EXPECT_EQ(run({}).out, kHelp);
  EXPECT_EQ(run({}).status, 0);
  auto help = run({"sql", "SELECT 1", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kHelp);
  auto both = run({"-h", "-V"});
  EXPECT_EQ(both.out, version_line() + "\n");
  EXPECT_TRUE(both.err.empty());
  EXPECT_EQ(version_line().substr(0, 20), "quorvyn 0.1.0-rc.3 (");
  EXPECT_EQ(version_line().size(), 20u + 8u + 1u);
}

TEST(DispatchTest, UnknownCommands) {
  const Args cases[] = {{"Sql", "x"},        {"sql"},     {"config"},   {"config", "dump"},
                        {"modules", "LIST"}, {"request"}, {"nope", "x"}};
  for (const auto& args : cases) {
    auto r = run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "error: unknown command\n\n" + kHelp);
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(DispatchTest, ArgumentsThatAreNotUnicodeRunNothing) {
  const Args cases[] = {{"config", "print-default", "\xff"},
                        {"--version", "\xc3"},
                        {"\xe2\x82", "--help"},
                        {"config", "print-default", "\xc0\xaf"},           // overlong "/"
                        {"config", "print-default", "\xed\xa0\x80"},       // a surrogate
                        {"config", "print-default", "\xf4\x90\x80\x80"}};  // past U+10FFFF
  for (const auto& args : cases) {
    auto r = run(args);
    EXPECT_EQ(r.status, 1) << args.size();
    EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 40);
    EXPECT_EQ(r.err.rfind("error: argument ", 0), 0u) << r.err;
  }
  EXPECT_EQ(run({"config", "print-default", "\xff"}).err, "error: argument 3 is not valid Unicode\n");
  EXPECT_EQ(run({"config", "print-default", "caf\xc3\xa9 \xf0\x9f\x98\x80"}).status, 0);
}

TEST(DispatchTest, HelpTextShape) {
  std::string help = kHelpText;
  EXPECT_EQ(help.rfind("quorvyn \xE2\x80\x94 QuorvynDB CLI\n", 0), 0u);
  EXPECT_EQ(help.substr(help.size() - 5), "exit.");
}

TEST(OptionsTest, FlagValues) {
  Args a = {"--param", "1", "--param", "--param"};
  EXPECT_EQ(cli_flag_values(a, "--param"), (std::vector<std::string>{"1", "--param"}));
  Args dirs = {"--data-dir", "a", "--data-dir", "b"};
  EXPECT_EQ(cli_flag_value(dirs, "--data-dir"), "a");
  EXPECT_EQ(cli_flag_value({"x", "--format"}, "--format"), std::nullopt);
  EXPECT_TRUE(cli_has_flag({"a", "--force"}, "--force"));
  EXPECT_FALSE(cli_has_flag({"--forced"}, "--force"));
  EXPECT_TRUE(cli_has_confirm_flag({"force-resolve", "--txn", "t", "--confirm"}));
  EXPECT_FALSE(cli_has_confirm_flag({}));
  EXPECT_FALSE(cli_has_confirm_flag({"--Confirm", "--confirm=yes", "--confir", "-confirm"}));
}

TEST(OptionsTest, Positionals) {
  EXPECT_EQ(cli_positional_args({"t1", "--force", "t2"}), (std::vector<std::string>{"t1"}));
  EXPECT_EQ(cli_positional_args({"t1", "-x", "t2"}), (std::vector<std::string>{"t1", "-x", "t2"}));
  EXPECT_EQ(cli_positional_args({"--data-dirx", "v", "p", "-", ""}), (std::vector<std::string>{"p", "-", ""}));
}

}  // namespace
}  // namespace quorvyn::cli
