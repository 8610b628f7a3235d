#include "model/op_debug_document.h"

#include <vector>

namespace quorvyn::model {

namespace op_debug_document_detail {

// A coordinate pair prints as the list of its two numbers.
std::vector<double> geo_list(const GeoPair& p) { return {p.first, p.second}; }

}  // namespace op_debug_document_detail

void debug_write(DebugWriter& w, const DocumentFilter& f) { debug_write(w, f.node); }

void debug_write(DebugWriter& w, const FilterGeoBox& f) {
  namespace d = op_debug_document_detail;
  DebugWriter::Struct s(w, "GeoBox");
  s.field("field", f.field).field("min", d::geo_list(f.min)).field("max", d::geo_list(f.max));
  s.finish();
}

void debug_write(DebugWriter& w, const FilterGeoNear& f) {
  namespace d = op_debug_document_detail;
  DebugWriter::Struct s(w, "GeoNear");
  s.field("field", f.field).field("center", d::geo_list(f.center)).field("radius_m", f.radius_m);
  s.finish();
}

void debug_write(DebugWriter& w, const AccumulatorOp& op) {
  static constexpr std::string_view kNames[] = {"Sum", "Avg", "Min", "Max", "Count"};
  const auto kind = static_cast<std::size_t>(op.kind);
  if (op.kind == AccumulatorOp::Kind::Count) {
    w.write(kNames[kind]);
    return;
  }
  w.tuple(kNames[kind], op.path);
}

void debug_write(DebugWriter& w, ReturnDocument r) {
  static constexpr std::string_view kNames[] = {"None", "Before", "After"};
  w.write(kNames[static_cast<std::size_t>(r)]);
}

}  // namespace quorvyn::model
