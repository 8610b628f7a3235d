#include "model/field_rule.h"

#include "base/json/json_messages.h"
#include "base/json/json_readers.h"

namespace quorvyn::model {

const base::RecordSpec<FieldRule>& json_reader(base::JsonTag<FieldRule>) {
  using Usize = base::JsonOptionalReader<base::JsonIntReader<std::uint64_t>>;
  static const auto spec = base::RecordSpec<FieldRule>("FieldRule")
                               .optional("type", &FieldRule::type)
                               .optional("one_of", &FieldRule::one_of)
                               .optional("minimum", &FieldRule::minimum)
                               .optional("maximum", &FieldRule::maximum)
                               .optional("min_length", &FieldRule::min_length, Usize{{.name = "usize"}})
                               .optional("max_length", &FieldRule::max_length, Usize{{.name = "usize"}})
                               .optional("pattern", &FieldRule::pattern);
  return spec;
}

base::Result<FieldType> op_field_type_from_str(std::string_view name) {
  if (auto type = op_enum_from_name<FieldType>(name)) return *type;
  return base::fail(
      base::json_error(base::json_unknown_variant_message(name, base::json_one_of(OpEnumTable<FieldType>::wire))));
}

base::Result<std::vector<nlohmann::json>> op_field_rule_one_of_read(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<nlohmann::json>>{}.read(t);
}

base::Result<std::map<std::string, FieldRule>> op_field_rule_read_struct(base::JsonText& t) {
  return base::JsonDefaultReader<std::map<std::string, FieldRule>>{}.read(t);
}

}  // namespace quorvyn::model
