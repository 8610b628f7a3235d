#include "cli/app/dispatch.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/unicode_text.h"
#include "cli/app/build_info.h"
#include "cli/app/help_text.h"
#include "cli/commands/commands.h"

namespace quorvyn::cli {

namespace {

// A chosen handler and the arguments it receives.
struct Route {
  Handler handler;
  Args args;
};

Args tail_from(const Args& args, std::size_t first) {
  if (first >= args.size()) return {};
  return Args(args.begin() + static_cast<std::ptrdiff_t>(first), args.end());
}

bool any_equals(const Args& args, std::string_view a, std::string_view b) {
  return std::any_of(args.begin(), args.end(), [&](const std::string& s) { return s == a || s == b; });
}

// Strict UTF-8: the step decoder lets overlong forms, surrogates and code
// points past U+10FFFF through, which are not Unicode text either.
bool is_unicode_text(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    const char32_t c = base::utf8_decode_at(s, i, len);
    const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : len == 4 ? 0x10000 : 0;
    if (c == base::kMalformedCodePoint || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Handlers of the shape "sub-word" receive the second word and everything after it.
struct SubWordCommand {
  std::string_view word;
  Handler handler;
};

constexpr SubWordCommand kSubWordCommands[] = {
    {"llm", commands::llm},
    {"auth", commands::auth},
    {"graph", commands::graph},
    {"cache", commands::cache},
    {"vector", commands::vector},
    {"region", commands::region},
    {"backup", commands::backup},
    {"client", commands::client},
    {"request", commands::request},
    {"storage", commands::storage},
    {"migrate", commands::migrate},
    {"document", commands::document},
    {"diagnostics", commands::diagnostics},
};

std::optional<Route> choose(const Args& args) {
  const std::string& word = args[0];
  const bool has_second = args.size() >= 2;
  if (word == "serve") return Route{commands::serve, tail_from(args, 1)};
  if (!has_second) return std::nullopt;
  const std::string& second = args[1];
  if (word == "sql") {
    // The key-codec sub-commands win over a statement that happens to read the same.
    if (second == "codec-status") return Route{commands::sql_codec_status, tail_from(args, 1)};
    if (second == "migrate-keys") return Route{commands::sql_migrate_keys, tail_from(args, 1)};
    return Route{commands::sql, tail_from(args, 1)};
  }
  if (word == "config") {
    if (second == "validate") return Route{commands::config_validate, tail_from(args, 2)};
    if (second == "print-default") return Route{commands::config_print_default, {}};
    return std::nullopt;
  }
  if (word == "modules") {
    if (second == "list") return Route{commands::modules_list, tail_from(args, 2)};
    return std::nullopt;
  }
  for (const auto& c : kSubWordCommands) {
    if (word == c.word) return Route{c.handler, tail_from(args, 1)};
  }
  return std::nullopt;
}

}  // namespace

std::string version_line() {
  return fmt::format("quorvyn {} ({})", kReleaseVersion, std::string_view(kSourceRevision).substr(0, 8));
}

CommandResult not_available(std::string_view command) {
  return std::unexpected(fmt::format("`{}` is not available in this build yet", command));
}

int main_dispatch(const Args& args, Io& io) {
  // Every command word and option is ASCII, so an argument that is not text
  // cannot be meant; nothing runs rather than a guess at its meaning.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!is_unicode_text(args[i])) {
      io.err << "error: argument " << i + 1 << " is not valid Unicode\n";
      return 1;
    }
  }
  if (args.empty()) {
    io.out << kHelpText << '\n';
    return 0;
  }
  if (any_equals(args, "-V", "--version")) {
    io.out << version_line() << '\n';
    return 0;
  }
  if (any_equals(args, "-h", "--help")) {
    io.out << kHelpText << '\n';
    return 0;
  }
  auto route = choose(args);
  if (!route) {
    io.err << "error: unknown command\n\n" << kHelpText << '\n';
    return 1;
  }
  CommandResult result = route->handler(route->args, io);
  if (!result) {
    io.out.flush();
    io.err << "error: " << result.error() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace quorvyn::cli
