#include "model/vector_upsert.h"

#include "model/f32_reader.h"

namespace quorvyn::model {

const RecordSpec<VectorUpsert>& json_reader(JsonTag<VectorUpsert>) {
  static const auto spec = RecordSpec<VectorUpsert>("VectorUpsert")
                               .required("id", &VectorUpsert::id)
                               .required("vector", &VectorUpsert::vector, JsonVectorReader<JsonF32Reader>{})
                               .optional("metadata", &VectorUpsert::metadata);
  return spec;
}

const RecordSpec<TextUpsert>& json_reader(JsonTag<TextUpsert>) {
  static const auto spec = RecordSpec<TextUpsert>("TextUpsert")
                               .required("id", &TextUpsert::id)
                               .required("text", &TextUpsert::text)
                               .optional("metadata", &TextUpsert::metadata);
  return spec;
}

Result<std::vector<VectorUpsert>> op_vector_upsert_list_deserialize(JsonText& t) {
  return JsonDefaultReader<std::vector<VectorUpsert>>{}.read(t);
}

Result<std::vector<TextUpsert>> op_text_upsert_deserialize(JsonText& t) {
  return JsonDefaultReader<std::vector<TextUpsert>>{}.read(t);
}

}  // namespace quorvyn::model
