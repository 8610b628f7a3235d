// The operation model's entries in the debug renderer's table: the printed
// name and fields of every record and variant of the SQL, LLM, administration
// and two-phase-commit families, of the request options and principal, and the
// family names of RequestOp (each printed as Family(payload)).
#pragma once

#include <string>
#include <tuple>

#include "model/admin_op.h"
#include "model/cache_policy.h"
#include "model/llm_op.h"
#include "model/op_debug.h"
#include "model/op_debug_document.h"
#include "model/principal.h"
#include "model/request_op.h"
#include "model/request_options.h"
#include "model/shard_entry.h"
#include "model/shard_node.h"
#include "model/sql_op.h"
#include "model/twopc_op.h"

namespace quorvyn::model {

// SQL.
QUORVYN_DEBUG_SHAPE(SqlQuery, kSqlOpNames[0], debug_field(kSqlOpFields[0], &SqlQuery::sql),
                    debug_field(kSqlOpFields[1], &SqlQuery::params))
QUORVYN_DEBUG_SHAPE(SqlExec, kSqlOpNames[1], debug_field(kSqlOpFields[0], &SqlExec::sql),
                    debug_field(kSqlOpFields[1], &SqlExec::params))

// LLM context.
QUORVYN_DEBUG_SHAPE(LlmOptions, "LlmOptions", debug_field(kLlmOptionsFields[0], &LlmOptions::max_rows),
                    debug_field(kLlmOptionsFields[1], &LlmOptions::redact_sensitive),
                    debug_field(kLlmOptionsFields[2], &LlmOptions::include_schema))
QUORVYN_DEBUG_SHAPE(LlmContext, kLlmOpNames[0], debug_field(kLlmContextFields[0], &LlmContext::sources),
                    debug_field(kLlmContextFields[1], &LlmContext::format),
                    debug_field(kLlmContextFields[2], &LlmContext::options))
QUORVYN_DEBUG_SHAPE(LlmSchema, kLlmOpNames[1], debug_field(kLlmSchemaFields[0], &LlmSchema::format),
                    debug_field(kLlmSchemaFields[1], &LlmSchema::options))
QUORVYN_DEBUG_SHAPE(LlmSqlSource, kLlmSourceNames[0], debug_field(kLlmSqlSourceFields[0], &LlmSqlSource::query))
QUORVYN_DEBUG_SHAPE(LlmDocumentFind, kLlmSourceNames[1],
                    debug_field(kLlmDocumentFindFields[0], &LlmDocumentFind::collection),
                    debug_field(kLlmDocumentFindFields[1], &LlmDocumentFind::filter),
                    debug_field(kLlmDocumentFindFields[2], &LlmDocumentFind::limit))

// Administration.
QUORVYN_DEBUG_SHAPE(ShardNode, "ShardNode", debug_field(admin_fields::kShardNode[0], &ShardNode::id),
                    debug_field(admin_fields::kShardNode[1], &ShardNode::address))
QUORVYN_DEBUG_SHAPE(ShardEntry, "ShardEntry", debug_field(admin_fields::kShardEntry[0], &ShardEntry::namespace_),
                    debug_field(admin_fields::kShardEntry[1], &ShardEntry::key),
                    debug_field(admin_fields::kShardEntry[2], &ShardEntry::value),
                    debug_field(admin_fields::kShardEntry[3], &ShardEntry::expires_at_ms),
                    debug_field(admin_fields::kShardEntry[4], &ShardEntry::version),
                    debug_field(admin_fields::kShardEntry[5], &ShardEntry::deleted),
                    debug_field(admin_fields::kShardEntry[6], &ShardEntry::model))
QUORVYN_DEBUG_SHAPE(AdminPing, kAdminOpNames[0])
QUORVYN_DEBUG_SHAPE(AdminStatus, kAdminOpNames[1])
QUORVYN_DEBUG_SHAPE(AdminRaftMessage, kAdminOpNames[2],
                    debug_field(admin_fields::kRaftMessage[0], &AdminRaftMessage::from),
                    debug_field(admin_fields::kRaftMessage[1], &AdminRaftMessage::payload))
QUORVYN_DEBUG_SHAPE(AdminClusterJoin, kAdminOpNames[3],
                    debug_field(admin_fields::kClusterJoin[0], &AdminClusterJoin::id),
                    debug_field(admin_fields::kClusterJoin[1], &AdminClusterJoin::address),
                    debug_field(admin_fields::kClusterJoin[2], &AdminClusterJoin::promote))
QUORVYN_DEBUG_SHAPE(AdminClusterBackup, kAdminOpNames[4],
                    debug_field(admin_fields::kClusterBackup[0], &AdminClusterBackup::name),
                    debug_field(admin_fields::kClusterBackup[1], &AdminClusterBackup::phase))
QUORVYN_DEBUG_SHAPE(AdminRebalanceStart, kAdminOpNames[5],
                    debug_field(admin_fields::kRebalanceStart[0], &AdminRebalanceStart::previous_nodes),
                    debug_field(admin_fields::kRebalanceStart[1], &AdminRebalanceStart::shards))
QUORVYN_DEBUG_SHAPE(AdminRebalanceStatus, kAdminOpNames[6])
QUORVYN_DEBUG_SHAPE(AdminRebalanceResume, kAdminOpNames[7])
QUORVYN_DEBUG_SHAPE(AdminRebalanceReclaim, kAdminOpNames[8],
                    debug_field(admin_fields::kRebalanceReclaim[0], &AdminRebalanceReclaim::dry_run))
QUORVYN_DEBUG_SHAPE(AdminShardExport, kAdminOpNames[9],
                    debug_field(admin_fields::kShardExport[0], &AdminShardExport::shard),
                    debug_field(admin_fields::kShardExport[1], &AdminShardExport::database),
                    debug_field(admin_fields::kShardExport[2], &AdminShardExport::offset),
                    debug_field(admin_fields::kShardExport[3], &AdminShardExport::limit))
QUORVYN_DEBUG_SHAPE(AdminShardImport, kAdminOpNames[10],
                    debug_field(admin_fields::kShardImport[0], &AdminShardImport::shard),
                    debug_field(admin_fields::kShardImport[1], &AdminShardImport::database),
                    debug_field(admin_fields::kShardImport[2], &AdminShardImport::entries))
QUORVYN_DEBUG_SHAPE(AdminTwoPcInDoubt, kAdminOpNames[11],
                    debug_field(admin_fields::kTwoPcInDoubt[0], &AdminTwoPcInDoubt::min_age_ms))
QUORVYN_DEBUG_SHAPE(AdminTwoPcForceResolve, kAdminOpNames[12],
                    debug_field(admin_fields::kTwoPcForceResolve[0], &AdminTwoPcForceResolve::txn),
                    debug_field(admin_fields::kTwoPcForceResolve[1], &AdminTwoPcForceResolve::commit),
                    debug_field(admin_fields::kTwoPcForceResolve[2],
                                &AdminTwoPcForceResolve::acknowledge_divergence_risk))
QUORVYN_DEBUG_SHAPE(AdminReplicationStream, kAdminOpNames[13],
                    debug_field(admin_fields::kReplicationStream[0], &AdminReplicationStream::consumer),
                    debug_field(admin_fields::kReplicationStream[1], &AdminReplicationStream::after),
                    debug_field(admin_fields::kReplicationStream[2], &AdminReplicationStream::database_filter),
                    debug_field(admin_fields::kReplicationStream[3], &AdminReplicationStream::limit))
QUORVYN_DEBUG_SHAPE(AdminReplicationAck, kAdminOpNames[14],
                    debug_field(admin_fields::kReplicationAck[0], &AdminReplicationAck::consumer),
                    debug_field(admin_fields::kReplicationAck[1], &AdminReplicationAck::event_id))

// Two-phase commit.
QUORVYN_DEBUG_SHAPE(TwoPcPrepare, kTwoPcOpNames[0], debug_field("txn", &TwoPcPrepare::txn),
                    debug_field("coordinator", &TwoPcPrepare::coordinator),
                    debug_field("database", &TwoPcPrepare::database), debug_field("op", &TwoPcPrepare::op))
QUORVYN_DEBUG_SHAPE(TwoPcCommit, kTwoPcOpNames[1], debug_field(kTwoPcTxnFields[0], &TwoPcCommit::txn))
QUORVYN_DEBUG_SHAPE(TwoPcAbort, kTwoPcOpNames[2], debug_field(kTwoPcTxnFields[0], &TwoPcAbort::txn))
QUORVYN_DEBUG_SHAPE(TwoPcStatusQuery, kTwoPcOpNames[3], debug_field(kTwoPcTxnFields[0], &TwoPcStatusQuery::txn))
QUORVYN_DEBUG_SHAPE(TwoPcSettle, kTwoPcOpNames[4], debug_field(kTwoPcTxnFields[0], &TwoPcSettle::txn))

// The families whose operations come later print their type name.
QUORVYN_DEBUG_SHAPE(CacheOp, "CacheOp")
QUORVYN_DEBUG_SHAPE(VectorOp, "VectorOp")
QUORVYN_DEBUG_SHAPE(GraphOp, "GraphOp")

// Envelope records.
QUORVYN_DEBUG_SHAPE(RequestOptions, "RequestOptions", debug_field(kRequestOptionsFields[0], &RequestOptions::cache),
                    debug_field(kRequestOptionsFields[1], &RequestOptions::output),
                    debug_field(kRequestOptionsFields[2], &RequestOptions::consistency),
                    debug_field(kRequestOptionsFields[3], &RequestOptions::timeout_ms),
                    debug_field(kRequestOptionsFields[4], &RequestOptions::llm),
                    debug_field(kRequestOptionsFields[5], &RequestOptions::traceparent),
                    debug_field(kRequestOptionsFields[6], &RequestOptions::txn),
                    debug_field(kRequestOptionsFields[7], &RequestOptions::saga))
QUORVYN_DEBUG_SHAPE(Principal, "Principal", debug_field(kPrincipalFields[0], &Principal::username),
                    debug_field(kPrincipalFields[1], &Principal::roles),
                    debug_field(kPrincipalFields[2], &Principal::database_grants))

template <>
struct DebugNewtypeNames<RequestOp> {
  static constexpr const auto& names = kRequestOpFamilyNames;
};

// Values held in their wire shape or as a tagged record.
void debug_write(DebugWriter& w, const CachePolicy& p);

// The debug form of an operation, compact or indented.
std::string op_request_op_debug(const RequestOp& op, bool pretty = false);

}  // namespace quorvyn::model
