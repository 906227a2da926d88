// Reads arbitrary bytes as a saved game of the real world record
// (GameSnapshot<Simulation>) over a match on the demo's smallest crowd map
// (the map of the seeds): the whole load
// with its header, admission and resource checks, and a read world adopted
// into a copy of the live match's world, as a restore does.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "demo_game.h"
#include "sim/match/match.h"
#include "sim/replay/replay_runner.h"
#include "sim/snapshot/game_snapshot.h"
#include "sim/snapshot/simulation_saved.h"
#include "sim/snapshot/world_snapshot.h"
#include "sim/world/simulation.h"
#include "test_support/fuzz_folder.h"

namespace {

namespace gs = sim::snapshot::game_snapshot;
namespace runner = sim::replay::replay_runner;
using sim::world::Simulation;

struct Live {
  runner::GameData data;
  std::unique_ptr<sim::match::Match> match;
};

// Kept to the end of the process and never destroyed, as the rule set must
// outlive the process's other statics.
const Live& live() {
  static const Live* const built = [] {
    const std::filesystem::path root = test_support::fuzz_folder::scratch() / "game";
    if (!demo_game::write_game_folder(root) || !demo_game::write_crowd_map(root, 10, 1)) std::abort();
    auto data = runner::open_game_data(root);
    if (!data) std::abort();
    auto map = runner::read_map(*data, demo_game::kCrowdMapName);
    if (!map) std::abort();
    auto match = runner::load_start(*data, *map, {.seed = demo_game::kSeed});
    if (!match) std::abort();
    return new Live{std::move(*data), std::move(*match)};
  }();
  return *built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Live& l = live();
  const std::span<const std::uint8_t> input(data, size);
  auto loaded = gs::load_with_resources<Simulation>(input, [](Simulation&, auto&&) {});
  if (!loaded) {
    static_cast<void>(loaded.error().message());
    if (auto read = gs::read_snapshot<Simulation>(input)) static_cast<void>(gs::validate_admitted(*read));
    return 0;
  }
  Simulation world = l.match->world().clone();
  auto adopted = sim::snapshot::simulation_saved::adopt(world, std::move(loaded->sim), *l.data.rules);
  if (!adopted) static_cast<void>(adopted.error().message());
  return 0;
}
