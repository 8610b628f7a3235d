#include "protocol/client_stream.h"

namespace quorvyn::protocol {

bool ClientStream::valid() const noexcept {
  return std::visit([](const auto& s) { return s.valid(); }, stream_);
}

base::Status ClientStream::write_all(std::string_view bytes) {
  return std::visit([&](auto& s) { return s.write_all(bytes); }, stream_);
}

base::Result<std::size_t> ClientStream::read_some(char* buf, std::size_t len) {
  return std::visit([&](auto& s) { return s.read_some(buf, len); }, stream_);
}

void ClientStream::close() noexcept {
  std::visit([](auto& s) { s.close(); }, stream_);
}

}  // namespace quorvyn::protocol
