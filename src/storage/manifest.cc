#include "storage/manifest.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/fs.h"
#include "storage/manifest_json.h"

namespace quorvyn::storage {

namespace manifest_detail {

base::EngineError bad(std::string_view what) {
  return base::EngineError::storage(fmt::format("bad manifest: {}", what));
}

}  // namespace manifest_detail

Manifest storage_default_manifest() { return Manifest{kManifestVersion, {1}, 2}; }

std::filesystem::path storage_manifest_path(const std::filesystem::path& data_dir) {
  return data_dir / kManifestFileName;
}

std::string storage_manifest_to_json(const Manifest& m) {
  nlohmann::ordered_json j;
  j["version"] = m.version;
  j["segments"] = m.segments;
  j["next_id"] = m.next_id;
  return j.dump(2);
}

base::Result<Manifest> storage_manifest_from_json(std::string_view text) {
  auto parsed = storage_json_parse_strict(text);
  if (!parsed) return base::fail(manifest_detail::bad(parsed.error()));
  static const std::vector<std::string_view> kFields = {"version", "segments", "next_id"};
  auto fields = storage_json_record_fields(*parsed, kFields, 3, "struct Manifest with 3 elements");
  if (!fields) return base::fail(manifest_detail::bad(fields.error()));
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (!(*fields)[i]) return base::fail(manifest_detail::bad(fmt::format("missing field `{}`", kFields[i])));
  }
  auto version = storage_json_u64(*(*fields)[0], 255, "u8");
  if (!version) return base::fail(manifest_detail::bad(version.error()));
  auto segments = storage_json_u64_list(*(*fields)[1]);
  if (!segments) return base::fail(manifest_detail::bad(segments.error()));
  auto next_id = storage_json_u64(*(*fields)[2], UINT64_MAX, "u64");
  if (!next_id) return base::fail(manifest_detail::bad(next_id.error()));
  Manifest m{static_cast<std::uint8_t>(*version), std::move(*segments), *next_id};
  if (auto st = storage_validate_manifest(m); !st) return base::fail(st.error());
  return m;
}

base::Status storage_validate_manifest(const Manifest& m) {
  if (m.version > kManifestVersion) {
    // A newer build may have changed what the fields mean; reading it as ours could
    // replay or unlink the wrong segments.
    return base::fail(manifest_detail::bad(fmt::format(
        "version {} is newer than this build understands (it reads up to version {}); open this data dir with a "
        "newer build",
        m.version, kManifestVersion)));
  }
  if (m.segments.empty())
    return base::fail(manifest_detail::bad("it lists no segments, so the store has no active segment"));
  std::unordered_set<std::uint64_t> seen;
  for (std::uint64_t id : m.segments) {
    if (!seen.insert(id).second) {
      return base::fail(manifest_detail::bad(fmt::format(
          "segment {} is listed more than once; recovery would replay it twice and compaction would unlink a "
          "segment it still lists",
          id)));
    }
  }
  std::uint64_t largest = *std::max_element(m.segments.begin(), m.segments.end());
  if (largest >= m.next_id) {
    return base::fail(manifest_detail::bad(fmt::format(
        "next_id is {} but segment {} already exists; the next segment roll would truncate a live segment to zero "
        "bytes",
        m.next_id, largest)));
  }
  return {};
}

base::Result<std::optional<Manifest>> storage_read_manifest(const std::filesystem::path& manifest_path) {
  constexpr int kAttempts = 8;
  for (int attempt = 1;; ++attempt) {
    auto text = platform::read_file(manifest_path);
    if (text) {
      auto m = storage_manifest_from_json(*text);
      if (!m) return base::fail(m.error());
      return std::optional<Manifest>(std::move(*m));
    }
    const auto code = text.error().io_code();
    if (code == std::errc::no_such_file_or_directory) return std::optional<Manifest>();
    if (code != std::errc::permission_denied || attempt == kAttempts) return base::fail(text.error());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

base::Status storage_write_manifest(const Manifest& m, const std::filesystem::path& manifest_path) {
  std::string text;
  try {
    text = storage_manifest_to_json(m);
  } catch (const std::exception& e) {
    return base::fail(base::EngineError::storage(fmt::format("manifest encode: {}", e.what())));
  }
  return platform::write_file_atomic(manifest_path, text);
}

}  // namespace quorvyn::storage
