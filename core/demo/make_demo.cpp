// Writes the demo game folder and records the scripted skirmish into a
// replay beside its map: make_demo <game-folder>.

#include <fmt/format.h>

#include <filesystem>

#include "demo_game.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: make_demo <game-folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  if (auto written = demo_game::write_game_folder(folder); !written) {
    fmt::print(stderr, "Error: {}\n", written.error().message());
    return 1;
  }
  auto log = demo_game::record(folder, demo_game::skirmish_script());
  if (!log) {
    fmt::print(stderr, "Error: {}\n", log.error().message());
    return 1;
  }
  if (auto saved = log->write_file(folder / demo_game::kReplayName); !saved) {
    fmt::print(stderr, "Error: {}\n", saved.error().message());
    return 1;
  }
  return 0;
}
