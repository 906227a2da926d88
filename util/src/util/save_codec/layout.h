#pragma once

// The layout description: a canonical text of the structure of every saved
// type reachable from a root type. The describer (layout_describer.h) runs
// the types' field lists against a tracer that records each named type's
// shape, pass after pass until every enum variant has been seen; the tracer
// then renders the text. Two builds whose saved types are structured alike
// give the same text byte for byte.

#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace util::save_codec::layout {

// Identifies one saved type (generic arguments included) within a run; its
// text never reaches the description.
using TypeKey = std::string_view;

class Error {
 public:
  enum class Kind { Custom, NotSelfDescribing, Recursion, Unexplored };

  static Error custom(std::string message) { return Error(Kind::Custom, {}, std::move(message)); }
  static Error not_self_describing(std::string_view request) {
    return Error(Kind::NotSelfDescribing, {}, std::string(request));
  }
  // `open_types`: the names of the open types, joined by " > ".
  static Error recursion(std::string open_types) { return Error(Kind::Recursion, {}, std::move(open_types)); }
  static Error unexplored(std::string names) { return Error(Kind::Unexplored, {}, std::move(names)); }

  // Puts a step (a struct, field or variant name, "[]", "{key}", "{value}")
  // in front of the path of a Custom or NotSelfDescribing error.
  Error within(std::string_view step) &&;
  Error within(std::size_t position) &&;

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  std::string message() const;
  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::string path, std::string text) : kind_(kind), path_(std::move(path)), text_(std::move(text)) {}
  Kind kind_;
  std::string path_;
  std::string text_;
};

enum class Merge { Unchanged, Changed, Conflict };

// The shape of one value.
struct Layout {
  enum class Kind { Unknown, Primitive, Option, Seq, Map, Tuple, Named };

  Kind kind = Kind::Unknown;
  std::string_view name;      // the primitive's name, or the named type's key
  std::vector<Layout> parts;  // option/seq: the inner layout; map: key, value; tuple: the items

  static Layout primitive(std::string_view name) { return {Kind::Primitive, name, {}}; }
  static Layout option(Layout inner) { return {Kind::Option, {}, {std::move(inner)}}; }
  static Layout seq(Layout element) { return {Kind::Seq, {}, {std::move(element)}}; }
  static Layout map(Layout key, Layout value) { return {Kind::Map, {}, {std::move(key), std::move(value)}}; }
  static Layout tuple(std::vector<Layout> items) { return {Kind::Tuple, {}, std::move(items)}; }
  static Layout named(TypeKey key) { return {Kind::Named, key, {}}; }
  static std::vector<Layout> from_elem(const Layout& layout, std::size_t n) { return std::vector<Layout>(n, layout); }

  bool has_unknown() const;
  bool holds_container() const;
  bool refers_to(const std::set<TypeKey>& keys) const;
  Merge merge(const Layout& other);
  friend bool operator==(const Layout&, const Layout&) = default;
};

// The content of a named type or of one enum variant.
struct Shape {
  enum class Kind { Unit, Newtype, Tuple, Struct };

  Kind kind = Kind::Unit;
  std::vector<Layout> items;                                // newtype: one; tuple: the items
  std::vector<std::pair<std::string_view, Layout>> fields;  // struct

  static Shape unit() { return {}; }
  static Shape newtype(Layout inner) { return {Kind::Newtype, {std::move(inner)}, {}}; }
  static Shape tuple(std::vector<Layout> items) { return {Kind::Tuple, std::move(items), {}}; }
  static Shape structure(std::vector<std::pair<std::string_view, Layout>> fields) {
    return {Kind::Struct, {}, std::move(fields)};
  }

  std::vector<const Layout*> layouts() const;
  Merge merge(const Shape& other);
  friend bool operator==(const Shape&, const Shape&) = default;
};

// What is recorded for one named type.
struct Container {
  enum class Kind { Struct, Enum };

  Kind kind = Kind::Struct;
  Shape shape;                             // struct
  std::vector<std::string_view> variants;  // enum: every variant name
  std::map<std::uint32_t, Shape> chosen;   // enum: the shapes of the variants described

  static Container structure(Shape shape) { return {Kind::Struct, std::move(shape), {}, {}}; }
  static Container enumeration(std::vector<std::string_view> variants, std::uint32_t index, Shape shape) {
    Container c{Kind::Enum, {}, std::move(variants), {}};
    c.chosen.emplace(index, std::move(shape));
    return c;
  }

  bool incomplete() const;
  bool refers_to(const std::set<TypeKey>& keys) const;
  friend bool operator==(const Container&, const Container&) = default;
};

struct Node {
  std::string_view name;  // the serialized name; several types may share one
  Container container;
};

// The state of one description.
class Tracer {
 public:
  // The named types whose walk is under way, outermost first.
  std::vector<std::pair<TypeKey, std::string_view>> stack;
  std::map<TypeKey, Node> nodes;
  std::map<TypeKey, std::set<std::uint32_t>> tried;
  std::set<TypeKey> plan;
  bool changed = false;

  // The types that are incomplete or reach an incomplete type.
  void plan_pass();
  // The variant of an enum to describe in this pass; `count` > 0.
  std::uint32_t choose(TypeKey key, std::uint32_t count, bool recursion);
  // Merges a completed walk of a named type into what was recorded.
  std::expected<void, Error> record(TypeKey key, std::string_view name, Container container);
  // The description text of the root layout.
  std::expected<std::string, Error> finish(const Layout& root) const;
};

// The label of every type key the description mentions.
class Labels {
 public:
  static Labels make(const std::map<TypeKey, Node>& nodes, const std::vector<TypeKey>& reached);
  std::string layout(const Layout& layout) const;
  std::string shape(const Shape& shape) const;
  std::string container(const Container& container) const;
  std::string list(const std::vector<Layout>& layouts) const;
  const std::string& label(TypeKey key) const;

 private:
  std::map<TypeKey, std::string> labels_;
};

// Named types reached from a layout, in first-visit order.
void reach(const Layout& layout, const std::map<TypeKey, Node>& nodes, std::set<TypeKey>& visited,
           std::vector<TypeKey>& order);

// The names sorted bytewise, each once, joined by ", ".
std::string names(std::vector<std::string_view> serialized_names);

// The calling thread's description flag: set while a description runs.
// Field lists that hand out placeholder values may consult it.
bool describing();

class Describing {
 public:
  [[nodiscard]] static Describing enter();
  ~Describing();
  Describing(const Describing&) = delete;
  Describing& operator=(const Describing&) = delete;

 private:
  explicit Describing(bool previous) : previous_(previous) {}
  bool previous_;
};

// Named types that may be open at once.
inline constexpr std::size_t kMaxOpenTypes = 256;
// Passes a description may take.
inline constexpr std::size_t kMaxPasses = 10000;

}  // namespace util::save_codec::layout
