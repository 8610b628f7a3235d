// The entry point of `quorvyn`: answers --version and --help, picks one
// command handler by the first (and for most commands the second) argument,
// runs it, and turns its outcome into the exit status. A failure is printed
// as one line "error: {}" on standard error with status 1; success is 0.
#pragma once

#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvyn::cli {

using Args = std::vector<std::string>;
// A handler's outcome: success, or one failure message.
using CommandResult = std::expected<void, std::string>;

// Where a handler prints; the program passes std::cout and std::cerr.
struct Io {
  std::ostream& out;
  std::ostream& err;
};

using Handler = CommandResult (*)(const Args& args, Io& io);

// "quorvyn 0.1.0-rc.3 (xxxxxxxx)", without the newline.
std::string version_line();

// Runs the program on the arguments after the program path; returns the exit status.
int main_dispatch(const Args& args, Io& io);

// The refusal of a command whose subsystem this build does not have yet.
CommandResult not_available(std::string_view command);

}  // namespace quorvyn::cli
