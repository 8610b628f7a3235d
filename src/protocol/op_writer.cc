#include "protocol/op_writer.h"

#include <cmath>

#include <fmt/format.h>

#include "base/json/json_text.h"
#include "model/document_op_writer.h"
#include "protocol/response.h"

namespace quorvyn::protocol {

namespace {

base::Status writer_check_finite(const nlohmann::json& v) {
  std::vector<const nlohmann::json*> stack = {&v};
  while (!stack.empty()) {
    const auto* cur = stack.back();
    stack.pop_back();
    if (cur->is_number_float() && !std::isfinite(cur->get<double>())) {
      return base::fail(base::EngineError::serde("a NaN or infinite number cannot be written as JSON"));
    }
    if (cur->is_structured()) {
      for (const auto& c : *cur) stack.push_back(&c);
    }
  }
  return {};
}

base::Status writer_json_value(const nlohmann::json& v, std::string& out) {
  if (auto s = writer_check_finite(v); !s) return s;
  out += base::json_dump(v);
  return {};
}

void writer_opt_u64(std::string& out, const std::optional<std::uint64_t>& v) {
  out += v ? std::to_string(*v) : std::string("null");
}

void writer_opt_string(std::string& out, const std::optional<std::string>& v) {
  if (v) {
    json_append_string(out, *v);
  } else {
    out += "null";
  }
}

void writer_key(std::string& out, bool& first, std::string_view key) {
  if (!first) out += ',';
  first = false;
  out += '"';
  out += key;
  out += "\":";
}

void writer_bytes(std::string& out, const std::vector<std::uint8_t>& b) {
  out += '[';
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(b[i]);
  }
  out += ']';
}

void writer_llm_options(const model::LlmOptions& o, std::string& out) {
  out += "{\"max_rows\":";
  writer_opt_u64(out, o.max_rows);
  out += o.redact_sensitive ? ",\"redact_sensitive\":true" : ",\"redact_sensitive\":false";
  out += o.include_schema ? ",\"include_schema\":true}" : ",\"include_schema\":false}";
}

base::Status writer_sql(const model::SqlOp& op, std::string& out) {
  const bool query = std::holds_alternative<model::SqlQuery>(op);
  const auto& sql = query ? std::get<model::SqlQuery>(op).sql : std::get<model::SqlExec>(op).sql;
  const auto& params = query ? std::get<model::SqlQuery>(op).params : std::get<model::SqlExec>(op).params;
  out += query ? "{\"Query\":{\"sql\":" : "{\"Exec\":{\"sql\":";
  json_append_string(out, sql);
  if (!params.empty()) {
    out += ",\"params\":[";
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (i) out += ',';
      if (auto s = writer_json_value(params[i], out); !s) return s;
    }
    out += ']';
  }
  out += "}}";
  return {};
}

base::Status writer_llm(const model::LlmOp& op, std::string& out) {
  if (const auto* schema = std::get_if<model::LlmSchema>(&op)) {
    out += "{\"Schema\":{\"format\":\"";
    out += model::output_format_name(schema->format);
    out += "\",\"options\":";
    writer_llm_options(schema->options, out);
    out += "}}";
    return {};
  }
  const auto& ctx = std::get<model::LlmContext>(op);
  out += "{\"Context\":{\"sources\":[";
  for (std::size_t i = 0; i < ctx.sources.size(); ++i) {
    if (i) out += ',';
    if (const auto* find = std::get_if<model::LlmDocumentFind>(&ctx.sources[i])) {
      out += "{\"DocumentFind\":{\"collection\":";
      json_append_string(out, find->collection);
      out += ",\"filter\":";
      model::op_filter_write_json(out, find->filter);
      out += ",\"limit\":";
      writer_opt_u64(out, find->limit);
      out += "}}";
      continue;
    }
    const auto* sql = std::get_if<model::LlmSqlSource>(&ctx.sources[i]);
    out += "{\"Sql\":{\"query\":";
    json_append_string(out, sql->query);
    out += "}}";
  }
  out += "],\"format\":\"";
  out += model::output_format_name(ctx.format);
  out += "\",\"options\":";
  writer_llm_options(ctx.options, out);
  out += "}}";
  return {};
}

void writer_admin(const model::AdminOp& op, std::string& out) {
  std::string_view name = model::kAdminOpNames[op.index()];
  bool f = true;
  auto open = [&]() {
    out += "{\"";
    out += name;
    out += "\":{";
  };
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, model::AdminPing> || std::is_same_v<T, model::AdminStatus> ||
                      std::is_same_v<T, model::AdminRebalanceStatus> ||
                      std::is_same_v<T, model::AdminRebalanceResume>) {
          out += '"';
          out += name;
          out += '"';
          return;
        } else {
          open();
          if constexpr (std::is_same_v<T, model::AdminRaftMessage>) {
            writer_key(out, f, "from"), json_append_string(out, a.from);
            writer_key(out, f, "payload"), writer_bytes(out, a.payload);
          } else if constexpr (std::is_same_v<T, model::AdminClusterJoin>) {
            writer_key(out, f, "id"), json_append_string(out, a.id);
            writer_key(out, f, "address"), json_append_string(out, a.address);
            writer_key(out, f, "promote"), out += a.promote ? "true" : "false";
          } else if constexpr (std::is_same_v<T, model::AdminClusterBackup>) {
            writer_key(out, f, "name"), json_append_string(out, a.name);
            writer_key(out, f, "phase"), json_append_string(out, a.phase);
          } else if constexpr (std::is_same_v<T, model::AdminRebalanceStart>) {
            writer_key(out, f, "previous_nodes");
            out += '[';
            for (std::size_t i = 0; i < a.previous_nodes.size(); ++i) {
              if (i) out += ',';
              out += "{\"id\":";
              json_append_string(out, a.previous_nodes[i].id);
              out += ",\"address\":";
              json_append_string(out, a.previous_nodes[i].address);
              out += '}';
            }
            out += ']';
            writer_key(out, f, "shards");
            out += a.shards ? std::to_string(*a.shards) : std::string("null");
          } else if constexpr (std::is_same_v<T, model::AdminRebalanceReclaim>) {
            writer_key(out, f, "dry_run"), out += a.dry_run ? "true" : "false";
          } else if constexpr (std::is_same_v<T, model::AdminShardExport>) {
            writer_key(out, f, "shard"), out += std::to_string(a.shard);
            writer_key(out, f, "database"), json_append_string(out, a.database);
            writer_key(out, f, "offset"), out += std::to_string(a.offset);
            writer_key(out, f, "limit"), out += std::to_string(a.limit);
          } else if constexpr (std::is_same_v<T, model::AdminShardImport>) {
            writer_key(out, f, "shard"), out += std::to_string(a.shard);
            writer_key(out, f, "database"), json_append_string(out, a.database);
            writer_key(out, f, "entries");
            out += '[';
            for (std::size_t i = 0; i < a.entries.size(); ++i) {
              const auto& e = a.entries[i];
              if (i) out += ',';
              out += "{\"namespace\":";
              json_append_string(out, e.namespace_);
              out += ",\"key\":";
              writer_bytes(out, e.key);
              out += ",\"value\":";
              writer_bytes(out, e.value);
              out += ",\"expires_at_ms\":";
              out += e.expires_at_ms ? std::to_string(*e.expires_at_ms) : std::string("null");
              out += ",\"version\":" + std::to_string(e.version);
              if (e.deleted) out += ",\"deleted\":true";
              if (!e.model.empty()) {
                out += ",\"model\":";
                json_append_string(out, e.model);
              }
              out += '}';
            }
            out += ']';
          } else if constexpr (std::is_same_v<T, model::AdminTwoPcInDoubt>) {
            writer_key(out, f, "min_age_ms"), out += std::to_string(a.min_age_ms);
          } else if constexpr (std::is_same_v<T, model::AdminTwoPcForceResolve>) {
            writer_key(out, f, "txn"), json_append_string(out, a.txn);
            writer_key(out, f, "commit"), out += a.commit ? "true" : "false";
            writer_key(out, f, "acknowledge_divergence_risk"), out += a.acknowledge_divergence_risk ? "true" : "false";
          } else if constexpr (std::is_same_v<T, model::AdminReplicationStream>) {
            writer_key(out, f, "consumer"), json_append_string(out, a.consumer);
            writer_key(out, f, "after"), writer_opt_string(out, a.after);
            writer_key(out, f, "database_filter"), writer_opt_string(out, a.database_filter);
            writer_key(out, f, "limit"), out += std::to_string(a.limit);
          } else if constexpr (std::is_same_v<T, model::AdminReplicationAck>) {
            writer_key(out, f, "consumer"), json_append_string(out, a.consumer);
            writer_key(out, f, "event_id"), json_append_string(out, a.event_id);
          }
          out += "}}";
        }
      },
      op);
}

base::Status writer_twopc(const model::TwoPcOp& op, std::string& out) {
  if (const auto* prep = std::get_if<model::TwoPcPrepare>(&op)) {
    // A Prepare always carries its operation once read; one built without
    // it has no wire form.
    if (!prep->op) return base::fail(base::EngineError::invalid_request("a prepare needs a document operation"));
    out += "{\"Prepare\":{\"txn\":";
    json_append_string(out, prep->txn);
    out += ",\"coordinator\":";
    json_append_string(out, prep->coordinator);
    out += ",\"database\":";
    json_append_string(out, prep->database);
    out += ",\"op\":";
    model::op_document_op_write_json(out, *prep->op);
    out += "}}";
    return {};
  }
  std::visit(
      [&](const auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (!std::is_same_v<T, model::TwoPcPrepare>) {
          out += "{\"";
          out += model::kTwoPcOpNames[op.index()];
          out += "\":{\"txn\":";
          json_append_string(out, t.txn);
          out += "}}";
        }
      },
      op);
  return {};
}

}  // namespace

base::Status client_op_write_json(const model::RequestOp& op, std::string& out) {
  auto family = model::op_family(op);
  std::string body;
  base::Status s;
  switch (family) {
    case model::OpFamily::Sql:
      s = writer_sql(std::get<model::SqlOp>(op), body);
      break;
    case model::OpFamily::Llm:
      s = writer_llm(std::get<model::LlmOp>(op), body);
      break;
    case model::OpFamily::Admin:
      writer_admin(std::get<model::AdminOp>(op), body);
      break;
    case model::OpFamily::TwoPc:
      s = writer_twopc(std::get<model::TwoPcOp>(op), body);
      break;
    case model::OpFamily::Document:
      model::op_document_op_write_json(body, std::get<model::DocumentOp>(op));
      break;
    default:
      return base::fail(model::op_family_unavailable(model::kRequestOpFamilyNames[op.index()]));
  }
  if (!s) return s;
  out += "{\"";
  out += model::kRequestOpFamilyNames[op.index()];
  out += "\":";
  out += body;
  out += '}';
  return {};
}

void client_request_options_write_json(const model::RequestOptions& o, std::string& out) {
  static constexpr std::string_view kScopes[] = {"session", "user", "database", "region"};
  out += "{\"cache\":{\"mode\":";
  switch (o.cache.mode) {
    case model::CachePolicy::Mode::Disabled:
      out += "\"disabled\"}";
      break;
    case model::CachePolicy::Mode::Bypass:
      out += "\"bypass\"}";
      break;
    case model::CachePolicy::Mode::ReadThrough:
    case model::CachePolicy::Mode::Refresh: {
      out += o.cache.mode == model::CachePolicy::Mode::Refresh ? "\"refresh\"" : "\"read_through\"";
      out += ",\"ttl_ms\":" + std::to_string(o.cache.ttl_ms) + ",\"scope\":\"";
      auto scope = static_cast<std::size_t>(o.cache.scope);
      out += scope < 4 ? kScopes[scope] : kScopes[0];
      out += "\"}";
      break;
    }
  }
  static constexpr std::string_view kConsistency[] = {"local_fast", "eventual", "read_your_writes", "strong_primary"};
  out += ",\"output\":\"";
  out += model::output_format_name(o.output);
  out += "\",\"consistency\":\"";
  out += kConsistency[static_cast<std::size_t>(o.consistency) & 3];
  out += "\",\"timeout_ms\":";
  writer_opt_u64(out, o.timeout_ms);
  out += ",\"llm\":";
  if (o.llm) {
    writer_llm_options(*o.llm, out);
  } else {
    out += "null";
  }
  for (auto [key, v] : {std::pair<std::string_view, const std::optional<std::string>*>{"traceparent", &o.traceparent},
                        {"txn", &o.txn},
                        {"saga", &o.saga}}) {
    if (!*v) continue;
    out += ",\"";
    out += key;
    out += "\":";
    json_append_string(out, **v);
  }
  out += '}';
}

}  // namespace quorvyn::protocol
