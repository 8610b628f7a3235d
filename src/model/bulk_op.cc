#include "model/bulk_op.h"

#include "base/json/json.h"
#include "model/op_names.h"

namespace quorvyn::model {

namespace bulk_op_detail {

template <typename T>
void record(base::EnumSpec<BulkOp>& s, std::string_view name, base::RecordSpec<T> spec) {
  s.record(name, std::move(spec), [](T&& v) { return BulkOp(std::move(v)); });
}

base::EnumSpec<BulkOp> build() {
  base::EnumSpec<BulkOp> s("BulkOp");
  record(s, kBulkOpNames[0],
         base::RecordSpec<BulkInsert>("Insert")
             .optional("id", &BulkInsert::id)
             .required("document", &BulkInsert::document));
  record(s, kBulkOpNames[1],
         base::RecordSpec<BulkUpdateOne>("UpdateOne")
             .required("id", &BulkUpdateOne::id)
             .required("update", &BulkUpdateOne::update)
             .optional("upsert", &BulkUpdateOne::upsert)
             .optional("expected_version", &BulkUpdateOne::expected_version));
  record(s, kBulkOpNames[2],
         base::RecordSpec<BulkReplace>("Replace")
             .required("id", &BulkReplace::id)
             .required("document", &BulkReplace::document)
             .optional("upsert", &BulkReplace::upsert)
             .optional("expected_version", &BulkReplace::expected_version));
  record(s, kBulkOpNames[3],
         base::RecordSpec<BulkDelete>("Delete")
             .required("id", &BulkDelete::id)
             .optional("expected_version", &BulkDelete::expected_version));
  return s;
}

using OpsReader = base::JsonVectorReader<base::JsonLazyReader<base::EnumSpec<BulkOp>>>;
constexpr OpsReader kOps{{&op_bulk_op_spec}};

}  // namespace bulk_op_detail

const base::EnumSpec<BulkOp>& op_bulk_op_spec() {
  static const base::EnumSpec<BulkOp> spec = bulk_op_detail::build();
  return spec;
}

base::Result<std::size_t> op_bulk_op_variant_id(std::string_view name) {
  const auto& spec = op_bulk_op_spec();
  if (auto i = spec.find(name)) return *i;
  return base::fail(base::json_error(spec.unknown_variant_message(name)));
}

base::Result<std::vector<BulkOp>> wire_bulk_ops_from_value(const nlohmann::json& value) {
  return base::read_json_value(value, bulk_op_detail::kOps);
}
base::Result<std::vector<BulkOp>> wire_bulk_ops_deserialize(base::JsonText& t) { return bulk_op_detail::kOps.read(t); }

}  // namespace quorvyn::model
