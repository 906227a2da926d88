#pragma once

// A random map's options: the record with its defaults and clamping, the
// [RandomMap] section that seed files and generated maps carry, the QR1 share
// code users copy between devices, and the short digest that stands in for a
// seed map's digest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "map/rmg/extras.h"

namespace rules::ini_parser {
class IniFile;
}

namespace map::rmg::options {

// The version stamped into share codes.
struct ShareVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint8_t patch = 0;

  // Three dotted components; one that does not parse is 0, one above 255 is 255.
  static ShareVersion parse(std::string_view text);
  static ShareVersion this_build();
  friend bool operator==(const ShareVersion&, const ShareVersion&) = default;
};

// Fields are named after their [RandomMap] keys, in the record's order.
struct RmgOptions {
  std::u16string description;
  std::int32_t theater = 0;  // 1 SNOW, 2 URBAN, 3 DESERT, 4 NEWURBAN, else TEMPERATE
  std::int32_t map_type = 1;
  std::int32_t resources = 1;
  std::int32_t ruggedness = 0;
  std::int32_t time = 1;
  std::int32_t water_amount = 0;
  std::int32_t num_players = 2;
  std::int32_t tiberium = 0;
  std::int32_t tiberium_layout = 0;
  std::int32_t vegetation = 0;
  std::int32_t urban_presence = 0;
  extras::RmgExtras extras;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t accessibility = 0;
  std::int32_t region_size = 0;
  std::int32_t seed = -1;  // -1 until a seed is chosen
  std::int32_t tech_buildings = 0;
  std::int32_t derelicts = 0;
  std::int32_t damage = 0;
  std::int32_t civilians = 0;
  std::int32_t animals = 0;
  std::int32_t wild = 0;
  bool tilm_urban = false;   // the system's own urban catalog
  bool tilm_fair = false;    // fair starts
  bool urban_areas = false;  // urban areas from an outside catalog

  // Clamps every numeric field but the theater and the extras.
  void normalize();
  std::uint16_t seed_u16() const;
  // Whether the generation needs the system's own urban catalog.
  bool wants_tilm_catalog() const;

  // Reads the [RandomMap] section over the current values (nothing when the
  // section is absent); no clamping.
  void apply_sed(const rules::ini_parser::IniFile& ini, bool read_urban_areas);
  // An INI text holding the [RandomMap] section, lines ending in CR LF.
  std::string to_sed_bytes(bool write_urban_areas) const;

  std::string share_code(bool include_urban_areas) const;
  // Nothing for text that is not a valid share code; never partial options.
  static std::optional<std::pair<RmgOptions, ShareVersion>> from_share_code(const RmgOptions& base,
                                                                            std::string_view text,
                                                                            bool read_urban_areas);

  // Eight uppercase hexadecimal digits over the map-shaping fields.
  std::string native_digest() const;

  friend bool operator==(const RmgOptions&, const RmgOptions&) = default;
};

}  // namespace map::rmg::options
