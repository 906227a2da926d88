// Seeds for the whole saved game target: a save of a world on its stock
// rules and one of a world with control grants, which carries a map
// continuation, written by the snapshot's own save.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/snapshot/game_snapshot.h"
#include "snapshot_fixture_world.h"
#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
namespace gs = sim::snapshot::game_snapshot;
using Snapshot = gs::GameSnapshot<snapshot_fixture::FixtureWorld>;

// Builds the world both seeds start from; each call returns a fresh snapshot, so changing one
// seed's world leaves the other alone.
Snapshot stock() {
  Snapshot s;
  s.sim.interner = sim::intern::StringInterner::from_names({"North", "South"});
  auto& session = s.sim.session;
  session.game_mode = sim::scenario_session::ScenarioGameMode::Skirmish;
  // The policy is worked out from game_mode, so the mode has to be set first.
  session.rule_policy = sim::scenario_session::stock_rule_policy_for_bootstrap(
      session.game_mode, sim::scenario_session::bootstrap_rule_profile(session.game_mode), std::nullopt);
  session.map_name = "plain.map";
  session.tick = 60;
  s.sinking_waterlines = {{4, -2}};
  s.anim_intensities = {{9, 500}};
  s.local_view.emplace();
  // The same 0x31 is given as the map hash in the metadata of game_snapshot_seeds; change the two
  // together.
  s.scenario_resources.emplace().map.map_hash = 0x31;
  s.manager_stores.bombs[4].planter_house = sim::intern::InternedId{1};
  return s;
}

std::vector<Seed> game_snapshot_seeds() {
  std::vector<Seed> seeds;
  const gs::SaveMetadata metadata{"Noon", 0x31, 0x32, 7};
  Snapshot plain = stock();
  // A save that fails leaves out its own seed without a message, and the other is still tried.
  if (auto bytes =
          gs::save_validated_with_presentation(plain, metadata, [] { return sim::snapshot::SnapshotContinuation{}; })) {
    seeds.push_back({"stock.sav", *bytes});
  }
  Snapshot granted = stock();
  // An emplaced default value is all that sets this world apart from the stock one.
  granted.sim.session.control_authority.delegated.emplace();
  if (auto bytes = gs::save_validated_with_presentation(granted, metadata,
                                                        [] { return sim::snapshot::SnapshotContinuation{}; })) {
    seeds.push_back({"granted.sav", *bytes});
  }
  return seeds;
}

// The name has to be that of the fuzz target, and the function is handed over uncalled.
const Register kGameSnapshot("game_snapshot_fuzz", game_snapshot_seeds);

}  // namespace
