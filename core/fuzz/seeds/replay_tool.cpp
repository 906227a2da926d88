// Seeds for the replay tool's targets, from the demo: its game folder with a
// short recorded replay beside its map, its rules and art INIs, and saved
// games of a match on its smallest crowd map at frame zero and a few frames
// later.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_game.h"
#include "sim/match/match.h"
#include "sim/replay/replay_runner.h"
#include "sim/snapshot/game_snapshot.h"
#include "sim/snapshot/world_snapshot.h"
#include "sim/world/simulation.h"
#include "test_support/fuzz_folder.h"
#include "test_support/fuzz_seeds.h"

namespace {

namespace fs = std::filesystem;
namespace folder = test_support::fuzz_folder;
namespace gs = sim::snapshot::game_snapshot;
namespace runner = sim::replay::replay_runner;
using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using Bytes = std::vector<std::uint8_t>;

// Frames of the seed replay: enough for the first orders.
constexpr std::uint32_t kSeedFrames = 12;
// The side of the crowd map the saved games are taken on: the smallest one,
// with a rover a house, so a save fits a seed.
constexpr int kSnapshotSide = 10;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demo folder, written once into a scratch folder.
const fs::path& demo_folder() {
  static const fs::path path = [] {
    const fs::path root = folder::scratch() / "demo";
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!demo_game::write_game_folder(root)) return fs::path();
    return root;
  }();
  return path;
}

std::vector<Seed> replay_verify_seeds() {
  const fs::path& root = demo_folder();
  auto log = demo_game::record(root, demo_game::skirmish_script(), kSeedFrames);
  if (root.empty() || !log) return {};
  std::vector<folder::File> files;
  for (const std::string_view name : {"du2.mix", "conqmd.mix", "rulesmd.ini", "artmd.ini", "aimd.ini", "du2md.csf"}) {
    files.push_back({std::string(name), read_file(root / name)});
  }
  files.push_back({std::string(demo_game::kMapName), read_file(root / demo_game::kMapName)});
  const std::string text = log->json_text();
  files.push_back({"replay.json", Bytes(text.begin(), text.end())});
  std::vector<Seed> seeds{{"demo", folder::pack(files)}};
  // The same without its map beside the replay: the folder's map is looked
  // up by the store.
  files.erase(files.end() - 2);
  seeds.push_back({"no-map", folder::pack(files)});
  return seeds;
}

std::vector<Seed> game_rules_seeds() {
  const fs::path& root = demo_folder();
  if (root.empty()) return {};
  Bytes both = read_file(root / "rulesmd.ini");
  both.push_back(0x01);
  const Bytes art = read_file(root / "artmd.ini");
  both.insert(both.end(), art.begin(), art.end());
  return {{"demo", both}, {"rules-only", read_file(root / "rulesmd.ini")}};
}

std::vector<Seed> match_snapshot_seeds() {
  const fs::path& root = demo_folder();
  if (root.empty() || !demo_game::write_crowd_map(root, kSnapshotSide, 1)) return {};
  auto data = runner::open_game_data(root);
  if (!data) return {};
  auto map = runner::read_map(*data, demo_game::kCrowdMapName);
  if (!map) return {};
  auto match = runner::load_start(*data, *map, {.seed = demo_game::kSeed});
  if (!match) return {};
  std::vector<Seed> seeds;
  const auto save = [&](std::string name) {
    gs::GameSnapshot<sim::world::Simulation> snapshot;
    snapshot.sim = (*match)->world().clone();
    snapshot.local_view.emplace();
    snapshot.scenario_resources.emplace().map.map_hash = map->map_hash;
    auto bytes = gs::save_validated_with_presentation(snapshot, {"Demo", map->map_hash, 0, 0},
                                                      [] { return sim::snapshot::SnapshotContinuation{}; });
    if (bytes) seeds.push_back({std::move(name), std::move(*bytes)});
  };
  save("frame-0.sav");
  for (std::uint32_t frame = 0; frame < kSeedFrames; ++frame) {
    if (!runner::play_frame(**match, {}, sim::replay::replay_log::kTickMs)) return seeds;
  }
  save("frame-12.sav");
  return seeds;
}

const Register kReplayVerify("replay_verify_fuzz", replay_verify_seeds);
const Register kGameRules("game_rules_fuzz", game_rules_seeds);
const Register kMatchSnapshot("match_snapshot_fuzz", match_snapshot_seeds);

}  // namespace
