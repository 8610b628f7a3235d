// BufferedFileWriter: collects small writes in memory and hands them to the
// file in large pieces. Used for spill files, which are written row by row.
// A failure of the underlying file is returned to the caller unchanged and
// sticks: every later write or flush returns the same error, so a caller that
// ignores one failure cannot end up with a file that silently lacks rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/fs.h"

namespace quorvyn::platform {

class BufferedFileWriter {
 public:
  static constexpr std::size_t kDefaultCapacity = 64 * 1024;

  explicit BufferedFileWriter(File file, std::size_t capacity = kDefaultCapacity);
  BufferedFileWriter(const BufferedFileWriter&) = delete;
  BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;
  // Unflushed bytes are dropped on destruction: a spill file that was not
  // flushed is abandoned, never half-written behind the caller's back.
  ~BufferedFileWriter() = default;

  base::Status write(std::string_view data);
  // Writes out the buffer (no fsync: spill files do not outlive the process).
  base::Status flush();

  const File& file() const noexcept { return file_; }

 private:
  base::Status fail(base::EngineError err);

  File file_;
  std::size_t capacity_;
  std::string buffer_;
  std::optional<base::EngineError> failed_;
};

}  // namespace quorvyn::platform
