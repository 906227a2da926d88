/*
 * Changes the local session view and, when another house is followed, the player_control flags of
 * the houses. follow_house refuses while the watching flag, set by install_watcher, is off. Its
 * checks all stand before the first write, so an error or a refusal leaves the world as it was.
 */
#include "sim/lifecycle/spectator_view.h"

#include <optional>

#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/discovery.h"
#include "sim/session/session_records.h"
#include "sim/world/simulation.h"

namespace sim::world::lifecycle::spectator_view {

void install_watcher(Simulation& world) { world.session.view.watching = true; }

void set_replay_observer(Simulation& world, std::uint8_t flag) { world.session.view.replay_observer = flag != 0; }

bool observe(Simulation& world) { return session::observe(world.session, world.frame_continuation.has_value()); }

util::Result<bool> follow_house(Simulation& world, intern::InternedId house) {
  const auto bit = network_discovery_view_bit(world, house);
  if (!bit) return std::unexpected(bit.error());
  auto& view = world.session.view;
  if (!*bit || !view.watching || world.session.victory_requested || world.session.defeat_requested ||
      world.frame_continuation.has_value()) {
    return false;
  }
  if (view.current_house == house.value) {
    if (!view.observer_sidebar) return false;
    view.observer_sidebar = false;
    return true;
  }
  view.observer_sidebar = false;
  if (view.current_house) {
    // Control is taken from the old house before it is given to the new one. An old id that finds
    // no house is skipped, and the view still moves on.
    if (house::HouseState* old = world.houses.get_mut(intern::InternedId{*view.current_house})) {
      old->player_control = false;
    }
  }
  if (house::HouseState* next = world.houses.get_mut(house)) next->player_control = true;
  view.current_house = house.value;
  // The objects keep only the network discovery mask, which does not
  // depend on the view; no view flag of theirs is left to recompute.
  return true;
}

}  // namespace sim::world::lifecycle::spectator_view
