#include "model/admin_op.h"

#include "base/json/record_forms.h"

namespace quorvyn::model {

namespace admin_op_detail {

namespace af = admin_fields;

// Optional fields are none when absent from an object but must take their
// place in an array: one declaration per form.
template <typename T, typename Declare>
base::RecordForms<T> forms(std::string_view name, Declare declare) {
  base::RecordSpec<T> object_form{std::string(name)};
  base::RecordSpec<T> array_form{std::string(name)};
  declare(object_form, false);
  declare(array_form, true);
  return base::RecordForms<T>(std::move(object_form), std::move(array_form));
}

template <typename T, typename M>
void opt(base::RecordSpec<T>& s, bool array_form, std::string_view key, M T::*member) {
  if (array_form) {
    s.required(key, member);
  } else {
    s.optional(key, member);
  }
}

base::RecordSpec<AdminRaftMessage> raft_message() {
  return base::RecordSpec<AdminRaftMessage>("RaftMessage")
      .required(af::kRaftMessage[0], &AdminRaftMessage::from)
      .required(af::kRaftMessage[1], &AdminRaftMessage::payload);
}

base::RecordSpec<AdminClusterJoin> cluster_join() {
  return base::RecordSpec<AdminClusterJoin>("ClusterJoin")
      .required(af::kClusterJoin[0], &AdminClusterJoin::id)
      .required(af::kClusterJoin[1], &AdminClusterJoin::address)
      .optional(af::kClusterJoin[2], &AdminClusterJoin::promote);
}

base::RecordSpec<AdminClusterBackup> cluster_backup() {
  return base::RecordSpec<AdminClusterBackup>("ClusterBackup")
      .required(af::kClusterBackup[0], &AdminClusterBackup::name)
      .required(af::kClusterBackup[1], &AdminClusterBackup::phase);
}

base::RecordForms<AdminRebalanceStart> rebalance_start() {
  return forms<AdminRebalanceStart>("RebalanceStart", [](base::RecordSpec<AdminRebalanceStart>& s, bool array_form) {
    s.required(af::kRebalanceStart[0], &AdminRebalanceStart::previous_nodes);
    opt(s, array_form, af::kRebalanceStart[1], &AdminRebalanceStart::shards);
  });
}

base::RecordSpec<AdminRebalanceReclaim> rebalance_reclaim() {
  return base::RecordSpec<AdminRebalanceReclaim>("RebalanceReclaim")
      .required(af::kRebalanceReclaim[0], &AdminRebalanceReclaim::dry_run);
}

base::RecordSpec<AdminShardExport> shard_export() {
  return base::RecordSpec<AdminShardExport>("ShardExport")
      .required(af::kShardExport[0], &AdminShardExport::shard)
      .required(af::kShardExport[1], &AdminShardExport::database)
      .required(af::kShardExport[2], &AdminShardExport::offset)
      .required(af::kShardExport[3], &AdminShardExport::limit);
}

base::RecordSpec<AdminShardImport> shard_import() {
  return base::RecordSpec<AdminShardImport>("ShardImport")
      .required(af::kShardImport[0], &AdminShardImport::shard)
      .required(af::kShardImport[1], &AdminShardImport::database)
      .required(af::kShardImport[2], &AdminShardImport::entries);
}

base::RecordSpec<AdminTwoPcInDoubt> twopc_in_doubt() {
  return base::RecordSpec<AdminTwoPcInDoubt>("TwoPcInDoubt")
      .required(af::kTwoPcInDoubt[0], &AdminTwoPcInDoubt::min_age_ms);
}

base::RecordSpec<AdminTwoPcForceResolve> twopc_force_resolve() {
  return base::RecordSpec<AdminTwoPcForceResolve>("TwoPcForceResolve")
      .required(af::kTwoPcForceResolve[0], &AdminTwoPcForceResolve::txn)
      .required(af::kTwoPcForceResolve[1], &AdminTwoPcForceResolve::commit)
      .required(af::kTwoPcForceResolve[2], &AdminTwoPcForceResolve::acknowledge_divergence_risk);
}

base::RecordForms<AdminReplicationStream> replication_stream() {
  return forms<AdminReplicationStream>(
      "ReplicationStream", [](base::RecordSpec<AdminReplicationStream>& s, bool array_form) {
        s.required(af::kReplicationStream[0], &AdminReplicationStream::consumer);
        opt(s, array_form, af::kReplicationStream[1], &AdminReplicationStream::after);
        opt(s, array_form, af::kReplicationStream[2], &AdminReplicationStream::database_filter);
        s.required(af::kReplicationStream[3], &AdminReplicationStream::limit);
      });
}

base::RecordSpec<AdminReplicationAck> replication_ack() {
  return base::RecordSpec<AdminReplicationAck>("ReplicationAck")
      .required(af::kReplicationAck[0], &AdminReplicationAck::consumer)
      .required(af::kReplicationAck[1], &AdminReplicationAck::event_id);
}

}  // namespace admin_op_detail

const base::EnumSpec<AdminOp>& op_admin_op_spec() {
  namespace d = admin_op_detail;
  static const auto spec = base::EnumSpec<AdminOp>("AdminOp")
                               .unit(kAdminOpNames[0], AdminPing{})
                               .unit(kAdminOpNames[1], AdminStatus{})
                               .record(kAdminOpNames[2], d::raft_message())
                               .record(kAdminOpNames[3], d::cluster_join())
                               .record(kAdminOpNames[4], d::cluster_backup())
                               .record(kAdminOpNames[5], d::rebalance_start())
                               .unit(kAdminOpNames[6], AdminRebalanceStatus{})
                               .unit(kAdminOpNames[7], AdminRebalanceResume{})
                               .record(kAdminOpNames[8], d::rebalance_reclaim())
                               .record(kAdminOpNames[9], d::shard_export())
                               .record(kAdminOpNames[10], d::shard_import())
                               .record(kAdminOpNames[11], d::twopc_in_doubt())
                               .record(kAdminOpNames[12], d::twopc_force_resolve())
                               .record(kAdminOpNames[13], d::replication_stream())
                               .record(kAdminOpNames[14], d::replication_ack());
  return spec;
}

}  // namespace quorvyn::model
