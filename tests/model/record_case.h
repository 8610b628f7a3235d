// Table helpers for the record reader tests: read one text with a text-form
// reader (then require the end of the text) and, parsed first, with a
// value-form reader; compare the messages without their position suffix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/json.h"
#include "model/op_test_util.h"

namespace quorvyn::model::testing {

template <typename Fn>
auto read_text_with(Fn fn, std::string_view text) -> decltype(fn(std::declval<base::JsonText&>())) {
  base::JsonText t(text);
  auto r = fn(t);
  if (!r) return r;
  if (auto s = t.finish(); !s) return base::fail(std::move(s.error()));
  return r;
}

template <typename R>
std::string outcome(const R& r) {
  return r ? std::string("<ok>") : strip_position(r.error().message());
}

// One input and what each form makes of it: "<ok>" reads, nullptr skips the
// form, anything else is the expected message.
struct RecordCase {
  std::string text;
  const char* text_result;
  const char* value_result = nullptr;
};

template <typename TextFn, typename ValueFn>
void check_record_cases(const std::vector<RecordCase>& cases, TextFn text_fn, ValueFn value_fn) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.text_result) {
      auto r = read_text_with(text_fn, c.text);
      EXPECT_EQ(outcome(r), c.text_result);
      if (!r) {
        EXPECT_TRUE(has_position(r.error().message())) << r.error().message();
      }
    }
    if (c.value_result) {
      auto parsed = base::parse_json_strict(c.text);
      ASSERT_TRUE(parsed) << parsed.error().message();
      auto r = value_fn(*parsed);
      EXPECT_EQ(outcome(r), c.value_result);
      if (!r) {
        EXPECT_FALSE(has_position(r.error().message())) << r.error().message();
      }
    }
  }
}

template <typename TextFn>
void check_text_cases(const std::vector<RecordCase>& cases, TextFn text_fn) {
  check_record_cases(cases, text_fn, [](const nlohmann::json&) { return base::Result<int>(0); });
}

}  // namespace quorvyn::model::testing
