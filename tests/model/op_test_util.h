// Helpers for the operation reader tests: read one text in every form and
// compare messages with or without their position suffix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/json.h"
#include "model/request_op.h"

namespace quorvyn::model::testing {

// The message without " at line {} column {}".
inline std::string strip_position(const std::string& m) {
  auto at = m.rfind(" at line ");
  return at == std::string::npos ? m : m.substr(0, at);
}
inline bool has_position(const std::string& m) { return m.rfind(" at line ") != std::string::npos; }

// The operation alone as text (byte input by default, as native frames read it).
inline base::Result<RequestOp> op_from_text(std::string_view text, base::JsonInput input = base::JsonInput::Bytes) {
  return op_request_op_from_text(text, input);
}

// Parsed first, then read in the value form.
inline base::Result<RequestOp> op_from_value(std::string_view text) {
  auto v = base::parse_json_strict(text);
  if (!v) return base::fail(std::move(v.error()));
  return op_request_op_from_value(*v);
}

inline std::string error_of(const base::Result<RequestOp>& r) { return r ? std::string("<ok>") : r.error().message(); }

}  // namespace quorvyn::model::testing

namespace quorvyn::model::testing {

// One operation text and what each form makes of it: nullptr reads, "*" skips
// the form, anything else is the expected message (text form without position).
struct OpCase {
  std::string text;
  const char* value_error;
  const char* text_error;
};

inline void check_op_cases(const std::vector<OpCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (!c.value_error || std::string_view(c.value_error) != "*") {
      auto v = op_from_value(c.text);
      if (c.value_error) {
        EXPECT_EQ(error_of(v), c.value_error);
      } else {
        EXPECT_TRUE(v) << v.error().message();
      }
    }
    if (!c.text_error || std::string_view(c.text_error) != "*") {
      auto t = op_from_text(c.text);
      if (c.text_error) {
        EXPECT_EQ(strip_position(error_of(t)), c.text_error);
      } else {
        EXPECT_TRUE(t) << t.error().message();
      }
    }
  }
}

}  // namespace quorvyn::model::testing
