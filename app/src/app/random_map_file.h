#pragma once

// The work behind the command line's map tool: a share code or the text of
// a saved seed file becomes the options of a random map, which the tool
// refuses when a random-map room could not take them; otherwise the game
// files are loaded as the application loads them, the map is generated and
// its text written to the output path through a ".part" sibling.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/launch/mod_switch.h"
#include "map/rmg/options.h"
#include "util/error.h"

namespace app::random_map_file {

// A share code (the prefix "QR1-" in any case, after white space is
// trimmed) applied to the default options, or [RandomMap] text with a Seed
// read over them and normalised.
util::Result<map::rmg::options::RmgOptions> options_from_input(std::string_view input);

// Theaters other than temperate and snow, the own urban areas and the extras.
util::Result<void> refuse_unsupported(const map::rmg::options::RmgOptions& options);

struct RandomMapReport {
  std::string code;  // the canonical share code of the options
  std::string sha256;
  std::uint64_t byte_length = 0;
  std::uint16_t seed = 0;
  std::uint32_t players = 0;

  // {"code":…,"sha256":…,"byte_length":…,"seed":…,"players":…}
  std::string to_json() const;
  friend bool operator==(const RandomMapReport&, const RandomMapReport&) = default;
};

// The game folder and the mod folder laid over it.
struct GameFolders {
  std::filesystem::path game;
  std::optional<std::filesystem::path> mod;
};

// The generation of the input over the game files of the folders; only a
// run that returns a report changes the file at the output path.
util::Result<RandomMapReport> generate_into(std::string_view input, const std::filesystem::path& output,
                                            const GameFolders& folders);

// As generate_into over the configuration's game folder and the chosen mod
// (without a choice the configuration's); the report as compact JSON.
util::Result<std::string> run_desktop(std::string_view input, const std::string& output,
                                      const std::optional<launch::mod_switch::ModSwitch>& mod);

}  // namespace app::random_map_file
