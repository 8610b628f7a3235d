// A 32-bit float read from any JSON number, rounded to nearest. A finite
// number beyond the 32-bit range is refused with "invalid value: floating
// point `{}`, expected f32" rather than stored as an infinity: a vector
// holding an infinity poisons every distance computed against it.
#pragma once

#include <cmath>

#include "base/json/json_messages.h"
#include "base/json/json_readers.h"

namespace quorvyn::model {

struct JsonF32Reader {
  using value_type = float;

  base::Result<float> read(base::JsonText& t) const {
    auto v = base::json_read_double(t, "f32");
    if (!v) return base::fail(std::move(v.error()));
    auto f = narrow(*v);
    if (!f) return base::fail(t.error(out_of_range_message(*v)));
    return *f;
  }
  base::Result<float> read(base::JsonNode n) const {
    auto v = base::json_read_double(n, "f32");
    if (!v) return base::fail(std::move(v.error()));
    auto f = narrow(*v);
    if (!f) return base::fail(base::json_error(out_of_range_message(*v)));
    return *f;
  }

 private:
  static std::optional<float> narrow(double d) {
    auto f = static_cast<float>(d);
    if (std::isinf(f) && std::isfinite(d)) return std::nullopt;
    return f;
  }
  static std::string out_of_range_message(double d) {
    return base::json_invalid_value_message(base::json_found_float(d), "f32");
  }
};

}  // namespace quorvyn::model
