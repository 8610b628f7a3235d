#include "model/field_rule.h"

#include "model/json/json_messages.h"
#include "model/json/json_readers.h"

namespace quorvyn::model {

const RecordSpec<FieldRule>& json_reader(JsonTag<FieldRule>) {
  using Usize = JsonOptionalReader<JsonIntReader<std::uint64_t>>;
  static const auto spec = RecordSpec<FieldRule>("FieldRule")
                               .optional("type", &FieldRule::type)
                               .optional("one_of", &FieldRule::one_of)
                               .optional("minimum", &FieldRule::minimum)
                               .optional("maximum", &FieldRule::maximum)
                               .optional("min_length", &FieldRule::min_length, Usize{{.name = "usize"}})
                               .optional("max_length", &FieldRule::max_length, Usize{{.name = "usize"}})
                               .optional("pattern", &FieldRule::pattern);
  return spec;
}

Result<FieldType> op_field_type_from_str(std::string_view name) {
  if (auto type = op_enum_from_name<FieldType>(name)) return *type;
  return core::fail(json_error(json_unknown_variant_message(name, json_one_of(OpEnumTable<FieldType>::wire))));
}

Result<std::vector<nlohmann::json>> op_field_rule_one_of_read(JsonText& t) {
  return JsonDefaultReader<std::vector<nlohmann::json>>{}.read(t);
}

Result<std::map<std::string, FieldRule>> op_field_rule_read_struct(JsonText& t) {
  return JsonDefaultReader<std::map<std::string, FieldRule>>{}.read(t);
}

}  // namespace quorvyn::model
