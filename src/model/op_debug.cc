#include "model/op_debug.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "base/json/json_messages.h"

namespace quorvyn::model {

namespace op_debug_detail {

// Shortest text that reads back to the same value; an exponent (1e16, 1.5e-5)
// at or above 1e16 and below 1e-4, else plain digits with ".0" when integral.
std::string float_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  double a = std::fabs(v);
  char buf[64];
  if (a != 0 && (a >= 1e16 || a < 1e-4)) {
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool negative = exp[0] == '-';
    std::size_t i = (exp[0] == '-' || exp[0] == '+') ? 1 : 0;
    while (i + 1 < exp.size() && exp[i] == '0') ++i;
    return mantissa + "e" + (negative ? "-" : "") + exp.substr(i);
  }
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

}  // namespace op_debug_detail

void DebugWriter::append_indented(std::string_view s) {
  bool line_start = true;
  for (char c : s) {
    if (line_start && c != '\n') out_->append("    ");
    out_->push_back(c);
    line_start = c == '\n';
  }
}

void debug_write(DebugWriter& w, std::string_view s) { w.write(base::json_debug_quote(s)); }
void debug_write(DebugWriter& w, const std::string& s) { debug_write(w, std::string_view(s)); }
void debug_write(DebugWriter& w, bool b) { w.write(b ? "true" : "false"); }
void debug_write(DebugWriter& w, double d) { w.write(op_debug_detail::float_text(d)); }
void debug_write(DebugWriter& w, float f) {
  // The float's own shortest digits, not those of its double widening.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double shortest = 0;
  std::from_chars(buf, r.ptr, shortest);
  w.write(op_debug_detail::float_text(shortest));
}

void debug_write(DebugWriter& w, const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null:
    case T::discarded:
      w.write("Null");
      return;
    case T::boolean:
      w.write(v.get<bool>() ? "Bool(true)" : "Bool(false)");
      return;
    case T::number_integer:
      w.write(fmt::format("Number({})", v.get<std::int64_t>()));
      return;
    case T::number_unsigned:
      w.write(fmt::format("Number({})", v.get<std::uint64_t>()));
      return;
    case T::number_float:
      w.write("Number(" + op_debug_detail::float_text(v.get<double>()) + ")");
      return;
    case T::string: {
      w.write("String(");
      debug_write(w, v.get_ref<const std::string&>());
      w.write(")");
      return;
    }
    case T::array:
      w.write("Array ");
      w.sequence("[", "]", v, [](DebugWriter& in, const nlohmann::json& e) { debug_write(in, e); });
      return;
    case T::object:
      w.write("Object ");
      w.sequence("{", "}", v.items(), [](DebugWriter& in, const auto& kv) {
        debug_write(in, kv.key());
        in.write(": ");
        debug_write(in, kv.value());
      });
      return;
    case T::binary:
      w.write("Binary");
      return;
  }
}

}  // namespace quorvyn::model
