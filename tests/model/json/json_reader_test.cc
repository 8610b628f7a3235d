#include "model/json/json.h"

#include <gtest/gtest.h>

namespace quorvyn::model {
namespace {

struct Sample {
  std::string name;
  std::vector<std::string> tags;
  std::optional<std::uint64_t> limit;
  std::map<std::string, std::vector<std::string>> grants;
  bool flag = true;
};

const RecordSpec<Sample>& sample_spec() {
  static const auto spec = RecordSpec<Sample>("Sample")
                               .required("name", &Sample::name)
                               .required("tags", &Sample::tags)
                               .optional("limit", &Sample::limit)
                               .optional("grants", &Sample::grants)
                               .defaulted("flag", &Sample::flag, false);
  return spec;
}

enum class Mode { A, B };
struct Boxed {
  std::variant<Mode, Sample, std::uint64_t> v;
};

TEST(JsonReader, Compiles) {
  auto v = parse_json_strict("[1]");
  ASSERT_TRUE(v.has_value());
  auto s = read_json_text(R"({"name":"a","tags":["x"]})", sample_spec());
  ASSERT_TRUE(s.has_value()) << s.error().message();
  using V = std::variant<Mode, Sample, std::uint64_t>;
  auto e = EnumSpec<V>("E").unit("A", V{Mode::A}).record("S", sample_spec()).newtype("N", json_int<std::uint64_t>());
  auto r = read_json_text(R"({"S":["n",[]]})", e);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  auto r2 = read_json_value(nlohmann::json::parse(R"({"N":5})"), e);
  ASSERT_TRUE(r2.has_value()) << r2.error().message();
}

}  // namespace
}  // namespace quorvyn::model
