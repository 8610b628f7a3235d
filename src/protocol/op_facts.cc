#include "protocol/op_facts.h"

#include <variant>

namespace quorvyn::protocol {

bool proto_op_is_write(const model::RequestOp& op) {
  switch (model::op_family(op)) {
    case model::OpFamily::Sql:
      return std::holds_alternative<model::SqlExec>(std::get<model::SqlOp>(op));
    case model::OpFamily::TwoPc:
      return true;
    case model::OpFamily::Document:
      return !model::op_document_op_is_read(std::get<model::DocumentOp>(op));
    case model::OpFamily::Admin: {
      const auto& a = std::get<model::AdminOp>(op);
      return std::holds_alternative<model::AdminRebalanceStart>(a) ||
             std::holds_alternative<model::AdminRebalanceResume>(a) ||
             std::holds_alternative<model::AdminRebalanceReclaim>(a) ||
             std::holds_alternative<model::AdminShardImport>(a) ||
             std::holds_alternative<model::AdminTwoPcForceResolve>(a) ||
             std::holds_alternative<model::AdminReplicationAck>(a);
    }
    default:
      return false;
  }
}

std::vector<std::pair<std::string_view, std::string>> proto_op_resource_labels(const model::RequestOp& op) {
  std::vector<std::pair<std::string_view, std::string>> out;
  if (const auto* doc = std::get_if<model::DocumentOp>(&op)) {
    std::string_view collection = model::op_document_op_collection(*doc);
    if (!collection.empty()) out.emplace_back("collection", collection);
    if (const auto* rename = std::get_if<model::DocRenameCollection>(doc)) out.emplace_back("collection", rename->to);
    if (const auto* agg = std::get_if<model::DocAggregate>(doc)) {
      for (const auto& stage : agg->pipeline) {
        if (const auto* lookup = std::get_if<model::StageLookup>(&stage)) out.emplace_back("collection", lookup->from);
      }
    }
  } else if (const auto* llm = std::get_if<model::LlmOp>(&op)) {
    if (const auto* ctx = std::get_if<model::LlmContext>(llm)) {
      for (const auto& s : ctx->sources) {
        if (const auto* find = std::get_if<model::LlmDocumentFind>(&s))
          out.emplace_back("collection", find->collection);
      }
    }
  } else if (const auto* admin = std::get_if<model::AdminOp>(&op)) {
    if (const auto* ex = std::get_if<model::AdminShardExport>(admin)) {
      out.emplace_back("database", ex->database);
    } else if (const auto* im = std::get_if<model::AdminShardImport>(admin)) {
      out.emplace_back("database", im->database);
      for (const auto& e : im->entries) out.emplace_back("namespace", e.namespace_);
    }
  } else if (const auto* twopc = std::get_if<model::TwoPcOp>(&op)) {
    if (const auto* prep = std::get_if<model::TwoPcPrepare>(twopc)) out.emplace_back("database", prep->database);
  }
  return out;
}

}  // namespace quorvyn::protocol
