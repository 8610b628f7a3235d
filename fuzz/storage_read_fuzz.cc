// Fuzz entry of the storage readers that take bytes from disk: the frame codec
// and its member readers, the recovery scan of a segment (full and tail rules,
// as the active segment and as a sealed one), the index snapshot, the pages and
// directory of partition index files, and the metadata files (manifest,
// engine.json, index_manifest.json, and the strict reader compression.json
// goes through). Any outcome is fine except a crash, a hang, a sanitizer
// report, or a recovery that claims more bytes than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/engine_meta.h"
#include "storage/frame.h"
#include "storage/index_snapshot.h"
#include "storage/manifest.h"
#include "storage/manifest_json.h"
#include "storage/partition_index.h"
#include "storage/recovery.h"

namespace {

namespace storage = quorvyn::storage;

void storage_fuzz_frames(std::string_view bytes) {
  std::size_t offset = 0;
  while (offset <= bytes.size()) {
    storage::FrameRead frame = storage::storage_decode_frame(bytes, offset);
    if (frame.kind != storage::FrameRead::Kind::Record && frame.kind != storage::FrameRead::Kind::Batch) break;
    if (frame.frame_len == 0 || frame.frame_len > bytes.size() - offset) std::abort();
    std::string_view whole = bytes.substr(offset, frame.frame_len);
    for (std::uint32_t m = 0; m < frame.records.size() && m < 4; ++m) {
      (void)storage::read_v1_batch_member(whole, m);
      if (m < frame.addresses.size()) {
        const auto& a = frame.addresses[m];
        if (a.offset > whole.size() || a.length > whole.size() - a.offset) std::abort();
        (void)storage::read_v2_member(whole.substr(a.offset, a.length), m);
      }
    }
    offset += frame.frame_len;
  }
  (void)storage::read_v2_member(bytes, 0);
  (void)storage::read_v1_batch_member(bytes, 1);
  (void)storage::decode_record_body(bytes);
}

void storage_fuzz_recovery(std::string_view bytes) {
  for (bool is_last : {true, false}) {
    for (bool tail_rules : {false, true}) {
      storage::RecoveryScan scan;
      storage::storage_recovery_read_segment(scan, bytes, 1, 0, is_last, tail_rules);
      if (auto valid = scan.stats.valid_tail_length(); valid && *valid > bytes.size()) std::abort();
    }
  }
}

void storage_fuzz_index_files(std::string_view bytes) {
  if (auto snapshot = storage::storage_index_snapshot_decode(bytes)) {
    // What decodes must encode back to something that decodes the same.
    auto again = storage::storage_index_snapshot_decode(storage::storage_index_snapshot_encode(*snapshot));
    if (!again || again->entries != snapshot->entries || again->segments != snapshot->segments) std::abort();
  }
  (void)storage::storage_partition_page_decode(bytes);
  (void)storage::storage_partition_directory_decode(bytes);
}

void storage_fuzz_metadata(std::string_view text) {
  (void)storage::storage_manifest_from_json(text);
  (void)storage::storage_parse_engine_meta(text);
  (void)storage::storage_index_manifest_parse(text);
  (void)storage::storage_json_parse_strict(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  storage_fuzz_frames(bytes);
  storage_fuzz_recovery(bytes);
  storage_fuzz_index_files(bytes);
  storage_fuzz_metadata(bytes);
  return 0;
}
