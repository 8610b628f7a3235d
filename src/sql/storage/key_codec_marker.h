// The per-database key-codec marker (SystemRecord "sql_meta"/"key_codec") and
// the read gate every statement asks before it builds or reads row or index
// keys. Reading keys with the wrong codec finds nothing or the wrong rows, so
// the gate refuses unreadable markers, newer codecs and unfinished migrations.
//
// JSON: {"codec_version":2,"state":"settled"} or {"codec_version":1,
// "state":"migrating","from":1,"to":2,"tables_done":[...]}. The reader takes
// members in any order, the state also as its index (0 settled, 1 migrating),
// and ignores members that belong neither to the marker nor to its state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/storage/key_codec.h"
#include "sql/storage/row_store.h"
#include "storage/storage.h"

namespace quorvyn::sql {

inline constexpr std::uint32_t kSqlKeyCodecNewest = 2;

enum class KeyCodecState : std::uint8_t { Settled, Migrating };

struct KeyCodecMeta {
  std::uint32_t codec_version = 1;
  KeyCodecState state = KeyCodecState::Settled;
  std::uint32_t from = 0;                // Migrating only
  std::uint32_t to = 0;                  // Migrating only
  std::vector<std::string> tables_done;  // Migrating only, in finishing order
  bool operator==(const KeyCodecMeta&) const = default;
};

storage::StorageKey sql_key_codec_marker_key(std::string_view database);
std::string sql_key_codec_marker_to_json(const KeyCodecMeta& meta);
// Serde errors with position ("missing field `codec_version` at line 1 column 2").
base::Result<KeyCodecMeta> sql_key_codec_marker_from_json(std::string_view text);
base::Result<WriteIntent> sql_key_codec_marker_put(std::string_view database, const KeyCodecMeta& meta);
// Stores the marker at once (a batch of its one put).
base::Status sql_key_codec_marker_write(storage::Storage& s, std::string_view database, const KeyCodecMeta& meta);
// Run by CREATE TABLE before the table is stored: a database with neither a
// marker nor a table gets version 2, settled; one that already has either is
// left as it is (a database with tables but no marker keeps its version-1 keys).
base::Status sql_key_codec_marker_init(storage::Storage& s, std::string_view database);
// Absent marker: version 1, settled. Undecodable markers, versions above 2 and
// migrations from or to them are Storage refusals.
base::Result<KeyCodecMeta> sql_key_codec_marker_read(storage::Storage& s, std::string_view database);
// The codec flag (true: version 2) or a Storage refusal.
base::Result<SqlKeyCodecFlag> sql_key_codec_read_guard(storage::Storage& s, std::string_view database);

}  // namespace quorvyn::sql
