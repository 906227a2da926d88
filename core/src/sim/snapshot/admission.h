#pragma once

// The checks that tie a fully read saved game's parts together before the
// world is restored from it, and the rule that decides whether the world
// keeps a map continuation (and its saved generators) across a save.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/snapshot/header.h"

namespace sim::scenario_session {
struct ScenarioSession;
}
namespace sim::rng {
class SimRng;
}

namespace sim::snapshot::admission {

// The session plays other rules than the stock policy of its game mode
// (and multiplayer mode class; the commander-player bit is the session's
// own), or it has custom control grants.
bool retains_snapshot_continuation(const scenario_session::ScenarioSession& session);

// A world that keeps no continuation takes both generators fresh from seed
// 0, whatever the save held for them.
void apply_generator_rule(bool retains_continuation, rng::SimRng& scenario_rng, rng::SimRng& mapgen_rng);

// A generator's two cursors as the save holds them.
struct SavedCursors {
  std::int32_t index_a = 0;
  std::int32_t index_b = 0;
};

// What the checks read of the read snapshot.
struct AdmissionInputs {
  bool module_projectile_paths_valid = true;
  std::uint64_t header_tick = 0;
  std::string_view header_map_name;
  const scenario_session::ScenarioSession* session = nullptr;
  bool continuation_present = false;
  // The saved-id walk's error over the manager stores, when one failed.
  std::optional<std::string> unknown_saved_id;
  SavedCursors scenario_cursors;
  SavedCursors mapgen_cursors;
};

// In order: the module projectile paths, the tick, the map name, the
// continuation's presence, the manager stores' saved ids, then (only when
// the world keeps a continuation) every generator cursor at most 249. The
// first failure is the answer.
header::SnapshotResult<void> validate_admitted(const AdmissionInputs& inputs);

}  // namespace sim::snapshot::admission
