#pragma once

// The houses' section of the world's state hash: each house in ascending
// interned-id order, with no count, its id and then its sections; a tagged
// section folds only when it differs from a fresh house's. An empty registry
// folds nothing.

namespace util::state_hasher {
class StateHasher;
}
namespace sim::scenario_session {
struct ScenarioSession;
}

namespace sim::house {

class Houses;

void hash_houses(util::state_hasher::StateHasher& h, const scenario_session::ScenarioSession& session,
                 const Houses& houses);

}  // namespace sim::house
