#include "model/document_update.h"

namespace quorvyn::model {

const RecordSpec<DocumentUpdate>& json_reader(JsonTag<DocumentUpdate>) {
  static const auto spec = RecordSpec<DocumentUpdate>("DocumentUpdate")
                               .optional("set", &DocumentUpdate::set)
                               .optional("inc", &DocumentUpdate::inc)
                               .optional("unset", &DocumentUpdate::unset)
                               .optional("push", &DocumentUpdate::push)
                               .optional("add_to_set", &DocumentUpdate::add_to_set)
                               .optional("pull", &DocumentUpdate::pull)
                               .optional("insert", &DocumentUpdate::insert)
                               .optional("pop", &DocumentUpdate::pop)
                               .optional("slice", &DocumentUpdate::slice);
  return spec;
}

const EnumSpec<ReturnDocument>& json_reader(JsonTag<ReturnDocument>) {
  static const auto spec = EnumSpec<ReturnDocument>("ReturnDocument")
                               .unit("None", ReturnDocument::None)
                               .unit("Before", ReturnDocument::Before)
                               .unit("After", ReturnDocument::After);
  return spec;
}

std::size_t op_document_update_field_id(std::string_view key) noexcept {
  const auto& spec = json_reader(JsonTag<DocumentUpdate>{});
  return spec.field_index(key).value_or(spec.field_count());
}

Result<DocumentUpdate> op_document_update_deserialize_a(JsonText& t) {
  return json_reader(JsonTag<DocumentUpdate>{}).read(t);
}

Result<ReturnDocument> op_return_document_deserialize(JsonText& t) {
  return json_reader(JsonTag<ReturnDocument>{}).read(t);
}

}  // namespace quorvyn::model
