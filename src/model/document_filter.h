// The filter expression of document reads and writes: a tree of conditions on
// document fields combined with And, Or and Not. 24 variants in declaration
// order (the order of the unknown-variant message): All, Eq, Ne, Gt, Gte, Lt,
// Lte, In, Contains, Nin, Exists, Regex, ContainsAll, ElemMatch, Size, Text,
// Prefix, GeoBox, GeoNear, Type, Collated, And, Or, Not.
//
// JSON: "All" (or {"All": null}); {"Eq": {"field": "age", "value": 30}} for a
// variant with fields (from text also {"Eq": ["age", 30]}); {"And": [..]},
// {"Or": [..]}, {"Not": <filter>}. One declaration reads text (document order,
// "duplicate field", positions) and parsed values (key order, bare errors);
// both count nesting against the same limit, so a filter nested past it is
// refused before it can exhaust the stack. The readers check shapes and kinds
// only; the document module validates values (depth, coordinates, patterns).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/enum_spec.h"
#include "model/box.h"
#include "model/document_records.h"
#include "model/op_names.h"

namespace quorvyn::model {

struct DocumentFilter;

struct FilterAll {
  bool operator==(const FilterAll&) const = default;
};
// field and one operand: Eq, Ne, Gt, Gte, Lt, Lte, Contains (I is the variant index).
template <std::size_t I>
struct FilterFieldValue {
  std::string field;
  nlohmann::json value;
  bool operator==(const FilterFieldValue&) const = default;
};
// field and a list of operands: In, Nin, ContainsAll.
template <std::size_t I>
struct FilterFieldValues {
  std::string field;
  std::vector<nlohmann::json> values;
  bool operator==(const FilterFieldValues&) const = default;
};
using FilterEq = FilterFieldValue<1>;
using FilterNe = FilterFieldValue<2>;
using FilterGt = FilterFieldValue<3>;
using FilterGte = FilterFieldValue<4>;
using FilterLt = FilterFieldValue<5>;
using FilterLte = FilterFieldValue<6>;
using FilterIn = FilterFieldValues<7>;
using FilterContains = FilterFieldValue<8>;
using FilterNin = FilterFieldValues<9>;
struct FilterExists {
  std::string field;
  bool exists = false;
  bool operator==(const FilterExists&) const = default;
};
struct FilterRegex {
  std::string field;
  std::string pattern;
  bool case_insensitive = false;
  bool operator==(const FilterRegex&) const = default;
};
using FilterContainsAll = FilterFieldValues<12>;
struct FilterElemMatch {
  std::string field;
  Box<DocumentFilter> filter;
  friend bool operator==(const FilterElemMatch&, const FilterElemMatch&);
};
struct FilterSize {
  std::string field;
  std::uint64_t size = 0;
  bool operator==(const FilterSize&) const = default;
};
struct FilterText {
  std::string field;
  std::string query;
  bool match_all = false;
  bool operator==(const FilterText&) const = default;
};
struct FilterPrefix {
  std::string field;
  std::string prefix;
  bool case_insensitive = false;
  bool operator==(const FilterPrefix&) const = default;
};
struct FilterGeoBox {
  std::string field;
  GeoPair min;
  GeoPair max;
  bool operator==(const FilterGeoBox&) const = default;
};
struct FilterGeoNear {
  std::string field;
  GeoPair center;
  double radius_m = 0;
  bool operator==(const FilterGeoNear&) const = default;
};
struct FilterType {
  std::string field;
  std::vector<FieldType> types;
  bool operator==(const FilterType&) const = default;
};
struct FilterCollated {
  Collation collation;
  Box<DocumentFilter> filter;
  friend bool operator==(const FilterCollated&, const FilterCollated&);
};
struct FilterAnd {
  std::vector<DocumentFilter> filters;
  friend bool operator==(const FilterAnd&, const FilterAnd&);
};
struct FilterOr {
  std::vector<DocumentFilter> filters;
  friend bool operator==(const FilterOr&, const FilterOr&);
};
struct FilterNot {
  Box<DocumentFilter> filter;
  friend bool operator==(const FilterNot&, const FilterNot&);
};

struct DocumentFilter {
  using Node = std::variant<FilterAll, FilterEq, FilterNe, FilterGt, FilterGte, FilterLt, FilterLte, FilterIn,
                            FilterContains, FilterNin, FilterExists, FilterRegex, FilterContainsAll, FilterElemMatch,
                            FilterSize, FilterText, FilterPrefix, FilterGeoBox, FilterGeoNear, FilterType,
                            FilterCollated, FilterAnd, FilterOr, FilterNot>;

  Node node;

  // True for the 24 variant types (a filter is built from any of them).
  template <typename A>
  static constexpr bool kIsVariant =
      []<typename... Ts>(std::variant<Ts...>*) { return (std::is_same_v<A, Ts> || ...); }(static_cast<Node*>(nullptr));

  DocumentFilter() = default;
  template <typename A>
  requires kIsVariant<std::decay_t<A>> DocumentFilter(A&& alternative)  // NOLINT(google-explicit-constructor)
      : node(std::forward<A>(alternative)) {}

  friend bool operator==(const DocumentFilter&, const DocumentFilter&);
};

// The 24 variant names, index = variant index.
inline constexpr std::array<std::string_view, 24> kDocumentFilterNames = {
    "All",      "Eq",     "Ne",      "Gt",    "Gte",         "Lt",        "Lte",  "In",
    "Contains", "Nin",    "Exists",  "Regex", "ContainsAll", "ElemMatch", "Size", "Text",
    "Prefix",   "GeoBox", "GeoNear", "Type",  "Collated",    "And",       "Or",   "Not"};

// The reader of both sources (found through base::JsonTag<DocumentFilter>).
const base::EnumSpec<DocumentFilter>& op_document_filter_spec();
inline const base::EnumSpec<DocumentFilter>& json_reader(base::JsonTag<DocumentFilter>) {
  return op_document_filter_spec();
}

// A parsed value: a string names a variant without body, an object holds one
// member (name and body).
base::Result<DocumentFilter> op_document_filter_from_value(const nlohmann::json& value);
// Text, positioned before the filter; on success the reader stands just behind it.
base::Result<DocumentFilter> op_document_filter_deserialize_text(base::JsonText& t);

}  // namespace quorvyn::model
