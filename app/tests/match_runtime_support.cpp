/*
 * Builds one demo game on the first demo() call and keeps it for the process, loads a new match
 * from it at each demo_match() call, and aborts when a step fails.
 */
#include "match_runtime_support.h"

#include <cstdlib>

#include "test_support/temp_dir.h"

namespace match_runtime_support {
namespace {

DemoGame make_demo() {
  DemoGame game;
  // Static, so the folder outlasts this function; it is also built before the game in demo() and
  // therefore destroyed after it.
  static test_support::TempDir temp;
  game.folder = temp.path() / "game";
  if (auto written = demo_game::write_game_folder(game.folder); !written) std::abort();
  auto data = sim::replay::replay_runner::open_game_data(game.folder);
  if (!data) std::abort();
  game.data = std::move(*data);
  auto map = sim::replay::replay_runner::read_map(game.data, demo_game::kMapName);
  if (!map) std::abort();
  game.map = std::move(*map);
  auto replay = demo_game::record(game.folder, demo_game::skirmish_script());
  if (!replay) std::abort();
  game.replay.emplace(std::move(*replay));
  return game;
}

}  // namespace

const DemoGame& demo() {
  static const DemoGame game = make_demo();
  return game;
}

std::unique_ptr<sim::match::Match> demo_match() {
  const DemoGame& game = demo();
  auto match = sim::replay::replay_runner::load_start(game.data, game.map, demo_game::launch());
  if (!match) std::abort();
  return std::move(*match);
}

}  // namespace match_runtime_support
