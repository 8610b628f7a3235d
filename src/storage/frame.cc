#include "storage/frame.h"

#include <array>
#include <cstring>
#include <limits>

#include <fmt/format.h>

namespace quorvyn::storage {

namespace frame_detail {

struct CrcTables {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
};

CrcTables build_crc_tables() {
  CrcTables tb;
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tb.t[0][n] = c;
  }
  for (int k = 1; k < 8; ++k) {
    for (std::uint32_t n = 0; n < 256; ++n) tb.t[k][n] = (tb.t[k - 1][n] >> 8) ^ tb.t[0][tb.t[k - 1][n] & 0xFF];
  }
  return tb;
}

// Built on first use, exactly once (thread-safe static initialisation).
const CrcTables& crc_tables() {
  static const CrcTables tables = build_crc_tables();
  return tables;
}

constexpr std::uint64_t kMaxFrameLen = std::numeric_limits<std::uint32_t>::max();

std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

bool valid_model_byte(std::uint8_t b) { return b >= 1 && b <= kDataModelCount; }

std::uint64_t body_len_of(const RecordView& r) { return kRecordHeaderLen + r.key.size() + r.value.size(); }

base::Status check_total(std::uint64_t total, std::string_view what) {
  if (total > kMaxFrameLen) {
    return base::fail(base::EngineError::storage(
        fmt::format("{} too large: its frame would take {} bytes, but a frame must stay under 4 GiB (4294967295 bytes)",
                    what, total)));
  }
  return {};
}

// Decodes the body of a record at `p` inside `body` whose fixed header is known
// to be present; fills `len` with 26 + key_len + value_len.
FrameRecord record_at(std::string_view body, std::size_t p, std::uint64_t key_len, std::uint64_t value_len) {
  FrameRecord r;
  r.kind = byte_at(body, p);
  r.model = static_cast<DataModel>(byte_at(body, p + 1) - 1);
  r.version = read_u64_le(body.data() + p + 2);
  r.expires_at_ms = read_u64_le(body.data() + p + 18);
  r.key.assign(body.data() + p + kRecordHeaderLen, key_len);
  r.value.assign(body.data() + p + kRecordHeaderLen + key_len, value_len);
  return r;
}

FrameRead outcome(FrameRead::Kind k) {
  FrameRead r;
  r.kind = k;
  return r;
}

FrameRead decode_batch_body_v1(std::string_view region, std::size_t offset) {
  std::string_view body = region.substr(offset + kFrameV1HeaderLen);
  const std::size_t b = body.size();
  if (b <= 4) return outcome(FrameRead::Kind::Truncated);
  const std::uint32_t count = read_u32_le(body.data() + 1);
  FrameRead out;
  std::size_t p = 5;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (b < p + kRecordHeaderLen) return outcome(FrameRead::Kind::Truncated);
    if (!valid_model_byte(byte_at(body, p + 1))) return outcome(FrameRead::Kind::Corrupt);
    std::uint64_t kl = read_u32_le(body.data() + p + 10), vl = read_u32_le(body.data() + p + 14);
    if (b - p < kRecordHeaderLen + kl + vl) return outcome(FrameRead::Kind::Truncated);
    out.records.push_back(record_at(body, p, kl, vl));
    p += kRecordHeaderLen + kl + vl;
  }
  if (crc32_ieee(body.substr(0, p)) != read_u32_le(region.data() + offset + 5)) {
    return outcome(FrameRead::Kind::Corrupt);
  }
  out.kind = FrameRead::Kind::Batch;
  out.frame_len = kFrameV1HeaderLen + p;
  return out;
}

FrameRead decode_v1(std::string_view region, std::size_t offset) {
  const std::size_t r = region.size() - offset;
  if (r == kFrameV1HeaderLen) return outcome(FrameRead::Kind::Truncated);
  if (byte_at(region, offset + 9) == kOpBatch) return decode_batch_body_v1(region, offset);
  if (r < kFrameV1HeaderLen + kRecordHeaderLen) return outcome(FrameRead::Kind::Truncated);
  if (!valid_model_byte(byte_at(region, offset + 10))) return outcome(FrameRead::Kind::Corrupt);
  std::string_view body = region.substr(offset + kFrameV1HeaderLen);
  std::uint64_t kl = read_u32_le(body.data() + 10), vl = read_u32_le(body.data() + 14);
  std::uint64_t body_len = kRecordHeaderLen + kl + vl;
  if (body.size() < body_len) return outcome(FrameRead::Kind::Truncated);
  if (crc32_ieee(body.substr(0, body_len)) != read_u32_le(region.data() + offset + 5)) {
    return outcome(FrameRead::Kind::Corrupt);
  }
  FrameRead out;
  out.kind = FrameRead::Kind::Record;
  out.records.push_back(record_at(body, 0, kl, vl));
  out.frame_len = kFrameV1HeaderLen + body_len;
  return out;
}

FrameRead decode_v2(std::string_view region, std::size_t offset) {
  const std::size_t r = region.size() - offset;
  if (r <= 12) return outcome(FrameRead::Kind::Truncated);
  const char* f = region.data() + offset;
  if (crc32_ieee(std::string_view(f, 9)) != read_u32_le(f + 9)) return outcome(FrameRead::Kind::Corrupt);
  const std::uint64_t payload_len = read_u32_le(f + 5);
  if (r < kFrameV2HeaderLen + payload_len) return outcome(FrameRead::Kind::Truncated);
  std::string_view payload(f + kFrameV2HeaderLen, payload_len);
  if (payload_len <= 16 || byte_at(payload, 0) != kOpBatch) return outcome(FrameRead::Kind::Corrupt);
  const std::size_t members_end = payload_len - kTrailerLen;
  const std::uint32_t count = read_u32_le(payload.data() + 1);
  if (payload.substr(members_end, 4) != kTrailerMagic || read_u32_le(payload.data() + members_end + 4) != count ||
      crc32_ieee(payload.substr(0, members_end)) != read_u32_le(payload.data() + members_end + 8)) {
    return outcome(FrameRead::Kind::Corrupt);
  }
  FrameRead out;
  std::size_t p = 5;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (p + kMemberOverhead > members_end) return outcome(FrameRead::Kind::Corrupt);
    const std::uint64_t body_len = read_u32_le(payload.data() + p + 5);
    if (p + kMemberOverhead + body_len > members_end) return outcome(FrameRead::Kind::Corrupt);
    V2MemberRead m = read_v2_member(payload.substr(p, kMemberOverhead + body_len), i);
    if (m.kind != V2MemberRead::Kind::Record) return outcome(FrameRead::Kind::Corrupt);
    out.records.push_back(std::move(m.record));
    out.addresses.push_back(MemberAddress{static_cast<std::uint32_t>(kFrameV2HeaderLen + p),
                                          static_cast<std::uint32_t>(kMemberOverhead + body_len), i});
    p += kMemberOverhead + body_len;
  }
  if (p + kTrailerLen != payload_len) return outcome(FrameRead::Kind::Corrupt);
  out.kind = FrameRead::Kind::Batch;
  out.frame_len = kFrameV2HeaderLen + payload_len;
  return out;
}

}  // namespace frame_detail

std::uint32_t crc32_ieee_update(std::uint32_t crc, std::string_view data) noexcept {
  const auto& t = frame_detail::crc_tables().t;
  const char* p = data.data();
  std::size_t n = data.size();
  crc = ~crc;
  while (n >= 8) {
    std::uint32_t lo = read_u32_le(p) ^ crc;
    std::uint32_t hi = read_u32_le(p + 4);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
          t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) crc = t[0][(crc ^ static_cast<std::uint8_t>(*p++)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t crc32_ieee(std::string_view data) noexcept { return crc32_ieee_update(0, data); }

std::uint32_t read_u32_le(const char* p) noexcept {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8 |
         static_cast<std::uint32_t>(u[2]) << 16 | static_cast<std::uint32_t>(u[3]) << 24;
}

std::uint64_t read_u64_le(const char* p) noexcept {
  return static_cast<std::uint64_t>(read_u32_le(p)) | static_cast<std::uint64_t>(read_u32_le(p + 4)) << 32;
}

void append_u32_le(Bytes& out, std::uint32_t v) {
  char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  out.append(b, 4);
}

void append_u64_le(Bytes& out, std::uint64_t v) {
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  out.append(b, 8);
}

Bytes FrameRecord::index_key() const {
  Bytes k;
  k.reserve(1 + key.size());
  k.push_back(static_cast<char>(data_model_byte(model)));
  k.append(key);
  return k;
}

base::Status storage_check_record_fits(std::size_t frame_key_len, std::size_t value_len) {
  if (frame_key_len >= frame_detail::kMaxFrameLen) {
    return base::fail(base::EngineError::storage(
        fmt::format("key too large: {} bytes; a stored key must be smaller than 4 GiB", frame_key_len)));
  }
  if (value_len >= frame_detail::kMaxFrameLen) {
    return base::fail(base::EngineError::storage(
        fmt::format("value too large: {} bytes; a stored value must be smaller than 4 GiB", value_len)));
  }
  return frame_detail::check_total(
      kFrameV1HeaderLen + kRecordHeaderLen + static_cast<std::uint64_t>(frame_key_len) + value_len, "record");
}

void write_record_body(Bytes& out, const RecordView& r) {
  out.push_back(static_cast<char>(r.kind));
  out.push_back(static_cast<char>(data_model_byte(r.model)));
  append_u64_le(out, r.version);
  append_u32_le(out, static_cast<std::uint32_t>(r.key.size()));
  append_u32_le(out, static_cast<std::uint32_t>(r.value.size()));
  append_u64_le(out, r.expires_at_ms);
  out.append(r.key);
  out.append(r.value);
}

Bytes encode_frame_v1(std::string_view body) {
  Bytes out;
  out.reserve(kFrameV1HeaderLen + body.size());
  out.append(kFrameMagic);
  out.push_back(1);
  append_u32_le(out, crc32_ieee(body));
  out.append(body);
  return out;
}

base::Result<Bytes> encode_record_frame_v1(const RecordView& r) {
  if (auto st = storage_check_record_fits(r.key.size(), r.value.size()); !st) return base::fail(st.error());
  Bytes out;
  out.reserve(kFrameV1HeaderLen + frame_detail::body_len_of(r));
  out.append(kFrameMagic);
  out.push_back(1);
  append_u32_le(out, 0);
  write_record_body(out, r);
  std::uint32_t crc = crc32_ieee(std::string_view(out).substr(kFrameV1HeaderLen));
  for (int i = 0; i < 4; ++i) out[5 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return out;
}

base::Result<Bytes> encode_batch_frame_v1(std::span<const RecordView> records) {
  std::uint64_t total = kFrameV1HeaderLen + 5;
  for (const auto& r : records) {
    if (auto st = storage_check_record_fits(r.key.size(), r.value.size()); !st) return base::fail(st.error());
    total += frame_detail::body_len_of(r);
  }
  if (auto st = frame_detail::check_total(total, "batch"); !st) return base::fail(st.error());
  if (records.size() > std::numeric_limits<std::uint32_t>::max()) {
    return base::fail(base::EngineError::storage("batch too large: more than 4294967295 records"));
  }
  Bytes out;
  out.reserve(total);
  out.append(kFrameMagic);
  out.push_back(1);
  append_u32_le(out, 0);
  out.push_back(static_cast<char>(kOpBatch));
  append_u32_le(out, static_cast<std::uint32_t>(records.size()));
  for (const auto& r : records) write_record_body(out, r);
  std::uint32_t crc = crc32_ieee(std::string_view(out).substr(kFrameV1HeaderLen));
  for (int i = 0; i < 4; ++i) out[5 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return out;
}

base::Result<EncodedBatchV2> encode_batch_frame_v2(std::span<const RecordView> records) {
  std::uint64_t total = kFrameV2HeaderLen + 5 + kTrailerLen;
  for (const auto& r : records) {
    if (auto st = storage_check_record_fits(r.key.size(), r.value.size()); !st) return base::fail(st.error());
    total += kMemberOverhead + frame_detail::body_len_of(r);
  }
  if (auto st = frame_detail::check_total(total, "batch"); !st) return base::fail(st.error());
  EncodedBatchV2 enc;
  enc.count = static_cast<std::uint32_t>(records.size());
  Bytes& out = enc.frame;
  out.reserve(total);
  out.append(kFrameMagic);
  out.push_back(2);
  append_u32_le(out, static_cast<std::uint32_t>(total - kFrameV2HeaderLen));
  append_u32_le(out, crc32_ieee(std::string_view(out).substr(0, 9)));
  out.push_back(static_cast<char>(kOpBatch));
  append_u32_le(out, enc.count);
  enc.members.reserve(records.size());
  for (std::uint32_t i = 0; i < enc.count; ++i) {
    const RecordView& r = records[i];
    const std::size_t start = out.size();
    const auto body_len = static_cast<std::uint32_t>(frame_detail::body_len_of(r));
    out.push_back(static_cast<char>(kMemberMarker));
    append_u32_le(out, i);
    append_u32_le(out, body_len);
    write_record_body(out, r);
    append_u32_le(out, crc32_ieee(std::string_view(out).substr(start)));
    enc.members.push_back(
        MemberAddress{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(kMemberOverhead + body_len), i});
  }
  const std::uint32_t payload_crc = crc32_ieee(std::string_view(out).substr(kFrameV2HeaderLen));
  out.append(kTrailerMagic);
  append_u32_le(out, enc.count);
  append_u32_le(out, payload_crc);
  return enc;
}

FrameRead storage_decode_frame(std::string_view region, std::size_t offset) {
  if (offset > region.size()) return frame_detail::outcome(FrameRead::Kind::Truncated);
  const std::size_t r = region.size() - offset;
  if (r == 0) return frame_detail::outcome(FrameRead::Kind::End);
  if (r <= 8) return frame_detail::outcome(FrameRead::Kind::Truncated);
  if (region.substr(offset, 4) != kFrameMagic) return frame_detail::outcome(FrameRead::Kind::Corrupt);
  switch (region[offset + 4]) {
    case 1:
      return frame_detail::decode_v1(region, offset);
    case 2:
      return frame_detail::decode_v2(region, offset);
    default:
      return frame_detail::outcome(FrameRead::Kind::Corrupt);
  }
}

std::optional<FrameRecord> decode_record_body(std::string_view body) {
  if (body.size() < kRecordHeaderLen) return std::nullopt;
  std::uint64_t kl = read_u32_le(body.data() + 10), vl = read_u32_le(body.data() + 14);
  if (body.size() != kRecordHeaderLen + kl + vl) return std::nullopt;
  if (!frame_detail::valid_model_byte(frame_detail::byte_at(body, 1))) return std::nullopt;
  return frame_detail::record_at(body, 0, kl, vl);
}

V2MemberRead read_v2_member(std::string_view member, std::uint32_t index) {
  V2MemberRead out;
  if (member.size() < kMemberOverhead + kRecordHeaderLen || frame_detail::byte_at(member, 0) != kMemberMarker) {
    out.kind = V2MemberRead::Kind::NotMember;
    return out;
  }
  out.found_index = read_u32_le(member.data() + 1);
  if (out.found_index != index) {
    out.kind = V2MemberRead::Kind::IndexMismatch;
    return out;
  }
  const std::uint64_t body_len = read_u32_le(member.data() + 5);
  if (member.size() < kMemberOverhead + body_len) {
    out.kind = V2MemberRead::Kind::Truncated;
    return out;
  }
  const std::size_t crc_at = 9 + body_len;
  auto body = decode_record_body(member.substr(9, body_len));
  if (crc32_ieee(member.substr(0, crc_at)) != read_u32_le(member.data() + crc_at) || !body) {
    out.kind = V2MemberRead::Kind::ChecksumMismatch;
    return out;
  }
  out.kind = V2MemberRead::Kind::Record;
  out.record = std::move(*body);
  return out;
}

V1BatchMemberRead read_v1_batch_member(std::string_view frame, std::uint32_t member) {
  V1BatchMemberRead out;
  auto fail_with = [&](V1BatchMemberRead::Kind k) {
    out.kind = k;
    return out;
  };
  if (frame.size() < kFrameV1HeaderLen) return fail_with(V1BatchMemberRead::Kind::Truncated);
  if (frame.substr(0, 4) != kFrameMagic) return fail_with(V1BatchMemberRead::Kind::ChecksumMismatch);
  if (frame.size() == kFrameV1HeaderLen) return fail_with(V1BatchMemberRead::Kind::Truncated);
  if (frame_detail::byte_at(frame, 9) != kOpBatch) return fail_with(V1BatchMemberRead::Kind::NotBatch);
  if (frame.size() < 14) return fail_with(V1BatchMemberRead::Kind::Truncated);
  std::string_view body = frame.substr(kFrameV1HeaderLen);
  const std::uint32_t count = read_u32_le(body.data() + 1);
  std::size_t p = 5, wanted = 0;
  std::uint64_t wanted_kl = 0, wanted_vl = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (body.size() < p + kRecordHeaderLen) return fail_with(V1BatchMemberRead::Kind::Truncated);
    std::uint64_t kl = read_u32_le(body.data() + p + 10), vl = read_u32_le(body.data() + p + 14);
    if (body.size() - p < kRecordHeaderLen + kl + vl) return fail_with(V1BatchMemberRead::Kind::Truncated);
    if (i == member) wanted = p, wanted_kl = kl, wanted_vl = vl;
    p += kRecordHeaderLen + kl + vl;
  }
  if (crc32_ieee(body.substr(0, p)) != read_u32_le(frame.data() + 5)) {
    return fail_with(V1BatchMemberRead::Kind::ChecksumMismatch);
  }
  if (member >= count) {
    out.count = count;
    return fail_with(V1BatchMemberRead::Kind::OutOfRange);
  }
  if (!frame_detail::valid_model_byte(frame_detail::byte_at(body, wanted + 1))) {
    return fail_with(V1BatchMemberRead::Kind::ChecksumMismatch);
  }
  out.kind = V1BatchMemberRead::Kind::Record;
  out.record = frame_detail::record_at(body, wanted, wanted_kl, wanted_vl);
  return out;
}

}  // namespace quorvyn::storage
