#include "model/document_op_writer.h"

#include <cmath>
#include <type_traits>

#include "base/json/json_text.h"

namespace quorvyn::model {

namespace document_op_writer_detail {

// An object being written: `key` opens one member (comma, name, colon).
class ObjectOut {
 public:
  explicit ObjectOut(std::string& out) : out_(out) { out_ += '{'; }
  std::string& key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
    return out_;
  }
  void close() { out_ += '}'; }

 private:
  std::string& out_;
  bool first_ = true;
};

void put_bool(std::string& out, bool b) { out += b ? "true" : "false"; }
void put_u64(std::string& out, std::uint64_t v) { out += std::to_string(v); }
void put_opt_u64(std::string& out, const std::optional<std::uint64_t>& v) {
  if (v) {
    put_u64(out, *v);
  } else {
    out += "null";
  }
}
void put_string(std::string& out, std::string_view s) { op_json_append_string(out, s); }
void put_value(std::string& out, const nlohmann::json& v) { out += base::json_dump(v); }
void put_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  out += base::json_dump(nlohmann::json(d));
}

template <typename T, typename Put>
void put_list(std::string& out, const std::vector<T>& items, Put put) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    put(out, items[i]);
  }
  out += ']';
}
void put_strings(std::string& out, const std::vector<std::string>& items) {
  put_list(out, items, [](std::string& o, const std::string& s) { put_string(o, s); });
}
void put_values(std::string& out, const std::vector<nlohmann::json>& items) { put_list(out, items, put_value); }

template <typename V, typename Put>
void put_map(std::string& out, const std::map<std::string, V>& m, Put put) {
  out += '{';
  bool first = true;
  for (const auto& [k, v] : m) {
    if (!first) out += ',';
    first = false;
    put_string(out, k);
    out += ':';
    put(out, v);
  }
  out += '}';
}
void put_value_map(std::string& out, const std::map<std::string, nlohmann::json>& m) { put_map(out, m, put_value); }

void put_geo(std::string& out, const GeoPair& p) {
  out += '[';
  put_double(out, p.first);
  out += ',';
  put_double(out, p.second);
  out += ']';
}

void put_collation(std::string& out, const Collation& c) {
  ObjectOut o(out);
  put_bool(o.key("case_insensitive"), c.case_insensitive);
  put_bool(o.key("numeric"), c.numeric);
  o.close();
}

void put_accumulators(std::string& out, const std::vector<GroupAccumulator>& list) {
  static constexpr std::string_view kOps[] = {"Sum", "Avg", "Min", "Max"};
  put_list(out, list, [](std::string& o, const GroupAccumulator& a) {
    ObjectOut acc(o);
    put_string(acc.key("output"), a.output);
    std::string& op = acc.key("op");
    if (a.op.kind == AccumulatorOp::Kind::Count) {
      op += "\"Count\"";
    } else {
      ObjectOut inner(op);
      put_string(inner.key(kOps[static_cast<std::size_t>(a.op.kind)]), a.op.path);
      inner.close();
    }
    acc.close();
  });
}

// One-member object {"name": <body>} around what `body` writes.
template <typename Body>
void put_tagged(std::string& out, std::string_view name, Body body) {
  ObjectOut o(out);
  body(o.key(name));
  o.close();
}

// --- Filters ------------------------------------------------------------------

void put_filter_body(std::string& out, const DocumentFilter& f);

void put_filter(std::string& out, const DocumentFilter& f) {
  if (std::holds_alternative<FilterAll>(f.node)) {
    out += "\"All\"";
    return;
  }
  put_tagged(out, kDocumentFilterNames[f.node.index()], [&](std::string& o) { put_filter_body(o, f); });
}

void put_filter_body(std::string& out, const DocumentFilter& f) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, FilterAnd> || std::is_same_v<T, FilterOr>) {
          put_list(out, v.filters, put_filter);
        } else if constexpr (std::is_same_v<T, FilterNot>) {
          put_filter(out, *v.filter);
        } else if constexpr (std::is_same_v<T, FilterCollated>) {
          ObjectOut o(out);
          put_collation(o.key("collation"), v.collation);
          put_filter(o.key("filter"), *v.filter);
          o.close();
        } else if constexpr (!std::is_same_v<T, FilterAll>) {
          ObjectOut o(out);
          put_string(o.key("field"), v.field);
          if constexpr (requires { v.value; }) put_value(o.key("value"), v.value);
          if constexpr (requires { v.values; }) put_values(o.key("values"), v.values);
          if constexpr (std::is_same_v<T, FilterExists>) put_bool(o.key("exists"), v.exists);
          if constexpr (std::is_same_v<T, FilterRegex>) {
            put_string(o.key("pattern"), v.pattern);
            put_bool(o.key("case_insensitive"), v.case_insensitive);
          }
          if constexpr (std::is_same_v<T, FilterElemMatch>) put_filter(o.key("filter"), *v.filter);
          if constexpr (std::is_same_v<T, FilterSize>) put_u64(o.key("size"), v.size);
          if constexpr (std::is_same_v<T, FilterText>) {
            put_string(o.key("query"), v.query);
            put_bool(o.key("match_all"), v.match_all);
          }
          if constexpr (std::is_same_v<T, FilterPrefix>) {
            put_string(o.key("prefix"), v.prefix);
            put_bool(o.key("case_insensitive"), v.case_insensitive);
          }
          if constexpr (std::is_same_v<T, FilterGeoBox>) {
            put_geo(o.key("min"), v.min);
            put_geo(o.key("max"), v.max);
          }
          if constexpr (std::is_same_v<T, FilterGeoNear>) {
            put_geo(o.key("center"), v.center);
            put_double(o.key("radius_m"), v.radius_m);
          }
          if constexpr (std::is_same_v<T, FilterType>) {
            put_list(o.key("types"), v.types, [](std::string& s, FieldType t) { put_string(s, op_enum_name(t)); });
          }
          o.close();
        }
      },
      f.node);
}

// --- Stages, bulk writes, updates ----------------------------------------------

void put_stage(std::string& out, const AggregateStage& stage) {
  put_tagged(out, kAggregateStageNames[stage.index()], [&](std::string& body) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, StageMatch>) {
            put_filter(body, v.filter);
          } else if constexpr (std::is_same_v<T, StageUnwind> || std::is_same_v<T, StageReplaceRoot>) {
            put_string(body, v.field);
          } else if constexpr (std::is_same_v<T, StageSort>) {
            op_sort_keys_write_json(body, v.keys);
          } else if constexpr (std::is_same_v<T, StageSkip> || std::is_same_v<T, StageLimit>) {
            put_u64(body, v.count);
          } else if constexpr (std::is_same_v<T, StageSet>) {
            put_value_map(body, v.fields);
          } else if constexpr (std::is_same_v<T, StageUnset>) {
            put_strings(body, v.fields);
          } else {
            ObjectOut o(body);
            if constexpr (std::is_same_v<T, StageGroup>) {
              std::string& by = o.key("by");
              if (const auto* f = std::get_if<GroupKeyField>(&v.by)) {
                put_tagged(by, kGroupKeyNames[0], [&](std::string& s) { put_string(s, f->path); });
              } else {
                const auto& c = std::get<GroupKeyConstant>(v.by);
                put_tagged(by, kGroupKeyNames[1], [&](std::string& s) { put_value(s, c.value); });
              }
              put_accumulators(o.key("accumulators"), v.accumulators);
            } else if constexpr (std::is_same_v<T, StageProject>) {
              put_strings(o.key("fields"), v.fields);
              put_bool(o.key("include"), v.include);
            } else if constexpr (std::is_same_v<T, StageCount>) {
              put_string(o.key("field"), v.field);
            } else if constexpr (std::is_same_v<T, StageBucket>) {
              put_string(o.key("group_by"), v.group_by);
              put_values(o.key("boundaries"), v.boundaries);
              std::string& d = o.key("default");
              if (v.default_bucket) {
                put_value(d, *v.default_bucket);
              } else {
                d += "null";
              }
              put_accumulators(o.key("output"), v.output);
            } else if constexpr (std::is_same_v<T, StageLookup>) {
              put_string(o.key("from"), v.from);
              put_string(o.key("local_field"), v.local_field);
              put_string(o.key("foreign_field"), v.foreign_field);
              put_string(o.key("as"), v.as);
            }
            o.close();
          }
        },
        stage);
  });
}

void put_update(std::string& out, const DocumentUpdate& u) {
  ObjectOut o(out);
  auto values = [&](std::string_view name, const std::map<std::string, nlohmann::json>& m) {
    if (!m.empty()) put_value_map(o.key(name), m);
  };
  values("set", u.set);
  values("inc", u.inc);
  if (!u.unset.empty()) put_strings(o.key("unset"), u.unset);
  values("push", u.push);
  values("add_to_set", u.add_to_set);
  values("pull", u.pull);
  if (!u.insert.empty()) {
    put_map(o.key("insert"), u.insert, [](std::string& s, const ArrayInsert& a) {
      ObjectOut e(s);
      put_u64(e.key("at"), a.at);
      put_values(e.key("values"), a.values);
      e.close();
    });
  }
  if (!u.pop.empty()) {
    put_map(o.key("pop"), u.pop, [](std::string& s, ArrayEnd e) { put_string(s, op_enum_name(e)); });
  }
  if (!u.slice.empty()) {
    put_map(o.key("slice"), u.slice, [](std::string& s, std::int64_t n) { s += std::to_string(n); });
  }
  o.close();
}

void put_bulk(std::string& out, const BulkOp& op) {
  put_tagged(out, kBulkOpNames[op.index()], [&](std::string& body) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          ObjectOut o(body);
          if constexpr (std::is_same_v<T, BulkInsert>) {
            std::string& id = o.key("id");
            if (v.id) {
              put_string(id, *v.id);
            } else {
              id += "null";
            }
            put_value(o.key("document"), v.document);
          } else {
            put_string(o.key("id"), v.id);
            if constexpr (std::is_same_v<T, BulkUpdateOne>) put_update(o.key("update"), v.update);
            if constexpr (std::is_same_v<T, BulkReplace>) put_value(o.key("document"), v.document);
            if constexpr (!std::is_same_v<T, BulkDelete>) put_bool(o.key("upsert"), v.upsert);
            put_opt_u64(o.key("expected_version"), v.expected_version);
          }
          o.close();
        },
        op);
  });
}

// --- Option records -----------------------------------------------------------

void put_index_options(std::string& out, const IndexOptions& opt) {
  ObjectOut o(out);
  if (!opt.fields.empty()) put_strings(o.key("fields"), opt.fields);
  if (opt.sparse) put_bool(o.key("sparse"), *opt.sparse);
  if (opt.partial) put_filter(o.key("partial"), *opt.partial);
  if (opt.ttl_seconds) put_u64(o.key("ttl_seconds"), *opt.ttl_seconds);
  if (opt.text) put_bool(o.key("text"), true);
  if (opt.geo) put_bool(o.key("geo"), true);
  o.close();
}

void put_field_rule(std::string& out, const FieldRule& r) {
  ObjectOut o(out);
  if (r.type) put_string(o.key("type"), op_enum_name(*r.type));
  if (!r.one_of.empty()) put_values(o.key("one_of"), r.one_of);
  if (r.minimum) put_double(o.key("minimum"), *r.minimum);
  if (r.maximum) put_double(o.key("maximum"), *r.maximum);
  if (r.min_length) put_u64(o.key("min_length"), *r.min_length);
  if (r.max_length) put_u64(o.key("max_length"), *r.max_length);
  if (r.pattern) put_string(o.key("pattern"), *r.pattern);
  o.close();
}

void put_collection_options(std::string& out, const CollectionOptions& opt) {
  ObjectOut o(out);
  if (opt.schema) {
    ObjectOut s(o.key("schema"));
    put_strings(s.key("required"), opt.schema->required);
    put_map(s.key("fields"), opt.schema->fields, put_field_rule);
    put_bool(s.key("additional_fields"), opt.schema->additional_fields);
    s.close();
  }
  if (!opt.defaults.empty()) put_value_map(o.key("defaults"), opt.defaults);
  put_bool(o.key("versioned"), opt.versioned);
  o.close();
}

// --- Operation bodies ---------------------------------------------------------

void put_return(ObjectOut& o, ReturnDocument r) {
  if (r == ReturnDocument::None) return;
  put_string(o.key("return"), r == ReturnDocument::Before ? "Before" : "After");
}
void put_expected_version(ObjectOut& o, const std::optional<std::uint64_t>& v) {
  if (v) put_u64(o.key("expected_version"), *v);
}
void put_query_tail(ObjectOut& o, const std::optional<std::uint64_t>& limit, const std::vector<SortKey>& sort,
                    const std::optional<std::uint64_t>& skip, const std::optional<DocumentProjection>* projection) {
  put_opt_u64(o.key("limit"), limit);
  if (projection) {
    std::string& p = o.key("projection");
    if (*projection) {
      ObjectOut po(p);
      put_strings(po.key("fields"), (*projection)->fields);
      put_bool(po.key("include"), (*projection)->include);
      po.close();
    } else {
      p += "null";
    }
  }
  if (!sort.empty()) op_sort_keys_write_json(o.key("sort"), sort);
  put_opt_u64(o.key("skip"), skip);
}

template <typename T>
void put_body(ObjectOut& o, const T& v) {
  if constexpr (requires { v.collection; }) put_string(o.key("collection"), v.collection);
  if constexpr (std::is_same_v<T, DocBeginTransaction>) {
    put_bool(o.key("serializable"), v.serializable);
  } else if constexpr (std::is_same_v<T, DocInsert>) {
    std::string& id = o.key("id");
    if (v.id) {
      put_string(id, *v.id);
    } else {
      id += "null";
    }
    put_value(o.key("document"), v.document);
  } else if constexpr (std::is_same_v<T, DocGet> || std::is_same_v<T, DocUpdate>) {
    put_string(o.key("id"), v.id);
    if constexpr (std::is_same_v<T, DocUpdate>) put_value(o.key("set"), v.set);
  } else if constexpr (std::is_same_v<T, DocReplace> || std::is_same_v<T, DocUpdateOne> ||
                       std::is_same_v<T, DocDelete>) {
    put_string(o.key("id"), v.id);
    if constexpr (std::is_same_v<T, DocReplace>) put_value(o.key("document"), v.document);
    if constexpr (std::is_same_v<T, DocUpdateOne>) put_update(o.key("update"), v.update);
    if constexpr (!std::is_same_v<T, DocDelete>) put_bool(o.key("upsert"), v.upsert);
    put_return(o, v.return_document);
    put_expected_version(o, v.expected_version);
  } else if constexpr (std::is_same_v<T, DocInsertMany>) {
    put_values(o.key("documents"), v.documents);
  } else if constexpr (std::is_same_v<T, DocFind>) {
    put_filter(o.key("filter"), v.filter);
    put_query_tail(o, v.limit, v.sort, v.skip, &v.projection);
  } else if constexpr (std::is_same_v<T, DocExplain>) {
    put_filter(o.key("filter"), v.filter);
    put_query_tail(o, v.limit, v.sort, v.skip, nullptr);
  } else if constexpr (std::is_same_v<T, DocUpdateMany> || std::is_same_v<T, DocDeleteMany>) {
    put_filter(o.key("filter"), v.filter);
    if constexpr (std::is_same_v<T, DocUpdateMany>) put_update(o.key("update"), v.update);
  } else if constexpr (std::is_same_v<T, DocRenameCollection>) {
    put_string(o.key("to"), v.to);
  } else if constexpr (std::is_same_v<T, DocCreateIndex>) {
    put_string(o.key("index_name"), v.index_name);
    put_string(o.key("field"), v.field);
    put_bool(o.key("unique"), v.unique);
    put_index_options(o.key("options"), v.options);
  } else if constexpr (requires { v.index_name; }) {
    put_string(o.key("index_name"), v.index_name);
  } else if constexpr (std::is_same_v<T, DocAggregate>) {
    put_list(o.key("pipeline"), v.pipeline, put_stage);
  } else if constexpr (std::is_same_v<T, DocSetCollectionOptions>) {
    put_collection_options(o.key("options"), v.options);
  } else if constexpr (std::is_same_v<T, DocBulkWrite>) {
    put_list(o.key("ops"), v.ops, put_bulk);
  }
}

template <typename T>
constexpr bool kUnit = std::is_same_v<T, DocListCollections> || std::is_same_v<T, DocCommitTransaction> ||
                       std::is_same_v<T, DocRollbackTransaction>;

}  // namespace document_op_writer_detail

namespace dow = document_op_writer_detail;

void op_json_append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void op_filter_write_json(std::string& out, const DocumentFilter& filter) { dow::put_filter(out, filter); }

void op_sort_keys_write_json(std::string& out, const std::vector<SortKey>& keys) {
  dow::put_list(out, keys, [](std::string& o, const SortKey& k) {
    dow::ObjectOut key(o);
    dow::put_string(key.key("field"), k.field);
    dow::put_bool(key.key("descending"), k.descending);
    if (k.collation.case_insensitive || k.collation.numeric) dow::put_collation(key.key("collation"), k.collation);
    key.close();
  });
}

void op_aggregate_stage_write_json(std::string& out, const AggregateStage& stage) { dow::put_stage(out, stage); }
void op_bulk_op_write_json(std::string& out, const BulkOp& op) { dow::put_bulk(out, op); }
void op_document_update_write_json(std::string& out, const DocumentUpdate& update) { dow::put_update(out, update); }

void op_document_op_write_json(std::string& out, const DocumentOp& op) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        const std::string_view name = kDocumentOpNames[op.index()];
        if constexpr (dow::kUnit<T>) {
          dow::put_string(out, name);
        } else {
          dow::put_tagged(out, name, [&](std::string& body) {
            dow::ObjectOut o(body);
            dow::put_body(o, v);
            o.close();
          });
        }
      },
      op);
}

}  // namespace quorvyn::model
