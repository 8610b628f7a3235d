// Release version and source revision of this build.
#pragma once

namespace quorvyn::cli {

inline constexpr const char* kReleaseVersion = "0.1.0-rc.3";
// The 40-digit commit the program was built from (zeros outside a git checkout).
extern const char* const kSourceRevision;

}  // namespace quorvyn::cli
