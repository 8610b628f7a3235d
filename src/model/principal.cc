#include "model/principal.h"

namespace quorvyn::model {

const RecordSpec<Principal>& json_reader(JsonTag<Principal>) {
  const auto& f = kPrincipalFields;
  static const auto spec = RecordSpec<Principal>("Principal")
                               .required(f[0], &Principal::username)
                               .required(f[1], &Principal::roles)
                               .optional(f[2], &Principal::database_grants);
  return spec;
}

Result<std::optional<Principal>> op_principal_deserialize(JsonText& t) {
  return JsonOptionalReader<JsonAdlReader<Principal>>{}.read(t);
}

}  // namespace quorvyn::model
