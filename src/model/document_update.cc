#include "model/document_update.h"

namespace quorvyn::model {

const base::RecordSpec<DocumentUpdate>& json_reader(base::JsonTag<DocumentUpdate>) {
  static const auto spec = base::RecordSpec<DocumentUpdate>("DocumentUpdate")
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

const base::EnumSpec<ReturnDocument>& json_reader(base::JsonTag<ReturnDocument>) {
  static const auto spec = base::EnumSpec<ReturnDocument>("ReturnDocument")
                               .unit("None", ReturnDocument::None)
                               .unit("Before", ReturnDocument::Before)
                               .unit("After", ReturnDocument::After);
  return spec;
}

std::size_t op_document_update_field_id(std::string_view key) noexcept {
  const auto& spec = json_reader(base::JsonTag<DocumentUpdate>{});
  return spec.field_index(key).value_or(spec.field_count());
}

base::Result<DocumentUpdate> op_document_update_deserialize_a(base::JsonText& t) {
  return json_reader(base::JsonTag<DocumentUpdate>{}).read(t);
}

base::Result<ReturnDocument> op_return_document_deserialize(base::JsonText& t) {
  return json_reader(base::JsonTag<ReturnDocument>{}).read(t);
}

}  // namespace quorvyn::model
