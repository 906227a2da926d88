#pragma once

// The local view of a watched match: the application marks the match as
// watched, shows the replay observer's view, switches to the observer's
// sidebar or follows one house's view of the world.

#include <cstdint>

#include "sim/intern/intern.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle::spectator_view {

// The match is watched from here on.
void install_watcher(Simulation& world);

// Stores the replay observer's flag (not saved).
void set_replay_observer(Simulation& world, std::uint8_t flag);

// Shows the observer's sidebar: false, changing nothing, unless the match
// is watched, neither victory nor defeat is requested, no frame is
// suspended and the sidebar is not shown yet.
bool observe(Simulation& world);

// Follows the view of the house: refused unless the house holds a bit of
// the network discovery mask, the match is watched, neither victory nor
// defeat is requested and no frame is suspended. Following the house
// already viewed only hides a shown observer's sidebar (true) and otherwise
// changes nothing (false). Else the sidebar is hidden, player control moves
// from the old view house to the new one, and the view's house becomes it.
// The error of a set-up with more human houses than the mask holds.
util::Result<bool> follow_house(Simulation& world, intern::InternedId house);

}  // namespace sim::world::lifecycle::spectator_view
