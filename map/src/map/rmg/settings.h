#pragma once

// The generator's tunable constants from rmgmd.ini (read through the asset
// store, so mods and room INIs can replace it): tiberium and tree budgets,
// lighting per time of day, vegetation bounds per map type, the classic
// urban name lists and the extras. Also the digest peers compare before
// generating the same map, and the generated [Lighting] section.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/rmg/extras.h"
#include "map/rmg/urban_catalog.h"
#include "rules/ini_parser/file.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace map::rmg::options {
struct RmgOptions;
}

namespace map::rmg::settings {

// Red, green and blue tint lists, percent per time of day.
using TintLists = std::array<std::vector<std::int32_t>, 3>;

struct RmgSettings {
  std::vector<std::int32_t> level_light;
  std::vector<std::int32_t> temperate_ambient_light;
  std::vector<std::int32_t> snow_ambient_light;
  TintLists temperate_ambient_rgb;
  TintLists snow_ambient_rgb;
  urban_catalog::UrbanCatalog urban;  // stored by the application, never read from the file
  extras::ExtrasSettings extras;
  std::vector<std::string> urban_structures;
  std::vector<std::string> urban_infantry;
  std::vector<std::string> urban_vehicles;
  std::int32_t min_tiberium = 2500;
  std::int32_t max_tiberium = 5500;
  std::int32_t max_trees = 500;
  std::array<std::int32_t, 5> vegetation_minimums{};
  std::array<std::int32_t, 5> vegetation_maximums{};
  bool generate_urban_areas = false;

  RmgSettings();
  // The defaults with "rmgmd.ini" of the store applied; a file that does not
  // parse is logged and the defaults stay.
  static RmgSettings load(const assets::asset_manager::AssetStore& assets);
  void apply(const rules::ini_parser::IniFile& ini);

  // SHA-256 in lowercase hexadecimal over every field that shapes the map.
  std::string multiplayer_digest(bool include_urban_lists) const;
  // The [Lighting] section of the options' time of day and mood; nothing for
  // a time the lists do not reach.
  std::optional<rules::ini_parser::IniFile> generated_lighting_ini(const options::RmgOptions& options) const;

  friend bool operator==(const RmgSettings&, const RmgSettings&) = default;
};

// The non-empty pieces between commas, untrimmed.
std::vector<std::string> tokenize_names(std::string_view text);

}  // namespace map::rmg::settings
