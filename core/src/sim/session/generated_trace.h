#pragma once

// A generated map's construction trace replayed on a staged world: each
// traced object, in order, takes one plain draw of the scenario generator
// and the next native identity; those with a cell become the inits the map
// spawning binds to its objects.

#include <optional>

#include "sim/session/native_identity.h"
#include "sim/world/world_spawn/generated_init.h"

namespace map::rmg_construction_trace {
struct RmgConstructionTrace;
}
namespace sim::rng {
class SimRng;
}
namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::session {

// The trace's lighting header, when it has one, sets the normal profile's
// ambient, colour and level values (its ground value stays). Entries must
// carry their own position as ordinal; the draws and identities taken
// before a mismatch stay taken. A trace met without a native-identity
// cursor is a broken invariant.
world::world_spawn::generated_init::InitResult<world::world_spawn::generated_init::GeneratedTechnoInitTable>
replay_staged_generated_construction_trace(scenario_session::ScenarioSession& session, rng::SimRng& scenario_rng,
                                           std::optional<native_identity::NativeUniqueIdCursor>& cursor,
                                           const map::rmg_construction_trace::RmgConstructionTrace& trace);

}  // namespace sim::session
