// The debug form of the operation model: a value printed with its type,
// variant and field names, compact on one line or indented (four blanks per
// level), the way log lines and error messages show an operation:
//
//   Sql(Query { sql: "select 1", params: [] })
//
//   Sql(
//       Query {
//           sql: "select 1",
//           params: [],
//       },
//   )
//
// One renderer serves every type. A record is printed from its entry in the
// table of shapes (DebugShape<T>: the printed name and the fields in
// declaration order); a variant prints its alternative; an enumeration of
// OpEnumTable prints its declaration name; a family union declared in
// DebugNewtypeNames prints as Name(payload). New types join by adding their
// table entries (op_debug_table.h holds the operation model's).
//
// Conventions: texts quoted and escaped; optional values None or Some(v);
// lists [a, b]; maps {k: v}; floats in their shortest form with ".0" when
// integral and an exponent at or above 1e16 and below 1e-4; a JSON value
// printed as Null, Bool(..), Number(..), String(..), Array [..], Object {..}.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/op_names.h"

namespace quorvyn::model {

// One field of a record's shape: its printed name and the member.
template <typename T, typename M>
struct DebugField {
  std::string_view name;
  M T::*member;
};
template <typename T, typename M>
constexpr DebugField<T, M> debug_field(std::string_view name, M T::*member) {
  return {name, member};
}

// The table: DebugShape<T> { static constexpr std::string_view name; static
// constexpr auto fields = std::make_tuple(debug_field(...), ...); }.
template <typename T>
struct DebugShape;

template <typename T>
concept HasDebugShape = requires {
  DebugShape<T>::name;
  DebugShape<T>::fields;
};

// A record holding one value that prints as Name(value), a tuple variant:
// DebugNewtype<T> { static constexpr std::string_view name; static constexpr
// auto member = &T::value; }.
template <typename T>
struct DebugNewtype;

template <typename T>
concept HasDebugNewtype = requires {
  DebugNewtype<T>::name;
  DebugNewtype<T>::member;
};

// A union whose alternatives print as Name(payload), Name from this table
// (static constexpr std::array<std::string_view, N> names).
template <typename V>
struct DebugNewtypeNames;

template <typename V>
concept HasNewtypeNames = requires {
  DebugNewtypeNames<V>::names;
};

// Table entries: a record's printed name and fields, or a tuple variant's
// name and its one member.
#define QUORVYN_DEBUG_SHAPE(T, NAME, ...)                        \
  template <>                                                    \
  struct DebugShape<T> {                                         \
    static constexpr std::string_view name = NAME;               \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__); \
  };
#define QUORVYN_DEBUG_NEWTYPE(T, NAME, MEMBER)     \
  template <>                                      \
  struct DebugNewtype<T> {                         \
    static constexpr std::string_view name = NAME; \
    static constexpr auto member = MEMBER;         \
  };

class DebugWriter {
 public:
  DebugWriter(std::string& out, bool pretty) : out_(&out), pretty_(pretty) {}

  bool pretty() const noexcept { return pretty_; }
  void write(std::string_view s) { out_->append(s); }

  // Renders `f` (a callable taking DebugWriter&) into this writer, indented by
  // one level in the indented form.
  template <typename F>
  void nested(F&& f) {
    if (!pretty_) {
      f(*this);
      return;
    }
    std::string inner;
    DebugWriter w(inner, true);
    f(w);
    append_indented(inner);
  }

  // Name { a: .., b: .. } / indented; a record without fields is its name.
  class Struct {
   public:
    Struct(DebugWriter& w, std::string_view name) : w_(w) { w_.write(name); }
    template <typename V>
    Struct& field(std::string_view name, const V& value);
    void finish() {
      if (!any_) return;
      w_.write(w_.pretty() ? "}" : " }");
    }

   private:
    DebugWriter& w_;
    bool any_ = false;
  };

  // Name(value).
  template <typename V>
  void tuple(std::string_view name, const V& value);

  // [a, b] or {k: v}: items printed by `item(DebugWriter&, const E&)`.
  template <typename Range, typename Item>
  void sequence(std::string_view open, std::string_view close, const Range& items, Item item);

 private:
  void append_indented(std::string_view s);

  std::string* out_;
  bool pretty_;
};

// --- The value printers (declared first so that templates see each other). ---

void debug_write(DebugWriter& w, const std::string& s);
void debug_write(DebugWriter& w, std::string_view s);
void debug_write(DebugWriter& w, bool b);
void debug_write(DebugWriter& w, double d);
void debug_write(DebugWriter& w, float f);
void debug_write(DebugWriter& w, const nlohmann::json& v);
template <std::integral I>
requires(!std::same_as<I, bool>) void debug_write(DebugWriter& w, I i) {
  if constexpr (std::is_signed_v<I>) {
    w.write(std::to_string(static_cast<long long>(i)));
  } else {
    w.write(std::to_string(static_cast<unsigned long long>(i)));
  }
}
template <OpEnum E>
void debug_write(DebugWriter& w, E e) {
  w.write(op_enum_debug_name(e));
}
template <typename T>
void debug_write(DebugWriter& w, const std::optional<T>& v);
template <typename T>
void debug_write(DebugWriter& w, const std::vector<T>& v);
template <typename K, typename V, typename C, typename A>
void debug_write(DebugWriter& w, const std::map<K, V, C, A>& m);
template <typename T>
void debug_write(DebugWriter& w, const std::unique_ptr<T>& p);
template <typename... Ts>
void debug_write(DebugWriter& w, const std::variant<Ts...>& v);
template <HasDebugShape T>
void debug_write(DebugWriter& w, const T& v);
template <HasDebugNewtype T>
void debug_write(DebugWriter& w, const T& v);

// The compact or indented debug form of any value the renderer knows.
template <typename T>
std::string debug_string(const T& v, bool pretty = false) {
  std::string out;
  DebugWriter w(out, pretty);
  debug_write(w, v);
  return out;
}

// --- Definitions ---------------------------------------------------------------

template <typename V>
DebugWriter::Struct& DebugWriter::Struct::field(std::string_view name, const V& value) {
  if (w_.pretty()) {
    if (!any_) w_.write(" {\n");
    w_.nested([&](DebugWriter& in) {
      in.write(name);
      in.write(": ");
      debug_write(in, value);
      in.write(",\n");
    });
  } else {
    w_.write(any_ ? ", " : " { ");
    w_.write(name);
    w_.write(": ");
    debug_write(w_, value);
  }
  any_ = true;
  return *this;
}

template <typename V>
void DebugWriter::tuple(std::string_view name, const V& value) {
  write(name);
  if (pretty_) {
    write("(\n");
    nested([&](DebugWriter& in) {
      debug_write(in, value);
      in.write(",\n");
    });
    write(")");
  } else {
    write("(");
    debug_write(*this, value);
    write(")");
  }
}

template <typename Range, typename Item>
void DebugWriter::sequence(std::string_view open, std::string_view close, const Range& items, Item item) {
  write(open);
  if (pretty_) {
    if (items.begin() != items.end()) write("\n");
    for (const auto& e : items) {
      nested([&](DebugWriter& in) {
        item(in, e);
        in.write(",\n");
      });
    }
  } else {
    bool first = true;
    for (const auto& e : items) {
      if (!first) write(", ");
      first = false;
      item(*this, e);
    }
  }
  write(close);
}

template <typename T>
void debug_write(DebugWriter& w, const std::optional<T>& v) {
  if (!v) {
    w.write("None");
    return;
  }
  w.tuple("Some", *v);
}

template <typename T>
void debug_write(DebugWriter& w, const std::vector<T>& v) {
  w.sequence("[", "]", v, [](DebugWriter& in, const T& e) { debug_write(in, e); });
}

template <typename K, typename V, typename C, typename A>
void debug_write(DebugWriter& w, const std::map<K, V, C, A>& m) {
  w.sequence("{", "}", m, [](DebugWriter& in, const auto& kv) {
    debug_write(in, kv.first);
    in.write(": ");
    debug_write(in, kv.second);
  });
}

// An owning pointer prints what it owns.
template <typename T>
void debug_write(DebugWriter& w, const std::unique_ptr<T>& p) {
  if (p) debug_write(w, *p);
}

template <typename... Ts>
void debug_write(DebugWriter& w, const std::variant<Ts...>& v) {
  using V = std::variant<Ts...>;
  if constexpr (HasNewtypeNames<V>) {
    std::visit([&](const auto& alt) { w.tuple(DebugNewtypeNames<V>::names[v.index()], alt); }, v);
  } else {
    std::visit([&](const auto& alt) { debug_write(w, alt); }, v);
  }
}

template <HasDebugShape T>
void debug_write(DebugWriter& w, const T& v) {
  DebugWriter::Struct s(w, DebugShape<T>::name);
  std::apply([&](const auto&... f) { (s.field(f.name, v.*(f.member)), ...); }, DebugShape<T>::fields);
  s.finish();
}

template <HasDebugNewtype T>
void debug_write(DebugWriter& w, const T& v) {
  w.tuple(DebugNewtype<T>::name, v.*(DebugNewtype<T>::member));
}

}  // namespace quorvyn::model
