#include "model/document_filter.h"

#include "base/json/json.h"

namespace quorvyn::model {

bool operator==(const DocumentFilter& a, const DocumentFilter& b) { return a.node == b.node; }
bool operator==(const FilterElemMatch& a, const FilterElemMatch& b) {
  return a.field == b.field && a.filter == b.filter;
}
bool operator==(const FilterCollated& a, const FilterCollated& b) {
  return a.collation == b.collation && a.filter == b.filter;
}
bool operator==(const FilterAnd& a, const FilterAnd& b) { return a.filters == b.filters; }
bool operator==(const FilterOr& a, const FilterOr& b) { return a.filters == b.filters; }
bool operator==(const FilterNot& a, const FilterNot& b) { return a.filter == b.filter; }

namespace document_filter_detail {

// A coordinate pair: from a parsed value the elements are checked in order
// before the length, as the text reader meets them.
struct GeoPairReader {
  using value_type = GeoPair;
  base::Result<GeoPair> read(base::JsonText& t) const { return base::JsonDefaultReader<GeoPair>{}.read(t); }
  base::Result<GeoPair> read(base::JsonNode n) const { return op_geo_pair_from_value(n.value()); }
};

using Nested = base::JsonLazyReader<base::EnumSpec<DocumentFilter>>;
constexpr Nested kNested{&op_document_filter_spec};

template <typename F>
base::RecordSpec<F> field_value(std::string_view name) {
  return base::RecordSpec<F>(std::string(name)).required("field", &F::field).required("value", &F::value);
}
template <typename F>
base::RecordSpec<F> field_values(std::string_view name) {
  return base::RecordSpec<F>(std::string(name)).required("field", &F::field).required("values", &F::values);
}

// A variant's body becomes the filter.
template <typename F>
DocumentFilter wrap(F&& body) {
  return DocumentFilter(std::forward<F>(body));
}

base::EnumSpec<DocumentFilter> build() {
  base::EnumSpec<DocumentFilter> s("DocumentFilter");
  auto rec = [&s](std::string_view name, auto spec) {
    using F = typename decltype(spec)::value_type;
    s.record(name, std::move(spec), [](F&& body) { return wrap(std::move(body)); });
  };
  s.unit("All", DocumentFilter(FilterAll{}));
  rec("Eq", field_value<FilterEq>("Eq"));
  rec("Ne", field_value<FilterNe>("Ne"));
  rec("Gt", field_value<FilterGt>("Gt"));
  rec("Gte", field_value<FilterGte>("Gte"));
  rec("Lt", field_value<FilterLt>("Lt"));
  rec("Lte", field_value<FilterLte>("Lte"));
  rec("In", field_values<FilterIn>("In"));
  rec("Contains", field_value<FilterContains>("Contains"));
  rec("Nin", field_values<FilterNin>("Nin"));
  rec("Exists", base::RecordSpec<FilterExists>("Exists")
                    .required("field", &FilterExists::field)
                    .required("exists", &FilterExists::exists));
  rec("Regex", base::RecordSpec<FilterRegex>("Regex")
                   .required("field", &FilterRegex::field)
                   .required("pattern", &FilterRegex::pattern)
                   .optional("case_insensitive", &FilterRegex::case_insensitive));
  rec("ContainsAll", field_values<FilterContainsAll>("ContainsAll"));
  rec("ElemMatch", base::RecordSpec<FilterElemMatch>("ElemMatch")
                       .required("field", &FilterElemMatch::field)
                       .required("filter", &FilterElemMatch::filter, kNested));
  rec("Size",
      base::RecordSpec<FilterSize>("Size").required("field", &FilterSize::field).required("size", &FilterSize::size));
  rec("Text", base::RecordSpec<FilterText>("Text")
                  .required("field", &FilterText::field)
                  .required("query", &FilterText::query)
                  .optional("match_all", &FilterText::match_all));
  rec("Prefix", base::RecordSpec<FilterPrefix>("Prefix")
                    .required("field", &FilterPrefix::field)
                    .required("prefix", &FilterPrefix::prefix)
                    .optional("case_insensitive", &FilterPrefix::case_insensitive));
  rec("GeoBox", base::RecordSpec<FilterGeoBox>("GeoBox")
                    .required("field", &FilterGeoBox::field)
                    .required("min", &FilterGeoBox::min, GeoPairReader{})
                    .required("max", &FilterGeoBox::max, GeoPairReader{}));
  rec("GeoNear", base::RecordSpec<FilterGeoNear>("GeoNear")
                     .required("field", &FilterGeoNear::field)
                     .required("center", &FilterGeoNear::center, GeoPairReader{})
                     .required("radius_m", &FilterGeoNear::radius_m));
  rec("Type",
      base::RecordSpec<FilterType>("Type").required("field", &FilterType::field).required("types", &FilterType::types));
  rec("Collated", base::RecordSpec<FilterCollated>("Collated")
                      .required("collation", &FilterCollated::collation)
                      .required("filter", &FilterCollated::filter, kNested));
  s.newtype("And", base::json_vector(kNested),
            [](std::vector<DocumentFilter>&& v) { return wrap(FilterAnd{std::move(v)}); });
  s.newtype("Or", base::json_vector(kNested),
            [](std::vector<DocumentFilter>&& v) { return wrap(FilterOr{std::move(v)}); });
  s.newtype("Not", kNested, [](DocumentFilter&& f) { return wrap(FilterNot{std::move(f)}); });
  return s;
}

}  // namespace document_filter_detail

const base::EnumSpec<DocumentFilter>& op_document_filter_spec() {
  static const base::EnumSpec<DocumentFilter> spec = document_filter_detail::build();
  return spec;
}

base::Result<DocumentFilter> op_document_filter_from_value(const nlohmann::json& value) {
  return base::read_json_value(value, op_document_filter_spec());
}

base::Result<DocumentFilter> op_document_filter_deserialize_text(base::JsonText& t) {
  return op_document_filter_spec().read(t);
}

}  // namespace quorvyn::model
