// The small closed vocabularies that operations and their records carry, with
// the names they travel under in JSON (wire names), the names their debug form
// prints (declaration names), and one reader per enumeration.
//
// Reading rule, in every form: a JSON string holding the name, or an object
// with exactly that one member whose value is null. Names are compared byte
// for byte, case-sensitively; a miss is "unknown variant `{}`, expected {}"
// listing every name in declaration order. The index of a value is its
// position in the table.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json/enum_spec.h"
#include "config/config_enums.h"
#include "model/output_format.h"

namespace quorvyn::model {

enum class ReadConsistency : std::uint8_t { LocalFast, Eventual, ReadYourWrites, StrongPrimary };
enum class CacheScope : std::uint8_t { Session, User, Database, Region };
// The configuration owns the raft peer role; the operation model reads and names it.
using RaftPeerRole = config::RaftPeerRole;
enum class TraversalDirection : std::uint8_t { Outgoing, Incoming, Both };
enum class ComponentKind : std::uint8_t { Weak, Strong };
enum class ConstraintKind : std::uint8_t { Unique, Required };
enum class ConstraintTarget : std::uint8_t { Node, Edge };
enum class WeightTransform : std::uint8_t { Identity, Inverse, NegativeLog };
enum class SimilarityMetric : std::uint8_t { Jaccard, Overlap };
enum class CentralityMeasure : std::uint8_t { Betweenness, Closeness, Eigenvector };
// l2 comes before l1: the order is part of the wire contract.
enum class DistanceMetric : std::uint8_t { Cosine, Dot, L2, L1, Linf };
enum class FusionMethod : std::uint8_t { Rrf, Max, Mean };
enum class VectorSearchMode : std::uint8_t { Auto, Graph, Exact };
enum class BitOperation : std::uint8_t { And, Or, Xor, Not };
enum class SetIfCondition : std::uint8_t { Always, IfAbsent, IfPresent };
// Which end of an array a document update's `pop` removes from.
enum class ArrayEnd : std::uint8_t { First, Last };
enum class FieldType : std::uint8_t { String, Number, Integer, Boolean, Object, Array, Null };

// Per enumeration: its type name, wire names and declaration names, index 0 first.
template <typename E>
struct OpEnumTable;

#define QUORVYN_OP_ENUM_TABLE(E, N, WIRE, DEBUG)                    \
  template <>                                                       \
  struct OpEnumTable<E> {                                           \
    static constexpr std::string_view type_name = #E;               \
    static constexpr std::array<std::string_view, N> wire = WIRE;   \
    static constexpr std::array<std::string_view, N> debug = DEBUG; \
  };
#define QUORVYN_NAMES(...) \
  { __VA_ARGS__ }

QUORVYN_OP_ENUM_TABLE(ReadConsistency, 4, QUORVYN_NAMES("local_fast", "eventual", "read_your_writes", "strong_primary"),
                      QUORVYN_NAMES("LocalFast", "Eventual", "ReadYourWrites", "StrongPrimary"))
QUORVYN_OP_ENUM_TABLE(OutputFormat, 4, QUORVYN_NAMES("native", "json", "toon", "markdown"),
                      QUORVYN_NAMES("Native", "Json", "Toon", "Markdown"))
QUORVYN_OP_ENUM_TABLE(CacheScope, 4, QUORVYN_NAMES("session", "user", "database", "region"),
                      QUORVYN_NAMES("Session", "User", "Database", "Region"))
QUORVYN_OP_ENUM_TABLE(RaftPeerRole, 2, QUORVYN_NAMES("voter", "learner"), QUORVYN_NAMES("Voter", "Learner"))
QUORVYN_OP_ENUM_TABLE(TraversalDirection, 3, QUORVYN_NAMES("outgoing", "incoming", "both"),
                      QUORVYN_NAMES("Outgoing", "Incoming", "Both"))
QUORVYN_OP_ENUM_TABLE(ComponentKind, 2, QUORVYN_NAMES("weak", "strong"), QUORVYN_NAMES("Weak", "Strong"))
QUORVYN_OP_ENUM_TABLE(ConstraintKind, 2, QUORVYN_NAMES("unique", "required"), QUORVYN_NAMES("Unique", "Required"))
QUORVYN_OP_ENUM_TABLE(ConstraintTarget, 2, QUORVYN_NAMES("node", "edge"), QUORVYN_NAMES("Node", "Edge"))
QUORVYN_OP_ENUM_TABLE(WeightTransform, 3, QUORVYN_NAMES("identity", "inverse", "negative_log"),
                      QUORVYN_NAMES("Identity", "Inverse", "NegativeLog"))
QUORVYN_OP_ENUM_TABLE(SimilarityMetric, 2, QUORVYN_NAMES("jaccard", "overlap"), QUORVYN_NAMES("Jaccard", "Overlap"))
QUORVYN_OP_ENUM_TABLE(CentralityMeasure, 3, QUORVYN_NAMES("betweenness", "closeness", "eigenvector"),
                      QUORVYN_NAMES("Betweenness", "Closeness", "Eigenvector"))
QUORVYN_OP_ENUM_TABLE(DistanceMetric, 5, QUORVYN_NAMES("cosine", "dot", "l2", "l1", "linf"),
                      QUORVYN_NAMES("Cosine", "Dot", "L2", "L1", "Linf"))
QUORVYN_OP_ENUM_TABLE(FusionMethod, 3, QUORVYN_NAMES("rrf", "max", "mean"), QUORVYN_NAMES("Rrf", "Max", "Mean"))
QUORVYN_OP_ENUM_TABLE(VectorSearchMode, 3, QUORVYN_NAMES("auto", "graph", "exact"),
                      QUORVYN_NAMES("Auto", "Graph", "Exact"))
QUORVYN_OP_ENUM_TABLE(BitOperation, 4, QUORVYN_NAMES("And", "Or", "Xor", "Not"),
                      QUORVYN_NAMES("And", "Or", "Xor", "Not"))
QUORVYN_OP_ENUM_TABLE(SetIfCondition, 3, QUORVYN_NAMES("Always", "IfAbsent", "IfPresent"),
                      QUORVYN_NAMES("Always", "IfAbsent", "IfPresent"))
QUORVYN_OP_ENUM_TABLE(ArrayEnd, 2, QUORVYN_NAMES("first", "last"), QUORVYN_NAMES("First", "Last"))
QUORVYN_OP_ENUM_TABLE(FieldType, 7, QUORVYN_NAMES("string", "number", "integer", "boolean", "object", "array", "null"),
                      QUORVYN_NAMES("String", "Number", "Integer", "Boolean", "Object", "Array", "Null"))

#undef QUORVYN_NAMES
#undef QUORVYN_OP_ENUM_TABLE

template <typename E>
concept OpEnum = std::is_enum_v<E> && requires {
  OpEnumTable<E>::wire;
};

template <OpEnum E>
constexpr std::string_view op_enum_name(E v) noexcept {
  return OpEnumTable<E>::wire[static_cast<std::size_t>(v)];
}
template <OpEnum E>
constexpr std::string_view op_enum_debug_name(E v) noexcept {
  return OpEnumTable<E>::debug[static_cast<std::size_t>(v)];
}
// Exact lookup of a wire name.
template <OpEnum E>
constexpr std::optional<E> op_enum_from_name(std::string_view name) noexcept {
  const auto& names = OpEnumTable<E>::wire;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].size() == name.size() && names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The reader of every enumeration above (found through JsonTag<E>).
template <OpEnum E>
const base::EnumSpec<E>& json_reader(base::JsonTag<E>) {
  static const base::EnumSpec<E> spec = [] {
    base::EnumSpec<E> s{std::string(OpEnumTable<E>::type_name)};
    const auto& names = OpEnumTable<E>::wire;
    for (std::size_t i = 0; i < names.size(); ++i) s.unit(names[i], static_cast<E>(i));
    return s;
  }();
  return spec;
}

// Variant names of the document bulk write (their payloads come with the
// document operations).
inline constexpr std::array<std::string_view, 4> kBulkOpNames = {"Insert", "UpdateOne", "Replace", "Delete"};

}  // namespace quorvyn::model

// The configuration's raft role is read on the wire too: its reader is found
// through the namespace of the type.
namespace quorvyn::config {
using model::json_reader;
}  // namespace quorvyn::config
