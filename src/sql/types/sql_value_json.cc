#include "sql/types/sql_value_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "base/unicode_text.h"
#include "sql/types/decimal.h"
#include "sql/types/json_tuple_reader.h"

namespace quorvyn::sql {
namespace sql_value_json_detail {

constexpr std::string_view kHex = "0123456789abcdef";

// A mantissa travels as a string of decimal digits; refusals use the wording
// of an integer parser so a bad record names what is wrong with the digits.
base::Result<Int128> parse_mantissa(std::string_view text) {
  if (text.empty()) return base::fail(base::json_error("cannot parse integer from empty string"));
  const bool negative = text.front() == '-';
  const std::string_view digits = (negative || text.front() == '+') ? text.substr(1) : text;
  const bool all_digits =
      !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!all_digits) return base::fail(base::json_error("invalid digit found in string"));
  auto m = sql_int128_parse(negative ? text : digits);
  if (!m) {
    return base::fail(base::json_error(negative ? "number too small to fit in target type"
                                                : "number too large to fit in target type"));
  }
  return *m;
}

// The mantissa string of a Decimal, checked as it is read.
struct MantissaReader {
  using value_type = Int128;
  base::Result<Int128> read(base::JsonText& t) const {
    auto s = base::JsonStringReader{}.read(t);
    if (!s) return base::fail(std::move(s.error()));
    auto m = parse_mantissa(*s);
    if (!m) return base::fail(t.locate(m.error()));
    return m;
  }
  base::Result<Int128> read(base::JsonNode n) const {
    auto s = base::JsonStringReader{}.read(n);
    if (!s) return base::fail(std::move(s.error()));
    return parse_mantissa(*s);
  }
};

// Exactly 16 byte values.
struct UuidReader {
  using value_type = SqlUuid;
  template <typename Src>
  base::Result<SqlUuid> read_any(Src&& src) const {
    auto bytes = base::JsonVectorReader<base::JsonIntReader<std::uint8_t>>{}.read(src);
    if (!bytes) return base::fail(std::move(bytes.error()));
    if (bytes->size() != 16) {
      auto e = base::json_error(base::json_invalid_length_message(bytes->size(), "an array of length 16"));
      if constexpr (std::is_same_v<std::decay_t<Src>, base::JsonText>) return base::fail(src.locate(e));
      return base::fail(std::move(e));
    }
    SqlUuid u{};
    std::copy(bytes->begin(), bytes->end(), u.begin());
    return u;
  }
  base::Result<SqlUuid> read(base::JsonText& t) const { return read_any(t); }
  base::Result<SqlUuid> read(base::JsonNode n) const { return read_any(n); }
};

template <typename E, int Count>
base::EnumSpec<E> unit_enum(std::string name, std::string_view (*name_of)(E)) {
  base::EnumSpec<E> spec(std::move(name));
  for (int i = 0; i < Count; ++i) spec.unit(name_of(static_cast<E>(i)), static_cast<E>(i));
  return spec;
}

std::string_view type_name_of(SqlType t) { return sql_type_name(t); }

base::EnumSpec<SqlValue> make_value_spec() {
  using base::JsonIntReader;
  auto from_i64 = [](SqlValue (*make)(std::int64_t)) { return [make](std::int64_t v) { return make(v); }; };
  base::EnumSpec<SqlValue> spec("SqlValue");
  spec.newtype("Int", JsonIntReader<std::int64_t>{}, from_i64(&SqlValue::from_int));
  spec.newtype("Double", base::JsonFloatReader<double>{}, [](double x) { return SqlValue::from_finite_double(x); });
  spec.tuple(
      "Decimal",
      json_tuple("a tuple of size 2", "tuple variant SqlValue::Decimal with 2 elements", MantissaReader{},
                 JsonIntReader<std::uint8_t>{}),
      [](std::tuple<Int128, std::uint8_t>&& d) { return SqlValue::from_decimal(std::get<0>(d), std::get<1>(d)); });
  spec.newtype("Uuid", UuidReader{}, [](SqlUuid u) { return SqlValue::from_uuid(u); });
  spec.newtype("Date", JsonIntReader<std::int32_t>{}, [](std::int32_t d) { return SqlValue::from_date(d); });
  spec.newtype("Time", JsonIntReader<std::int64_t>{}, from_i64(&SqlValue::from_time));
  spec.newtype("Timestamp", JsonIntReader<std::int64_t>{}, from_i64(&SqlValue::from_timestamp));
  spec.newtype("TimestampTz", JsonIntReader<std::int64_t>{}, from_i64(&SqlValue::from_timestamptz));
  spec.newtype("Json", base::JsonStringReader{}, [](std::string s) { return SqlValue::from_json_text(std::move(s)); });
  spec.newtype("Blob", base::JsonVectorReader<JsonIntReader<std::uint8_t>>{},
               [](std::vector<std::uint8_t> b) { return SqlValue::from_blob(SqlBytes(b.begin(), b.end())); });
  spec.newtype("Text", base::JsonStringReader{}, [](std::string s) { return SqlValue::from_text(std::move(s)); });
  spec.newtype("Bool", base::JsonBoolReader{}, [](bool b) { return SqlValue::from_bool(b); });
  spec.unit("Null", SqlValue::null());
  return spec;
}

}  // namespace sql_value_json_detail

void sql_json_write_string(std::string_view s, std::string& out) {
  using sql_value_json_detail::kHex;
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    std::size_t len = 1;
    const char32_t cp = base::utf8_decode_at(s, i, len);
    if (cp == base::kMalformedCodePoint) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  out += '"';
}

void sql_json_write_key(std::string_view name, std::string& out) {
  out += '"';
  out += name;
  out += "\":";
}

void sql_json_write_text_member(std::string_view name, std::string_view value, std::string& out) {
  sql_json_write_key(name, out);
  sql_json_write_string(value, out);
}

void sql_json_write_string_list(std::span<const std::string> items, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    sql_json_write_string(items[i], out);
  }
  out += ']';
}

void sql_json_write_double(double x, std::string& out) {
  if (std::signbit(x)) out += '-';
  const double ax = std::fabs(x);
  if (ax == 0.0) {
    out += "0.0";
    return;
  }
  // The shortest digits that read back, as d.ddde±x.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  const int exp = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
  if (ax >= 1e-5 && ax < 1e16) {
    if (exp >= 0) {
      const auto int_len = static_cast<std::size_t>(exp) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out += std::string_view(digits).substr(0, int_len);
        out += '.';
        out += std::string_view(digits).substr(int_len);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    }
    return;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += std::string_view(digits).substr(1);
  }
  out += exp < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(exp));
}

void sql_value_serialize_json(const SqlValue& v, std::string& out) {
  if (v.is_null()) {
    out += "\"Null\"";
    return;
  }
  out += "{\"";
  out += sql_value_kind_name(v.kind());
  out += "\":";
  auto bytes = [&out](const auto& seq) {
    out += '[';
    bool first = true;
    for (auto b : seq) {
      if (!first) out += ',';
      first = false;
      out += std::to_string(static_cast<unsigned>(b));
    }
    out += ']';
  };
  switch (v.kind()) {
    case SqlValueKind::Int:
      out += std::to_string(v.as_int());
      break;
    case SqlValueKind::Double:
      sql_json_write_double(v.as_double(), out);
      break;
    case SqlValueKind::Decimal:
      out += "[\"" + sql_int128_to_string(v.as_decimal().mantissa) + "\"," + std::to_string(v.as_decimal().scale) + "]";
      break;
    case SqlValueKind::Uuid:
      bytes(v.as_uuid());
      break;
    case SqlValueKind::Blob:
      bytes(v.as_blob());
      break;
    case SqlValueKind::Date:
      out += std::to_string(v.as_date());
      break;
    case SqlValueKind::Time:
      out += std::to_string(v.as_time());
      break;
    case SqlValueKind::Timestamp:
      out += std::to_string(v.as_timestamp());
      break;
    case SqlValueKind::TimestampTz:
      out += std::to_string(v.as_timestamptz());
      break;
    case SqlValueKind::Json:
      sql_json_write_string(v.as_json(), out);
      break;
    case SqlValueKind::Text:
      sql_json_write_string(v.as_text(), out);
      break;
    case SqlValueKind::Bool:
      out += v.as_bool() ? "true" : "false";
      break;
    case SqlValueKind::Null:
      break;
  }
  out += '}';
}

void sql_values_write_json_array(std::span<const SqlValue> values, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    sql_value_serialize_json(values[i], out);
  }
  out += ']';
}

base::Status sql_value_serialize_spill(std::span<const SqlValue> values, platform::BufferedFileWriter& out) {
  std::string row;
  sql_values_write_json_array(values, row);
  return out.write(row);
}

void sql_index_predicates_write_json(std::span<const SqlIndexPredicate> preds, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < preds.size(); ++i) {
    if (i > 0) out += ',';
    out += '[';
    sql_json_write_string(preds[i].column, out);
    out += ",\"";
    out += compare_op_name(preds[i].op);
    out += "\",";
    sql_value_serialize_json(preds[i].value, out);
    out += ']';
  }
  out += ']';
}

void sql_type_serialize_field(std::string_view name, SqlType t, std::string& out) {
  sql_json_write_string(name, out);
  out += ":\"";
  out += sql_type_name(t);
  out += '"';
}

const base::EnumSpec<SqlValue>& sql_value_json_reader() {
  static const auto spec = sql_value_json_detail::make_value_spec();
  return spec;
}

const base::EnumSpec<SqlType>& sql_type_json_reader() {
  static const auto spec =
      sql_value_json_detail::unit_enum<SqlType, kSqlTypeCount>("SqlType", &sql_value_json_detail::type_name_of);
  return spec;
}

const base::EnumSpec<CompareOp>& sql_compare_op_json_reader() {
  static const auto spec = sql_value_json_detail::unit_enum<CompareOp, kCompareOpCount>("CompareOp", &compare_op_name);
  return spec;
}

const base::EnumSpec<ArithOp>& sql_arith_op_json_reader() {
  static const auto spec = sql_value_json_detail::unit_enum<ArithOp, kArithOpCount>("ArithOp", &arith_op_name);
  return spec;
}

const base::EnumSpec<ScalarFunc>& sql_scalar_func_json_reader() {
  static const auto spec =
      sql_value_json_detail::unit_enum<ScalarFunc, kScalarFuncCount>("ScalarFunc", &scalar_func_name);
  return spec;
}

namespace sql_value_json_detail {

auto predicate_tuple() {
  return json_tuple("a tuple of size 3", "", base::JsonStringReader{}, base::JsonAdlReader<CompareOp>{},
                    base::JsonAdlReader<SqlValue>{});
}

SqlIndexPredicate to_predicate(std::tuple<std::string, CompareOp, SqlValue>&& t) {
  return SqlIndexPredicate{std::move(std::get<0>(t)), std::get<1>(t), std::move(std::get<2>(t))};
}

}  // namespace sql_value_json_detail

base::Result<SqlIndexPredicate> SqlIndexPredicateReader::read(base::JsonText& t) const {
  auto v = sql_value_json_detail::predicate_tuple().read(t);
  if (!v) return base::fail(std::move(v.error()));
  return sql_value_json_detail::to_predicate(std::move(*v));
}

base::Result<SqlIndexPredicate> SqlIndexPredicateReader::read(base::JsonNode n) const {
  auto v = sql_value_json_detail::predicate_tuple().read(n);
  if (!v) return base::fail(std::move(v.error()));
  return sql_value_json_detail::to_predicate(std::move(*v));
}

base::Result<SqlValue> sql_value_deserialize(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return base::read_json_text(text, sql_value_json_reader(), base::JsonInput::Bytes);
}

base::Result<SqlValue> sql_value_deserialize_str(std::string_view text) {
  return base::read_json_text(text, sql_value_json_reader(), base::JsonInput::Text);
}

base::Result<SqlType> sql_type_deserialize(base::JsonText& reader) { return sql_type_json_reader().read(reader); }

base::Result<std::vector<SqlIndexPredicate>> sql_index_predicate_list_deserialize(base::JsonText& reader) {
  return base::JsonVectorReader<SqlIndexPredicateReader>{}.read(reader);
}

}  // namespace quorvyn::sql
