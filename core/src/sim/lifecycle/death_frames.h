#pragma once

// A vehicle drawn with SHP death frames does not vanish on the frame it
// dies: it stays on the map at 1 hit point while a death counter runs, and
// the counter, advanced once a frame, finishes the death at the art's limit.

#include <cstdint>

namespace rules::ruleset {
class RuleSet;
}
namespace rules::shp_vehicle_sequence {
struct UnitShpReadState;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::intern {
class StringInterner;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle {
struct UninitContext;
}

namespace sim::world::death_frames {

// The counter's value while no death runs (-1).
inline constexpr std::uint32_t kNoDeathCounter = UINT32_MAX;

enum class Deferral : std::uint8_t { DeferredNew, DeferredRunning, NotDeferred };

// The SHP read state of a vehicle's art; none for a missing entity, another
// category, an unknown type or an art without a read state.
const rules::shp_vehicle_sequence::UnitShpReadState* unit_death_art(const entity_store::EntityStore& store,
                                                                    const intern::StringInterner& interner,
                                                                    std::uint64_t id,
                                                                    const rules::ruleset::RuleSet& rules);

// Keeps a dying vehicle with death frames on the map at 1 hit point and
// starts its counter (a running counter is kept).
Deferral defer_unit_death(entity_store::EntityStore& store, const intern::StringInterner& interner, std::uint64_t id,
                          const rules::ruleset::RuleSet& rules);

// The world's part of finishing a deferred death.
class UnitDeathHost {
 public:
  virtual ~UnitDeathHost() = default;
  // Simulation::unit_death_explosion.
  virtual void unit_death_explosion(Simulation& world, std::uint64_t id) = 0;
};

// Whether the stored vehicle's deferred death counter runs.
bool unit_death_running(const entity_store::EntityStore& store, std::uint64_t id);

// One frame of a deferred death: true when the death finished in this call
// (explosion, then uninit, which takes the cell marks off through the
// context's marks). A vehicle whose counter is not running is not dying.
bool unit_death_count(Simulation& world, std::uint64_t id, lifecycle::UninitContext& context, UnitDeathHost& host);

}  // namespace sim::world::death_frames
