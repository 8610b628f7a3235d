#include "platform/buffered_writer.h"

#include <utility>

namespace quorvyn::platform {

BufferedFileWriter::BufferedFileWriter(File file, std::size_t capacity)
    : file_(std::move(file)), capacity_(capacity == 0 ? 1 : capacity) {
  buffer_.reserve(capacity_);
}

base::Status BufferedFileWriter::fail(base::EngineError err) {
  failed_ = err;
  buffer_.clear();
  return base::fail(std::move(err));
}

base::Status BufferedFileWriter::write(std::string_view data) {
  if (failed_) return base::fail(*failed_);
  if (buffer_.size() + data.size() <= capacity_) {
    buffer_.append(data);
    return {};
  }
  if (auto st = flush(); !st) return st;
  // A piece at least as large as the buffer goes straight to the file.
  if (data.size() >= capacity_) {
    if (auto st = file_.write_all(data); !st) return fail(st.error());
    return {};
  }
  buffer_.append(data);
  return {};
}

base::Status BufferedFileWriter::flush() {
  if (failed_) return base::fail(*failed_);
  if (buffer_.empty()) return {};
  if (auto st = file_.write_all(buffer_); !st) return fail(st.error());
  buffer_.clear();
  return {};
}

}  // namespace quorvyn::platform
