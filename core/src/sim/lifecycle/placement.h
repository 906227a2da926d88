#pragma once

// The marks a building leaves on the map while it stands there (its
// occupancy entries, hidden occupation and raw foundation bits) and the base
// reservation band a computer house keeps around each of its buildings.
// The building's `cell_marked` flag guards every put and remove, so marks
// are never written or erased twice. Foot objects are marked by the foot
// marks of the movement layer.
//
// The entity's construction facts do not carry the foundation or the
// building facts yet: both are read from its type, which the rules must
// hold (a building whose type they lack is marked on its one origin cell
// and takes no reservation).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rules/foundation.h"
#include "rules/object_type/hidden_occupancy.h"
#include "sim/game_entity/motion/locomotor.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::intern {
struct InternedId;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle::placement {

using CellXy = std::pair<std::uint16_t, std::uint16_t>;

// The one question the marks ask outside the grids: whether the object
// stands on the ground display layer (the display layers own the answer).
class DisplayQuestion {
 public:
  virtual ~DisplayQuestion() = default;
  virtual bool on_ground_display_layer(const game_entity::GameEntity& object) const = 0;
};

// The question asked of a host that has the method of that name (the foot
// marks' host, the display layers' role).
template <class Host>
class DisplayOf final : public DisplayQuestion {
 public:
  explicit DisplayOf(const Host& host) : host_(host) {}
  bool on_ground_display_layer(const game_entity::GameEntity& object) const override {
    return host_.on_ground_display_layer(object);
  }

 private:
  const Host& host_;
};

// One building placement from its beginning to its end.
struct BuildingPut {
  std::vector<CellXy> cells;
  std::optional<rules::object_type::BuildingHiddenOccupancyProfile> hidden_occupancy;
  rules::foundation::Foundation foundation{std::uint8_t{0}};
  CellXy origin{0, 0};
  std::uint16_t width = 1;
  std::uint16_t height = 1;
  bool is_building = true;
  // Ground or Bridge from the display layer and the bridge flag; none off
  // the ground display layer.
  std::optional<movement::locomotor::MovementLayer> occupancy_layer;
};

// Begins a building's put: sets `cell_marked` at once and builds the put;
// none when the id is not a stored building or it is already marked.
std::optional<BuildingPut> begin_building_put(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules,
                                              const DisplayQuestion& display);

// Marks the put's cell at the index and runs the players' discovery there.
// An index outside the cells is a broken invariant.
void mark_building_cell_put(Simulation& world, std::uint64_t id, const BuildingPut& put, std::size_t index,
                            const rules::ruleset::RuleSet& rules);

// Completes the put: hidden occupation (waking every sleeping object when it
// changed), the raw foundation bits and the navigation of its cells; the
// object's `cell_marked` after the put (false when it is gone).
bool finish_building_put(Simulation& world, std::uint64_t id, const BuildingPut& put,
                         const rules::ruleset::RuleSet& rules);

// The whole put, running `after_cell` after each marked cell (the caller's
// follow-ups); whether the building was marked.
template <class AfterCell>
bool put_building(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules,
                  const DisplayQuestion& display, AfterCell&& after_cell) {
  std::optional<BuildingPut> put = begin_building_put(world, id, rules, display);
  if (!put) return false;
  if (put->occupancy_layer) {
    for (std::size_t i = 0; i < put->cells.size(); ++i) {
      mark_building_cell_put(world, id, *put, i, rules);
      after_cell();
    }
  }
  return finish_building_put(world, id, *put, rules);
}

// Erases a marked building's marks and republishes its cells for
// navigation; false when it is not a stored, marked building.
bool unmark_building_remove(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules,
                            const DisplayQuestion& display);

// The house's position in the world's house order; none for a house not in
// it.
std::optional<std::int32_t> base_reservation_house_index(const Simulation& world, intern::InternedId house);

// The reservation rectangle: the foundation grown by the spacing on every
// side, the origin computed in 16 bits.
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
Rect reservation_rect(CellXy origin, std::uint16_t width, std::uint16_t height, std::uint32_t spacing);
// The rectangle the repair scans: two spacings before the building, three
// after it.
Rect repair_rect(CellXy origin, std::uint16_t width, std::uint16_t height, std::uint32_t spacing);

// Reserves the band around a standing building for its owner; false when
// the building takes none, is not standing marked on the ground, or its
// owner has no house index. The owner's bounds and perimeter are not held
// yet.
bool mark_building_base_reservation_with_arg(Simulation& world, std::uint64_t id, bool skip_perimeter,
                                             const rules::ruleset::RuleSet& rules, const DisplayQuestion& display);

// Releases the band before the building leaves the map, and lets the other
// buildings standing around it reserve theirs again.
bool clear_building_base_reservation_and_repair(Simulation& world, std::uint64_t id,
                                                const rules::ruleset::RuleSet& rules, const DisplayQuestion& display);

}  // namespace sim::world::lifecycle::placement
