// The data-directory manifest `quorvyn.manifest`: which segment files are live,
// in replay order (the last one is the active segment that receives appends),
// and the id the next segment roll will create. It is replaced whole (write
// "quorvyn.manifest.tmp", flush, rename, fsync the directory), never edited.
//
// JSON form (written exactly so):
//   {
//     "version": 1,
//     "segments": [
//       1
//     ],
//     "next_id": 2
//   }
// Readers also take the keys in any order, unknown keys, and the array form
// [version, segments, next_id]. A version newer than this build writes is
// refused rather than guessed at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace quorvyn::storage {

using base::Result;
using base::Status;

inline constexpr std::string_view kManifestFileName = "quorvyn.manifest";
// The newest manifest version this build reads; it also writes this version.
inline constexpr std::uint8_t kManifestVersion = 1;

struct Manifest {
  std::uint8_t version = kManifestVersion;
  std::vector<std::uint64_t> segments;  // replay order; last = active; never empty, no duplicates
  std::uint64_t next_id = 0;            // greater than every listed id

  std::uint64_t active_segment() const { return segments.back(); }
  bool operator==(const Manifest&) const = default;
};

// {version 1, segments [1], next_id 2}: the manifest of a new data directory
// (the engine creates the empty segment 1 before writing it).
Manifest storage_default_manifest();

// <dir>/quorvyn.manifest
std::filesystem::path storage_manifest_path(const std::filesystem::path& data_dir);

// The JSON text described above.
std::string storage_manifest_to_json(const Manifest& m);
// Parses and validates manifest text. Errors: "bad manifest: {}".
base::Result<Manifest> storage_manifest_from_json(std::string_view text);

// Reads and validates the manifest at `manifest_path`: nothing when the file does
// not exist; EngineError::Io for other read failures (a read refused with EACCES is
// retried up to 8 times, 2 ms apart); EngineError::Storage "bad manifest: {}".
base::Result<std::optional<Manifest>> storage_read_manifest(const std::filesystem::path& manifest_path);

// Replaces the manifest durably. EngineError::Io on failure; the old manifest then
// stays in place.
base::Status storage_write_manifest(const Manifest& m, const std::filesystem::path& manifest_path);

// In order: no segments; a segment listed twice; next_id not above every id.
// Also refuses a version newer than kManifestVersion.
base::Status storage_validate_manifest(const Manifest& m);

}  // namespace quorvyn::storage
