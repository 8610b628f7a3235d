#include "model/shard_entry.h"

namespace quorvyn::model {

const RecordSpec<ShardEntry>& json_reader(JsonTag<ShardEntry>) {
  static const auto spec = RecordSpec<ShardEntry>("ShardEntry")
                               .required("namespace", &ShardEntry::namespace_)
                               .required("key", &ShardEntry::key)
                               .required("value", &ShardEntry::value)
                               .optional("expires_at_ms", &ShardEntry::expires_at_ms)
                               .required("version", &ShardEntry::version)
                               .optional("deleted", &ShardEntry::deleted)
                               .optional("model", &ShardEntry::model);
  return spec;
}

}  // namespace quorvyn::model
