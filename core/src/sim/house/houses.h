#pragma once

// The registry of a match's houses: each house's record under its interned
// id, and the fixed array order in which they were registered. Houses are
// registered while the match is built and never later, so a house's index
// stays fixed for the whole match.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sim/house/house_state.h"
#include "sim/intern/intern.h"
#include "util/error.h"
#include "util/save_codec/forms.h"

namespace sim::world {
class Simulation;
}

namespace sim::house {

class Houses {
 public:
  // Takes the house over; sizes its threat grid for this registry's cell
  // grid. A name registered before is refused ("House InternedId(12) is
  // already registered") and changes nothing.
  util::Result<HouseState*> register_house(HouseState state);

  const HouseState* get(intern::InternedId id) const;
  HouseState* get_mut(intern::InternedId id);
  // A house that must be registered; an unregistered id is a broken
  // invariant.
  const HouseState& at(intern::InternedId id) const;
  HouseState& at_mut(intern::InternedId id);
  bool contains(intern::InternedId id) const { return states_.contains(id); }
  std::size_t len() const { return states_.size(); }
  bool empty() const { return states_.empty(); }
  // Array order: registration order.
  std::span<const intern::InternedId> order() const { return order_; }
  std::optional<std::size_t> index_of(intern::InternedId id) const;
  // Key order: ascending interned id.
  const std::map<intern::InternedId, HouseState>& states() const { return states_; }
  bool large_cell_grid() const { return large_cell_grid_; }
  std::span<const intern::InternedId> module_seats() const { return module_seats_; }

  // Resizes every house's threat grid for the cell grid.
  void configure_cell_grid(bool large);
  void request_house_tech_tree_recheck(intern::InternedId id);
  // Seats the houses at the positions of the array order (positions past
  // its end are skipped); the houses seated now that were not before.
  std::vector<intern::InternedId> seat_module_houses(std::span<const std::size_t> seats);

  // A saved registry, checked: every id of the order once and with a
  // state, every state in the order, every state under its own name.
  static util::Result<Houses> from_saved(std::map<intern::InternedId, HouseState> states,
                                         std::vector<intern::InternedId> order);

  friend bool operator==(const Houses&, const Houses&) = default;

 private:
  std::vector<intern::InternedId> order_;
  std::vector<intern::InternedId> module_seats_;
  std::map<intern::InternedId, HouseState> states_;
  bool large_cell_grid_ = false;
};

// The saved form of the registry: the states, then the order.
struct SavedHouses {
  std::map<intern::InternedId, HouseState> states;
  std::vector<intern::InternedId> order;

  static constexpr std::string_view kSavedName = "Houses";
  template <class V>
  void fields(V& v) {
    v.field("states", states);
    v.field("order", order);
  }
};

// The one entry the match bootstrap registers a house by; the house gets its
// power account.
util::Result<HouseState*> add_house(world::Simulation& world, HouseState state);

// The house whose id is the owner name's interned id (looked up upper-cased,
// without interning it); none for an unknown name.
const HouseState* house_state_for_owner(const Houses& houses, std::string_view owner,
                                        const intern::StringInterner& interner);

}  // namespace sim::house

template <>
struct util::save_codec::ProxyForm<sim::house::Houses> {
  using Proxy = sim::house::SavedHouses;
  static Proxy to_proxy(const sim::house::Houses& houses) {
    return Proxy{houses.states(), {houses.order().begin(), houses.order().end()}};
  }
  static util::Result<void> from_proxy(sim::house::Houses& houses, Proxy&& saved) {
    auto read = sim::house::Houses::from_saved(std::move(saved.states), std::move(saved.order));
    if (!read) return std::unexpected(std::move(read.error()));
    houses = std::move(*read);
    return {};
  }
};
