/*
 * Collects what repeated decodes of a type reveal about its layout and turns the result into
 * stable text. Before a pass the tracer works out which containers still lead to something
 * unknown; during it, that plan steers which enum variant is read, and what was read is merged
 * into one shared map of nodes. Merging only fills gaps: knowledge is added, and a contradiction
 * becomes an error. Once nothing is unknown, the nodes reachable from the root are gathered,
 * labelled and printed as sorted lines. A separate per-thread flag tells whether a description is
 * under way.
 */
#include "util/save_codec/layout.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/panic.h"

namespace util::save_codec::layout {

namespace {

// One flag per thread, so a description on one thread does not show on another.
thread_local bool t_describing = false;

// Keeps the stronger outcome: a conflict outranks a change, and a change outranks no change, so
// folding over many parts loses neither.
Merge combine(Merge a, Merge b) {
  if (a == Merge::Conflict || b == Merge::Conflict) return Merge::Conflict;
  if (a == Merge::Changed || b == Merge::Changed) return Merge::Changed;
  return Merge::Unchanged;
}

// Merges b into a element by element. Lists of different length conflict before anything is
// touched, but a conflict found later leaves the earlier elements already merged.
Merge merge_lists(std::vector<Layout>& a, const std::vector<Layout>& b) {
  if (a.size() != b.size()) return Merge::Conflict;
  Merge outcome = Merge::Unchanged;
  for (std::size_t i = 0; i < a.size(); ++i) {
    outcome = combine(outcome, a[i].merge(b[i]));
    if (outcome == Merge::Conflict) return outcome;
  }
  return outcome;
}

bool shape_any(const Shape& shape, auto&& test) {
  for (const Layout* layout : shape.layouts()) {
    if (test(*layout)) return true;
  }
  return false;
}

}  // namespace

// Puts the step in front of the path, since an error travels from the inside outwards: adding "b"
// and then "a" gives "a > b". The other kinds take no path because their messages never print one.
Error Error::within(std::string_view step) && {
  if (kind_ == Kind::Custom || kind_ == Kind::NotSelfDescribing) {
    path_ = path_.empty() ? std::string(step) : fmt::format("{} > {}", step, path_);
  }
  return std::move(*this);
}

Error Error::within(std::size_t position) && { return std::move(*this).within(std::to_string(position)); }

std::string Error::message() const {
  switch (kind_) {
    case Kind::Custom:
      return path_.empty() ? text_ : fmt::format("{}: {}", path_, text_);
    case Kind::NotSelfDescribing:
      return path_.empty() ? fmt::format("{} needs a self-describing format", text_)
                           : fmt::format("{}: {} needs a self-describing format", path_, text_);
    case Kind::Recursion:
      return fmt::format("{} recurses without end", text_);
    case Kind::Unexplored:
      return fmt::format("tracing stopped with unexplored layouts in {}", text_);
  }
  return {};
}

// Looks through nested parts but does not follow a named type into its container, so a type that
// contains itself cannot make this loop.
bool Layout::has_unknown() const {
  if (kind == Kind::Unknown) return true;
  return std::ranges::any_of(parts, [](const Layout& p) { return p.has_unknown(); });
}

bool Layout::holds_container() const {
  if (kind == Kind::Named) return true;
  return std::ranges::any_of(parts, [](const Layout& p) { return p.holds_container(); });
}

// For a named layout, name is the key of its node; for a primitive the same field holds the text
// to print. Only the former is looked up here.
bool Layout::refers_to(const std::set<TypeKey>& keys) const {
  if (kind == Kind::Named) return keys.contains(name);
  return std::ranges::any_of(parts, [&](const Layout& p) { return p.refers_to(keys); });
}

// Unknown gives way to anything and never overwrites what is known. Merging option<u32> into
// option<?> meets equal outer kinds, replaces the inner unknown and returns Changed; the reverse
// returns Unchanged.
Merge Layout::merge(const Layout& other) {
  if (other.kind == Kind::Unknown) return Merge::Unchanged;
  if (kind == Kind::Unknown) {
    *this = other;
    return Merge::Changed;
  }
  if (kind != other.kind) return Merge::Conflict;
  switch (kind) {
    case Kind::Primitive:
    case Kind::Named:
      return name == other.name ? Merge::Unchanged : Merge::Conflict;
    case Kind::Option:
    case Kind::Seq:
    case Kind::Map:
    case Kind::Tuple:
      return merge_lists(parts, other.parts);
    case Kind::Unknown:
      break;
  }
  return Merge::Unchanged;
}

// The pointers lead into this shape's own items and fields, so they are good only while the shape
// lives and those lists are not resized.
std::vector<const Layout*> Shape::layouts() const {
  std::vector<const Layout*> out;
  for (const Layout& item : items) out.push_back(&item);
  for (const auto& [name, layout] : fields) out.push_back(&layout);
  return out;
}

Merge Shape::merge(const Shape& other) {
  if (kind != other.kind) return Merge::Conflict;
  switch (kind) {
    case Kind::Unit:
      return Merge::Unchanged;
    case Kind::Newtype:
    case Kind::Tuple:
      return merge_lists(items, other.items);
    case Kind::Struct: {
      if (fields.size() != other.fields.size()) return Merge::Conflict;
      // Names are compared by position, so the same fields in another order conflict. Checking all
      // of them before merging any leaves the shape untouched when a name differs.
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].first != other.fields[i].first) return Merge::Conflict;
      }
      Merge outcome = Merge::Unchanged;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        outcome = combine(outcome, fields[i].second.merge(other.fields[i].second));
        if (outcome == Merge::Conflict) return outcome;
      }
      return outcome;
    }
  }
  return Merge::Unchanged;
}

bool Container::incomplete() const {
  auto unknown = [](const Layout& l) { return l.has_unknown(); };
  if (kind == Kind::Struct) return shape_any(shape, unknown);
  // An enum needs a recorded shape for each variant: with three variants and two recorded it is
  // incomplete, however well those two are known.
  if (chosen.size() < variants.size()) return true;
  return std::ranges::any_of(chosen, [&](const auto& entry) { return shape_any(entry.second, unknown); });
}

bool Container::refers_to(const std::set<TypeKey>& keys) const {
  auto refers = [&](const Layout& l) { return l.refers_to(keys); };
  if (kind == Kind::Struct) return shape_any(shape, refers);
  return std::ranges::any_of(chosen, [&](const auto& entry) { return shape_any(entry.second, refers); });
}

// Gathers the incomplete containers and all that lead to them, directly or through others. The
// result is what choose uses to steer towards the remaining gaps.
void Tracer::plan_pass() {
  std::set<TypeKey> set;
  for (const auto& [key, node] : nodes) {
    if (node.container.incomplete()) set.insert(key);
  }
  // Each round finds only direct references, so it repeats until nothing is added. If A holds B
  // and B holds an incomplete C, the set grows from C to B and then to A, and a last round ends
  // the loop.
  while (true) {
    std::vector<TypeKey> added;
    for (const auto& [key, node] : nodes) {
      if (!set.contains(key) && node.container.refers_to(set)) added.push_back(key);
    }
    if (added.empty()) break;
    set.insert(added.begin(), added.end());
  }
  plan = std::move(set);
}

// Picks the variant index the next decode should read. Outside recursion it prefers an untried
// index, then one that still leads to a gap; after that, or under recursion, it looks for one that
// ends the nesting.
std::uint32_t Tracer::choose(TypeKey key, std::uint32_t count, bool recursion) {
  if (!recursion) {
    // An index counts as tried as soon as it is handed out, before its shape is recorded. With
    // count 3 and index 0 tried, the next call returns 1 and flags progress.
    auto& indices = tried[key];
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!indices.contains(i)) {
        indices.insert(i);
        changed = true;
        return i;
      }
    }
  }
  const auto node = nodes.find(key);
  const bool is_enum = node != nodes.end() && node->second.container.kind == Container::Kind::Enum;
  if (is_enum) {
    const auto& chosen = node->second.container.chosen;
    if (!recursion) {
      for (const auto& [index, shape] : chosen) {
        if (shape_any(shape, [&](const Layout& l) { return l.has_unknown() || l.refers_to(plan); })) return index;
      }
    }
    // A shape that names no container cannot lead back into this type, so choosing it stops the
    // descent.
    for (const auto& [index, shape] : chosen) {
      if (!shape_any(shape, [](const Layout& l) { return l.holds_container(); })) return index;
    }
  }
  // With no such variant recorded, the index follows how often this key is on the stack, so nested
  // reads take different variants. For count 3, depths 1, 2, 3 and 4 give 0, 1, 2 and 0.
  const auto depth =
      static_cast<std::uint32_t>(std::ranges::count_if(stack, [&](const auto& entry) { return entry.first == key; }));
  return depth == 0 ? 0 : (depth - 1) % count;
}

// Merges one decoded container into the node for its key. The changed flag is raised when
// something new was learned and is never cleared here.
std::expected<void, Error> Tracer::record(TypeKey key, std::string_view name, Container container) {
  auto found = nodes.find(key);
  if (found == nodes.end()) {
    nodes.emplace(key, Node{name, std::move(container)});
    changed = true;
    return {};
  }
  Container& existing = found->second.container;
  Merge outcome = Merge::Unchanged;
  if (existing.kind != container.kind) {
    outcome = Merge::Conflict;
  } else if (existing.kind == Container::Kind::Struct) {
    outcome = existing.shape.merge(container.shape);
  } else if (existing.variants != container.variants) {
    outcome = Merge::Conflict;
  } else {
    // One decode may show only some variants, so an index not seen before is an addition, while a
    // known one must agree with its earlier shape.
    for (auto& [index, shape] : container.chosen) {
      auto it = existing.chosen.find(index);
      if (it == existing.chosen.end()) {
        existing.chosen.emplace(index, shape);
        outcome = combine(outcome, Merge::Changed);
      } else {
        outcome = combine(outcome, it->second.merge(shape));
        if (outcome == Merge::Conflict) break;
      }
    }
  }
  if (outcome == Merge::Conflict) return std::unexpected(Error::custom("two decodes read different layouts"));
  if (outcome == Merge::Changed) changed = true;
  return {};
}

// Fails while any node is incomplete, even one the root does not reach. If only the root is
// unknown, the error carries an empty list of names.
std::expected<std::string, Error> Tracer::finish(const Layout& root) const {
  std::vector<std::string_view> incomplete;
  for (const auto& [key, node] : nodes) {
    if (node.container.incomplete()) incomplete.push_back(node.name);
  }
  if (!incomplete.empty() || root.has_unknown()) return std::unexpected(Error::unexplored(names(incomplete)));
  std::set<TypeKey> visited;
  std::vector<TypeKey> order;
  reach(root, nodes, visited, order);
  const Labels labels = Labels::make(nodes, order);
  std::vector<std::string> lines;
  lines.reserve(order.size());
  for (TypeKey key : order) {
    lines.push_back(labels.label(key) + " " + labels.container(nodes.at(key).container) + "\n");
  }
  // Sorting makes the order of the lines independent of the order of the visit. The root's line is
  // added first and stays outside the sort: seq<Foo> comes before "Foo struct{a:u32}".
  std::sort(lines.begin(), lines.end());
  std::string text = labels.layout(root) + "\n";
  for (const std::string& line : lines) text += line;
  return text;
}

// A name carried by one reached type is used as it is; a shared one is numbered in order of reach,
// so two types called Pos become Pos#1 and Pos#2. Unreached types neither get a label nor affect
// the numbering.
Labels Labels::make(const std::map<TypeKey, Node>& nodes, const std::vector<TypeKey>& reached) {
  std::map<std::string_view, std::size_t> carriers;
  for (TypeKey key : reached) ++carriers[nodes.at(key).name];
  std::map<std::string_view, std::size_t> seen;
  Labels labels;
  for (TypeKey key : reached) {
    const std::string_view name = nodes.at(key).name;
    labels.labels_[key] = carriers[name] == 1 ? std::string(name) : fmt::format("{}#{}", name, ++seen[name]);
  }
  return labels;
}

const std::string& Labels::label(TypeKey key) const {
  const auto found = labels_.find(key);
  if (found == labels_.end()) util::invariant_failed("every named type of a description has a label");
  return found->second;
}

std::string Labels::list(const std::vector<Layout>& layouts) const {
  std::string text;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (i > 0) text += ",";
    text += layout(layouts[i]);
  }
  return text;
}

// Relies on option and seq having at least one part and map at least two, as these are indexed
// unchecked. A named type prints only its label, which keeps recursive types finite.
std::string Labels::layout(const Layout& layout) const {
  switch (layout.kind) {
    case Layout::Kind::Unknown:
      return "?";
    case Layout::Kind::Primitive:
      return std::string(layout.name);
    case Layout::Kind::Option:
      return "option<" + this->layout(layout.parts[0]) + ">";
    case Layout::Kind::Seq:
      return "seq<" + this->layout(layout.parts[0]) + ">";
    case Layout::Kind::Map:
      return "map<" + this->layout(layout.parts[0]) + "," + this->layout(layout.parts[1]) + ">";
    case Layout::Kind::Tuple:
      return "(" + list(layout.parts) + ")";
    case Layout::Kind::Named:
      return label(layout.name);
  }
  return {};
}

// A unit adds nothing, so a unit variant prints as its bare name. A newtype and a tuple of one
// equal item print alike, as in (u32).
std::string Labels::shape(const Shape& shape) const {
  switch (shape.kind) {
    case Shape::Kind::Unit:
      return {};
    case Shape::Kind::Newtype:
    case Shape::Kind::Tuple:
      return "(" + list(shape.items) + ")";
    case Shape::Kind::Struct: {
      std::string text = "{";
      for (std::size_t i = 0; i < shape.fields.size(); ++i) {
        if (i > 0) text += ",";
        text += std::string(shape.fields[i].first) + ":" + layout(shape.fields[i].second);
      }
      return text + "}";
    }
  }
  return {};
}

// Variants print in declared order, for example enum{A,B(u32),C{x:bool}}, with "?" after one that
// has no recorded shape.
std::string Labels::container(const Container& container) const {
  if (container.kind == Container::Kind::Struct) return "struct" + shape(container.shape);
  std::string text = "enum{";
  for (std::size_t i = 0; i < container.variants.size(); ++i) {
    if (i > 0) text += ",";
    text += container.variants[i];
    const auto chosen = container.chosen.find(static_cast<std::uint32_t>(i));
    text += chosen == container.chosen.end() ? std::string("?") : shape(chosen->second);
  }
  return text + "}";
}

// Appends each named type once, before the types it contains. Label numbering depends on both the
// order and the absence of duplicates.
void reach(const Layout& layout, const std::map<TypeKey, Node>& nodes, std::set<TypeKey>& visited,
           std::vector<TypeKey>& order) {
  if (layout.kind != Layout::Kind::Named) {
    for (const Layout& part : layout.parts) reach(part, nodes, visited, order);
    return;
  }
  // Marking the key before descending is what ends the walk on types that contain themselves.
  if (!visited.insert(layout.name).second) return;
  order.push_back(layout.name);
  const auto node = nodes.find(layout.name);
  if (node == nodes.end()) util::invariant_failed("no entry found for key");
  const Container& container = node->second.container;
  if (container.kind == Container::Kind::Struct) {
    for (const Layout* part : container.shape.layouts()) reach(*part, nodes, visited, order);
  } else {
    for (const auto& [index, shape] : container.chosen) {
      for (const Layout* part : shape.layouts()) reach(*part, nodes, visited, order);
    }
  }
}

std::string names(std::vector<std::string_view> serialized_names) {
  std::sort(serialized_names.begin(), serialized_names.end());
  // Different keys can share a name. unique drops only neighbouring duplicates, so the sort must
  // come first.
  serialized_names.erase(std::unique(serialized_names.begin(), serialized_names.end()), serialized_names.end());
  std::string text;
  for (std::size_t i = 0; i < serialized_names.size(); ++i) {
    if (i > 0) text += ", ";
    text += serialized_names[i];
  }
  return text;
}

bool describing() { return t_describing; }

// Sets the flag for as long as the returned object lives, so the caller must keep it; a discarded
// result ends the scope at once.
Describing Describing::enter() {
  const bool previous = t_describing;
  t_describing = true;
  return Describing(previous);
}

// Restoring the earlier value instead of false keeps an outer scope active when a nested one ends.
Describing::~Describing() { t_describing = previous_; }

}  // namespace util::save_codec::layout
