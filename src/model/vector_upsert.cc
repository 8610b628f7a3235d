#include "model/vector_upsert.h"

#include "model/f32_reader.h"

namespace quorvyn::model {

const base::RecordSpec<VectorUpsert>& json_reader(base::JsonTag<VectorUpsert>) {
  static const auto spec = base::RecordSpec<VectorUpsert>("VectorUpsert")
                               .required("id", &VectorUpsert::id)
                               .required("vector", &VectorUpsert::vector, base::JsonVectorReader<JsonF32Reader>{})
                               .optional("metadata", &VectorUpsert::metadata);
  return spec;
}

const base::RecordSpec<TextUpsert>& json_reader(base::JsonTag<TextUpsert>) {
  static const auto spec = base::RecordSpec<TextUpsert>("TextUpsert")
                               .required("id", &TextUpsert::id)
                               .required("text", &TextUpsert::text)
                               .optional("metadata", &TextUpsert::metadata);
  return spec;
}

base::Result<std::vector<VectorUpsert>> op_vector_upsert_list_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<VectorUpsert>>{}.read(t);
}

base::Result<std::vector<TextUpsert>> op_text_upsert_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<TextUpsert>>{}.read(t);
}

}  // namespace quorvyn::model
