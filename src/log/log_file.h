// One log file with size-based rotation. The k-th rotated file is named
// "<file_name>.<k>" in the same directory; rotated file 1 is the newest and at
// most `max_files` rotated files are kept. Every failure here is swallowed:
// logging never reports an error to its caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace quorvyn::log {

class RotatingLogFile;

// Creates `dir` with its parents and opens `file_name` in it for appending.
// On failure prints "[WARN] logging: could not open <label> at <path>: <os
// text>; falling back to stderr" to standard error and returns nullopt.
std::optional<RotatingLogFile> log_file_open(const std::filesystem::path& dir, std::string_view file_name,
                                             std::uint64_t max_file_bytes, std::uint32_t max_files,
                                             std::string_view label);

// Rotates first when the line (plus its line end) would carry a non-empty file
// past `max_file_bytes`, then appends `line` and "\n". Not thread-safe: the
// owner serialises calls.
void log_file_write_line(RotatingLogFile& file, std::string_view line);

class RotatingLogFile {
 public:
  RotatingLogFile(RotatingLogFile&&) noexcept = default;
  RotatingLogFile& operator=(RotatingLogFile&&) noexcept = default;

  // Bytes counted in the current file.
  std::uint64_t size() const noexcept { return size_; }
  std::filesystem::path current_path() const { return dir_ / file_name_; }
  // Path of the k-th rotated file.
  std::filesystem::path rotated_path(std::uint64_t k) const;

 private:
  friend std::optional<RotatingLogFile> log_file_open(const std::filesystem::path&, std::string_view, std::uint64_t,
                                                      std::uint32_t, std::string_view);
  friend void log_file_write_line(RotatingLogFile& file, std::string_view line);

  RotatingLogFile(std::filesystem::path dir, std::string file_name, std::uint64_t max_file_bytes,
                  std::uint32_t max_files, platform::File file, std::uint64_t size)
      : dir_(std::move(dir)),
        file_name_(std::move(file_name)),
        max_file_bytes_(max_file_bytes),
        max_files_(max_files),
        file_(std::move(file)),
        size_(size) {}

  bool needs_rotation(std::size_t line_bytes) const noexcept;
  void rotate();

  std::filesystem::path dir_;
  std::string file_name_;
  std::uint64_t max_file_bytes_;
  std::uint32_t max_files_;
  platform::File file_;
  std::uint64_t size_;
};

// Milliseconds since 1970-01-01T00:00:00Z as "YYYY-MM-DDTHH:MM:SS.mmmZ"
// (proleptic Gregorian calendar, UTC).
std::string log_timestamp_text(std::uint64_t ms);

// The current wall-clock time rendered by log_timestamp_text.
std::string log_timestamp_now();

}  // namespace quorvyn::log
