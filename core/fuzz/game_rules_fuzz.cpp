// A game folder's rules and art INIs through native processing into a rule
// set, as the replay tool opens them: the input is the rules INI, then a
// "\x01" byte and the art INI (none when the byte is missing), written over
// the demo's game folder. A rule set that opens reports its configuration
// hash the same way twice.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "demo_game.h"
#include "rules/ruleset/config_hash.h"
#include "sim/replay/replay_runner.h"
#include "test_support/fuzz_folder.h"

namespace {

void write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = [] {
    const std::filesystem::path path = test_support::fuzz_folder::scratch() / "game";
    if (!demo_game::write_game_folder(path)) std::abort();
    return path;
  }();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\x01');
  write(root / "rulesmd.ini", input.substr(0, cut));
  std::error_code ec;
  std::filesystem::remove(root / "artmd.ini", ec);
  if (cut != std::string_view::npos) write(root / "artmd.ini", input.substr(cut + 1));
  // Small limits keep each run quick; the counts are checked as in the tool.
  const sim::replay::replay_runner::InputLimits limits{.ini_sections = 4'096, .rules_types = 512, .map_objects = 512};
  auto opened = sim::replay::replay_runner::open_game_data(root, limits);
  if (!opened) {
    static_cast<void>(opened.error().message());
    return 0;
  }
  namespace config_hash = rules::ruleset::config_hash;
  if (config_hash::simulation_config_hash(*opened->rules) != config_hash::simulation_config_hash(*opened->rules)) {
    std::abort();
  }
  return 0;
}
