/*
 * Replays a map generator's construction trace into the session: it applies the recorded lighting,
 * then takes one random draw and one native ID per entry and collects the placed objects into an
 * init table. The generator and the cursor advance as it goes, so an error midway leaves them
 * moved on and the lighting changed.
 */
#include "sim/session/generated_trace.h"

#include <vector>

#include "map/rmg_construction_trace.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/scenario_session.h"
#include "util/panic.h"

namespace sim::session {

namespace init = world::world_spawn::generated_init;

init::InitResult<init::GeneratedTechnoInitTable> replay_staged_generated_construction_trace(
    scenario_session::ScenarioSession& session, rng::SimRng& scenario_rng,
    std::optional<native_identity::NativeUniqueIdCursor>& cursor,
    const map::rmg_construction_trace::RmgConstructionTrace& trace) {
  if (const auto& light = trace.lighting) {
    auto& normal = session.lighting.normal;
    normal.ambient_percent = light->ambient;
    normal.red_percent = light->red;
    normal.green_percent = light->green;
    normal.blue_percent = light->blue;
    normal.level_units = light->level;
  }
  if (trace.entries.empty()) return init::GeneratedTechnoInitTable::try_new({});
  if (!cursor) {
    const std::uint64_t first = trace.entries.front().ordinal;
    // A trace starting at 0 is in order, so the missing cursor is the caller's breach; any other
    // start is reported as a bad trace.
    if (first == 0) util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
    return std::unexpected(
        init::GeneratedTechnoInitError(init::TraceOrdinalMismatch{0, static_cast<std::size_t>(first)}));
  }
  std::vector<init::GeneratedTechnoInit> inits;
  for (std::size_t i = 0; i < trace.entries.size(); ++i) {
    const auto& entry = trace.entries[i];
    if (entry.ordinal != i) {
      return std::unexpected(
          init::GeneratedTechnoInitError(init::TraceOrdinalMismatch{i, static_cast<std::size_t>(entry.ordinal)}));
    }
    // Taken even for an entry without a cell, so that later objects keep their values: if the
    // second of three entries has no cell, the third still gets the third draw and ID.
    const std::uint32_t draw = scenario_rng.next_u32();
    const auto identity = static_cast<std::uint32_t>(cursor->take_next());
    if (entry.cell) {
      inits.push_back({entry.name, static_cast<std::size_t>(entry.entity_index), *entry.cell, identity,
                       static_cast<std::uint16_t>(draw & 0xFFFFu)});
    }
  }
  return init::GeneratedTechnoInitTable::try_new(std::move(inits));
}

}  // namespace sim::session
