#include "model/principal.h"

namespace quorvyn::model {

const base::RecordSpec<Principal>& json_reader(base::JsonTag<Principal>) {
  const auto& f = kPrincipalFields;
  static const auto spec = base::RecordSpec<Principal>("Principal")
                               .required(f[0], &Principal::username)
                               .required(f[1], &Principal::roles)
                               .optional(f[2], &Principal::database_grants);
  return spec;
}

base::Result<std::optional<Principal>> op_principal_deserialize(base::JsonText& t) {
  return base::JsonOptionalReader<base::JsonAdlReader<Principal>>{}.read(t);
}

}  // namespace quorvyn::model
