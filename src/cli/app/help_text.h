// The help text of the `quorvyn` program.
#pragma once

namespace quorvyn::cli {

// Without a trailing newline: the printer adds it.
extern const char* const kHelpText;

}  // namespace quorvyn::cli
