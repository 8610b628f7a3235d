#include "core/pipeline/module.h"

namespace quorvyn::core {

ModuleKind module_kind_of(const model::RequestOp& op) noexcept {
  switch (model::op_family(op)) {
    case model::OpFamily::Sql:
      return ModuleKind::Sql;
    case model::OpFamily::Document:
      return ModuleKind::Document;
    case model::OpFamily::Cache:
      return ModuleKind::Cache;
    case model::OpFamily::Vector:
      return ModuleKind::Vector;
    case model::OpFamily::Graph:
      return ModuleKind::Graph;
    case model::OpFamily::Llm:
      return ModuleKind::Llm;
    case model::OpFamily::Admin:
    case model::OpFamily::TwoPc:
      break;
  }
  return ModuleKind::Cluster;
}

}  // namespace quorvyn::core
