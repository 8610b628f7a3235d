#include "log/log_file.h"

#include <cstdio>

#include <fmt/format.h>

#include "platform/clock.h"

namespace quorvyn::log {

namespace {

void log_file_warn_open_failure(std::string_view label, const std::filesystem::path& path,
                                const base::EngineError& err) {
  // The OS text alone; the error's own message carries a context prefix.
  std::string os_text = err.io_code() ? err.io_code().message() : err.message();
  std::string line = fmt::format("[WARN] logging: could not open {} at {}: {}; falling back to stderr\n", label,
                                 path.string(), os_text);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::optional<RotatingLogFile> log_file_open(const std::filesystem::path& dir, std::string_view file_name,
                                             std::uint64_t max_file_bytes, std::uint32_t max_files,
                                             std::string_view label) {
  std::filesystem::path path = dir / file_name;
  if (auto made = platform::create_directories(dir); !made) {
    log_file_warn_open_failure(label, path, made.error());
    return std::nullopt;
  }
  auto file = platform::File::open(path, platform::File::Mode::Append);
  if (!file) {
    log_file_warn_open_failure(label, path, file.error());
    return std::nullopt;
  }
  auto length = file->size();
  std::uint64_t size = length ? *length : 0;
  return RotatingLogFile(dir, std::string(file_name), max_file_bytes, max_files, std::move(*file), size);
}

std::filesystem::path RotatingLogFile::rotated_path(std::uint64_t k) const {
  return dir_ / fmt::format("{}.{}", file_name_, k);
}

bool RotatingLogFile::needs_rotation(std::size_t line_bytes) const noexcept {
  // An empty file is never rotated, so a line longer than the cap still lands
  // whole, alone in a fresh file.
  return max_file_bytes_ > 0 && max_files_ > 0 && size_ > 0 && size_ + line_bytes + 1 > max_file_bytes_;
}

void RotatingLogFile::rotate() {
  // Failures of any step are ignored: a log that cannot rotate keeps writing
  // rather than losing lines or failing its caller.
  for (std::uint32_t k = max_files_ - 1; k >= 1; --k) {
    auto from = rotated_path(k);
    if (platform::file_exists(from)) (void)platform::rename_file(from, rotated_path(std::uint64_t{k} + 1));
  }
  (void)platform::rename_file(current_path(), rotated_path(1));
  auto overflow = rotated_path(std::uint64_t{max_files_} + 1);
  if (platform::file_exists(overflow)) (void)platform::remove_file(overflow);
  auto reopened = platform::File::open(current_path(), platform::File::Mode::Append);
  if (reopened) {
    file_ = std::move(*reopened);
    size_ = 0;
  }
  // Otherwise the old handle keeps writing into rotated file 1 and counts on.
}

void log_file_write_line(RotatingLogFile& file, std::string_view line) {
  if (file.needs_rotation(line.size())) file.rotate();
  // One write for the line and its end, so a failure never leaves half of it
  // counted.
  std::string buffer;
  buffer.reserve(line.size() + 1);
  buffer.append(line);
  buffer.push_back('\n');
  if (file.file_.write_all(buffer)) file.size_ += buffer.size();
}

std::string log_timestamp_text(std::uint64_t ms) {
  std::uint64_t days = ms / 86'400'000;
  std::uint64_t in_day = ms % 86'400'000;
  // Civil date from a day count (Howard Hinnant's algorithm), epoch 1970-01-01.
  std::int64_t z = static_cast<std::int64_t>(days) + 719468;
  std::int64_t era = z / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t year = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  if (month <= 2) ++year;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", year, month, day, in_day / 3'600'000,
                     in_day / 60'000 % 60, in_day / 1000 % 60, in_day % 1000);
}

std::string log_timestamp_now() { return log_timestamp_text(platform::wall_clock_ms()); }

}  // namespace quorvyn::log
