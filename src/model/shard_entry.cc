#include "model/shard_entry.h"

namespace quorvyn::model {

const base::RecordSpec<ShardEntry>& json_reader(base::JsonTag<ShardEntry>) {
  static const auto spec = base::RecordSpec<ShardEntry>("ShardEntry")
                               .required("namespace", &ShardEntry::namespace_)
                               .required("key", &ShardEntry::key)
                               .required("value", &ShardEntry::value)
                               .nullable("expires_at_ms", &ShardEntry::expires_at_ms)
                               .required("version", &ShardEntry::version)
                               .optional("deleted", &ShardEntry::deleted)
                               .optional("model", &ShardEntry::model);
  return spec;
}

base::Result<std::vector<ShardEntry>> op_shard_entry_list_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<ShardEntry>>{}.read(t);
}

}  // namespace quorvyn::model
