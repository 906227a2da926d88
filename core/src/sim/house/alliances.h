#pragma once

// Who counts whom as an ally. The graph of names is the truth: for each
// house, the set of houses it counts as allies (directed; names stored
// trimmed and upper-cased). Beside it a bit matrix over interned ids answers
// the frequent question with two reads and a bit test; it is built on first
// use (once, also when worker threads ask together), kept in step with
// single changes where it can be, and dropped where it cannot. A house is
// always allied with itself.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/intern/intern.h"
#include "util/save_codec/forms.h"

namespace util::state_hasher {
class StateHasher;
}
namespace sim::world {
class Simulation;
}

namespace sim::house {

using AllianceGraph = std::map<std::string, std::set<std::string>>;

// Trims surrounding white space and upper-cases ASCII letters.
std::string normalize_house_name(std::string_view name);

struct AllyMatrix {
  static constexpr std::uint16_t kUnknown = 0xFFFF;
  static constexpr std::size_t kMaxNames = 4096;

  std::vector<std::string> names;
  std::vector<std::uint16_t> row_of;
  std::vector<std::uint64_t> bits;
  std::uint64_t interner_serial = 0;
  std::size_t stride = 0;

  // None for a graph of more than kMaxNames names.
  static std::optional<AllyMatrix> build(const AllianceGraph& graph, const intern::StringInterner& interner);
  // The id's row (kUnknown when its name is not among the names); none past
  // the end of row_of.
  std::optional<std::uint16_t> row(intern::InternedId id) const;
  bool bit(std::uint16_t row, std::uint16_t column) const;
  // Whether the matrix now shows the request.
  bool set(std::string_view house, std::string_view ally, bool allied);
};

class HouseAlliances {
 public:
  HouseAlliances();
  HouseAlliances(const HouseAlliances& other);
  HouseAlliances& operator=(const HouseAlliances& other);
  ~HouseAlliances();

  bool is_allied(const intern::StringInterner& interner, intern::InternedId a, intern::InternedId b) const;
  // The graph's own answer.
  bool by_name(const intern::StringInterner& interner, intern::InternedId a, intern::InternedId b) const;
  const AllianceGraph& as_map() const { return *graph_; }
  // The cached matrix when it belongs to this interner.
  std::shared_ptr<const AllyMatrix> matrix(const intern::StringInterner& interner) const;

  // One directed relation; the names are normalised here.
  void set_ally_bit(std::string_view house, std::string_view ally, bool allied);
  // A whole new graph; the matrix is rebuilt on the next question.
  void install(AllianceGraph graph);
  // An independent copy for a world whose interner is `to`.
  HouseAlliances detached(const intern::StringInterner& from, const intern::StringInterner& to) const;

  // Each house name in order, its bytes and 0xFF, then each ally likewise;
  // nothing for an empty graph.
  void hash_state(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const HouseAlliances& a, const HouseAlliances& b) { return *a.graph_ == *b.graph_; }

 private:
  struct Cell;
  const Cell& cell(const intern::StringInterner& interner) const;
  void reset_cell();

  std::shared_ptr<const AllianceGraph> graph_;
  std::unique_ptr<Cell> cell_;
};

// Installs the match's alliances as a whole (match start, a restore).
void install_house_alliances(world::Simulation& world, AllianceGraph graph);
// Makes `house` count `other` as an ally or no longer; directed, and
// nothing else is told.
void set_alliance(world::Simulation& world, intern::InternedId house, intern::InternedId other, bool allied);
// `house` counts `ally` as an ally: refused for the house itself, an ally
// already, an unregistered or defeated house, and the last house standing
// against it (outside scenario initialisation, `scenario_init` non-zero).
// A chosen enemy that becomes an ally is no longer chosen.
void make_ally_with(world::Simulation& world, intern::InternedId house, intern::InternedId ally,
                    std::uint32_t scenario_init = 0);
// Breaks the alliance in both directions where it exists; refused for an
// unregistered house and, outside campaign diplomacy, a passive one.
void make_enemy_with(world::Simulation& world, intern::InternedId house, intern::InternedId other);

}  // namespace sim::house

template <>
struct util::save_codec::ProxyForm<sim::house::HouseAlliances> {
  using Proxy = sim::house::AllianceGraph;
  static const Proxy& to_proxy(const sim::house::HouseAlliances& alliances) { return alliances.as_map(); }
  static void from_proxy(sim::house::HouseAlliances& alliances, Proxy&& graph) { alliances.install(std::move(graph)); }
};
