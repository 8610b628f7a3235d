// engine.json: which engine and storage format wrote a data directory, which
// program version created it, and whether its values are encrypted at rest (with
// the key check and the wrapped data key). Replaced whole through
// "engine.json.tmp", never edited in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"

namespace quorvyn::storage {

// The program's own version text, recorded as created_with.
inline constexpr const char* kStorageProgramVersion = "0.1.0-rc.3";
// The highest storage format this build reads and writes.
inline constexpr std::uint32_t kMaxStorageFormatVersion = 3;
inline constexpr const char* kEngineAppendLogV1 = "append-log-v1";
inline constexpr const char* kEngineAppendLogV2 = "append-log-v2";

struct EngineMeta {
  std::string engine;
  std::uint32_t format_version = 0;
  std::string created_with;
  bool encrypted = false;
  std::optional<std::string> key_check;
  std::optional<std::string> wrapped_dek;
  std::uint32_t key_version = 1;

  bool operator==(const EngineMeta&) const = default;
};

// The file's text: a two-space indented object, keys in field order, no final newline.
std::string storage_encode_engine_meta(const EngineMeta& meta);
// Parses the text; errors are EngineError::Storage "bad engine.json: {}".
base::Result<EngineMeta> storage_parse_engine_meta(std::string_view text);

// Absent when the file does not exist; Io when it cannot be read; Storage
// "bad engine.json: {}" when malformed.
base::Result<std::optional<EngineMeta>> storage_read_engine_meta(const std::filesystem::path& dir);
base::Status storage_write_engine_meta(const std::filesystem::path& dir, const EngineMeta& meta);

// Raises format_version to 3 (version-2 batch frames); refuses a directory
// without engine.json or one of a newer format than this build understands.
base::Status storage_enable_v2_frames(const std::filesystem::path& dir);

}  // namespace quorvyn::storage
