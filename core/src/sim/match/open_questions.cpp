#include "sim/match/open_questions.h"

#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::match::open_questions {

intern::InternedId OpenCellEntry::intern_upper(const std::string& name) { return world_.interner.intern(name); }

foot_cell_process::FootCellServices& OpenInfantryArrival::foot_cell(Simulation&) {
  util::invariant_failed("the infantry arrival's foot cell services are the world's own");
}

std::uint8_t OpenObjectEntry::foot_can_enter_with_facts(const Simulation& world, std::uint64_t,
                                                        ::map::cell_grid::NativeCellIdentity cell,
                                                        const locomotion::track_fresh::EntryMoverFacts&) const {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return 7;
  const auto [x, y] = terrain->native_cell_coord(cell);
  return hosts_.entry_code(x, y);
}

std::optional<util::native_x87::NativeF64Bits> OpenObjectEntry::fresh_track_target(const Simulation&, std::uint64_t,
                                                                                   std::int32_t,
                                                                                   track_arming::TrackCell) const {
  return movement::foot_speed::kF64One;
}

void OpenObjectEntry::publish_fresh_track_target(Simulation& world, std::uint64_t id, std::int32_t,
                                                 track_arming::TrackCell) {
  game_entity::GameEntity* e = world.substrate.store.get_mut(id);
  if (e != nullptr && e->locomotor)
    e->locomotor->store_track_target_fraction_native(false, movement::foot_speed::kF64One);
}

}  // namespace sim::match::open_questions
