#include "storage/engine_meta.h"

#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json/json_text.h"

#include "platform/fs.h"
#include "storage/key.h"

namespace quorvyn::storage {

namespace {

using Json = nlohmann::json;

// A parse failure with a message in the style of the JSON reader's texts.
struct EngineMetaParseError {
  std::string message;
};

std::string engine_meta_type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::string:
      return fmt::format("string {}", v.dump());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.dump());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", v.dump());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string engine_meta_string(const Json& v) {
  if (!v.is_string())
    throw EngineMetaParseError{fmt::format("invalid type: {}, expected a string", engine_meta_type_name(v))};
  return v.get<std::string>();
}

std::optional<std::string> engine_meta_opt_string(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return engine_meta_string(v);
}

std::uint32_t engine_meta_u32(const Json& v) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(n);
    throw EngineMetaParseError{fmt::format("invalid value: integer `{}`, expected u32", n)};
  }
  if (v.is_number_integer()) {
    throw EngineMetaParseError{fmt::format("invalid value: integer `{}`, expected u32", v.get<std::int64_t>())};
  }
  throw EngineMetaParseError{fmt::format("invalid type: {}, expected u32", engine_meta_type_name(v))};
}

bool engine_meta_bool(const Json& v) {
  if (!v.is_boolean())
    throw EngineMetaParseError{fmt::format("invalid type: {}, expected a boolean", engine_meta_type_name(v))};
  return v.get<bool>();
}

constexpr const char* kEngineMetaFields[] = {"engine",    "format_version", "created_with", "encrypted",
                                             "key_check", "wrapped_dek",    "key_version"};

void engine_meta_set_field(EngineMeta& m, int field, const Json& v) {
  switch (field) {
    case 0:
      m.engine = engine_meta_string(v);
      break;
    case 1:
      m.format_version = engine_meta_u32(v);
      break;
    case 2:
      m.created_with = engine_meta_string(v);
      break;
    case 3:
      m.encrypted = engine_meta_bool(v);
      break;
    case 4:
      m.key_check = engine_meta_opt_string(v);
      break;
    case 5:
      m.wrapped_dek = engine_meta_opt_string(v);
      break;
    case 6:
      m.key_version = engine_meta_u32(v);
      break;
  }
}

EngineMeta engine_meta_from_json(const Json& root) {
  EngineMeta m;
  if (root.is_array()) {
    if (root.size() < 3 || root.size() > 7) {
      throw EngineMetaParseError{
          fmt::format("invalid length {}, expected struct EngineMeta with 7 elements", root.size())};
    }
    for (std::size_t i = 0; i < root.size(); ++i) engine_meta_set_field(m, static_cast<int>(i), root[i]);
    return m;
  }
  if (!root.is_object()) {
    throw EngineMetaParseError{
        fmt::format("invalid type: {}, expected struct EngineMeta", engine_meta_type_name(root))};
  }
  bool seen[7] = {};
  for (auto it = root.begin(); it != root.end(); ++it) {
    for (int f = 0; f < 7; ++f) {
      if (it.key() == kEngineMetaFields[f]) {
        seen[f] = true;
        engine_meta_set_field(m, f, it.value());
      }
    }
  }
  for (int f = 0; f < 3; ++f) {
    if (!seen[f]) throw EngineMetaParseError{fmt::format("missing field `{}`", kEngineMetaFields[f])};
  }
  return m;
}

}  // namespace

std::string storage_encode_engine_meta(const EngineMeta& m) {
  auto text_or_null = [](const std::optional<std::string>& s) { return s ? Json(*s).dump() : std::string("null"); };
  return fmt::format(
      "{{\n  \"engine\": {},\n  \"format_version\": {},\n  \"created_with\": {},\n  \"encrypted\": {},\n"
      "  \"key_check\": {},\n  \"wrapped_dek\": {},\n  \"key_version\": {}\n}}",
      Json(m.engine).dump(), m.format_version, Json(m.created_with).dump(), m.encrypted ? "true" : "false",
      text_or_null(m.key_check), text_or_null(m.wrapped_dek), m.key_version);
}

base::Result<EngineMeta> storage_parse_engine_meta(std::string_view text) {
  try {
    // Top-level keys must be unique; nlohmann keeps the last silently, so watch them.
    std::set<std::string> top_keys;
    Json::parser_callback_t watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
      // The same nesting limit as every other reader of outside JSON: the
      // value is copied and freed recursively.
      if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
          depth >= base::kJsonMaxDepth) {
        throw EngineMetaParseError{"recursion limit exceeded"};
      }
      if (event == Json::parse_event_t::key && depth == 1) {
        auto key = parsed.get<std::string>();
        if (!top_keys.insert(key).second) throw EngineMetaParseError{fmt::format("duplicate field `{}`", key)};
      }
      return true;
    };
    Json root = Json::parse(text.begin(), text.end(), watch);
    return engine_meta_from_json(root);
  } catch (const EngineMetaParseError& e) {
    return base::fail(base::EngineError::storage(fmt::format("bad engine.json: {}", e.message)));
  } catch (const std::exception& e) {
    return base::fail(base::EngineError::storage(fmt::format("bad engine.json: {}", e.what())));
  }
}

base::Result<std::optional<EngineMeta>> storage_read_engine_meta(const std::filesystem::path& dir) {
  std::filesystem::path path = dir / "engine.json";
  if (!platform::file_exists(path)) return std::nullopt;
  auto text = platform::read_file(path);
  if (!text) return base::fail(text.error());
  if (!storage_is_valid_utf8(*text)) {
    return base::fail(base::EngineError::io(std::make_error_code(std::errc::illegal_byte_sequence),
                                            "stream did not contain valid UTF-8"));
  }
  auto meta = storage_parse_engine_meta(*text);
  if (!meta) return base::fail(meta.error());
  return std::optional<EngineMeta>(std::move(*meta));
}

base::Status storage_write_engine_meta(const std::filesystem::path& dir, const EngineMeta& meta) {
  return platform::write_file_atomic(dir / "engine.json", storage_encode_engine_meta(meta));
}

base::Status storage_enable_v2_frames(const std::filesystem::path& dir) {
  auto meta = storage_read_engine_meta(dir);
  if (!meta) return base::fail(meta.error());
  if (!*meta) {
    return base::fail(base::EngineError::storage(
        fmt::format("no engine.json in `{}`: open the store once before enabling V2 frames", dir.string())));
  }
  EngineMeta m = std::move(**meta);
  if (m.format_version > kMaxStorageFormatVersion) {
    return base::fail(base::EngineError::storage(
        fmt::format("`{}` declares storage format v{} but this build understands at most v{}; refusing to modify it",
                    dir.string(), m.format_version, kMaxStorageFormatVersion)));
  }
  if (m.format_version == kMaxStorageFormatVersion) return {};
  m.format_version = kMaxStorageFormatVersion;
  return storage_write_engine_meta(dir, m);
}

}  // namespace quorvyn::storage
