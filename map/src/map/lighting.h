#pragma once

// The light of every cell: the map's [Lighting] settings kept in integer
// units, the per-cell light from the scenario's profile, the cell's height
// and the point lights around it, and the cache of distinct light colours
// (light profiles) the renderer builds lit palettes from.
//
// Units: a colour component or intensity of 1000 means no change; values
// are clamped to 0 to 2000. Positions are leptons, 256 to a cell, a cell's
// centre at 256 x + 128.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "util/lookup_hasher.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::ini_parser {
class IniFile;
}

namespace rules::art_data {
struct AnimTypeRuntimeConfig;
}

namespace map::lighting {

using Rgb = std::array<std::int32_t, 3>;
using LightProfileId = std::uint64_t;

inline constexpr Rgb kNeutral = {1000, 1000, 1000};

struct LightingConfig {
  float ambient = 1.0F;
  float red = 1.0F;
  float green = 1.0F;
  float blue = 1.0F;
  float ground = 0.05F;
  float level = 0.008F;
  float ion_ambient = 0.87F;
  float ion_red = 0.3F;
  float ion_green = 0.4F;
  float ion_blue = 0.75F;
  float ion_ground = 0.0F;
  float ion_level = 0.0F;

  static constexpr std::string_view kSavedName = "LightingConfig";
  template <class V>
  void fields(V& v) {
    v.field("ambient", ambient);
    v.field("red", red);
    v.field("green", green);
    v.field("blue", blue);
    v.field("ground", ground);
    v.field("level", level);
    v.field("ion_ambient", ion_ambient);
    v.field("ion_red", ion_red);
    v.field("ion_green", ion_green);
    v.field("ion_blue", ion_blue);
    v.field("ion_ground", ion_ground);
    v.field("ion_level", ion_level);
  }
  friend bool operator==(const LightingConfig&, const LightingConfig&) = default;
};

// ambient and the colour × 100, ground and level × 1000.
struct LightingProfileUnits {
  std::int32_t ambient = 0;
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
  std::int32_t ground = 0;
  std::int32_t level = 0;
  friend bool operator==(const LightingProfileUnits&, const LightingProfileUnits&) = default;
};

struct LightingProfiles {
  LightingProfileUnits normal;
  LightingProfileUnits ion_storm;
  LightingProfileUnits dominator;
  std::int32_t dominator_ambient_change_rate = 0;  // × 1000
  std::int32_t nuke_ambient_change_rate = 0;
  friend bool operator==(const LightingProfiles&, const LightingProfiles&) = default;
};

struct CellRelightProfile {
  std::int32_t ambient = 0;
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
  std::int32_t ground = 0;
  std::int32_t level = 0;
  std::int32_t height_level = 0;  // the level factor of the cell's own height
  friend bool operator==(const CellRelightProfile&, const CellRelightProfile&) = default;

  static CellRelightProfile from_units(const LightingProfileUnits& units) {
    return {units.ambient, units.red, units.green, units.blue, units.ground, units.level, units.level};
  }
};

struct PointLight {
  std::int32_t center_x = 0;  // leptons
  std::int32_t center_y = 0;
  std::int32_t radius_leptons = 0;
  std::int32_t intensity = 0;
  Rgb tint{};
  bool active = false;
  bool detail = false;

  static constexpr std::string_view kSavedName = "PointLight";
  template <class V>
  void fields(V& v) {
    v.field("center_x", center_x);
    v.field("center_y", center_y);
    v.field("radius_leptons", radius_leptons);
    v.field("intensity", intensity);
    v.field("tint", tint);
    v.field("active", active);
    v.field("detail", detail);
  }
  friend bool operator==(const PointLight&, const PointLight&) = default;

  bool contributes() const { return active && detail && radius_leptons >= 1; }
  // False when nothing differs; otherwise stores them.
  bool update_parameters(std::int32_t new_intensity, const Rgb& new_tint);
};

struct LightProfile {
  LightProfileId id = 0;
  Rgb key{};
  Rgb normal_rgb{};
  Rgb alternate_rgb{};
  bool alternate_active = false;
  friend bool operator==(const LightProfile&, const LightProfile&) = default;
  const Rgb& active_rgb() const { return alternate_active ? alternate_rgb : normal_rgb; }
};

struct LightProfileCache {
  std::vector<LightProfile> profiles;  // id = index
  std::optional<Rgb> constructor_alternate;
  util::lookup_hasher::LookupMap<Rgb, LightProfileId> ids;

  // Holds profile 0, key (1000, 1000, 1000).
  LightProfileCache();
  LightProfileId profile_id_for_key(const Rgb& key);
};

struct CellLight {
  LightProfileId profile = 0;
  Rgb tint{};                   // quantized, 0 to 1000
  Rgb raw{};                    // as sampled, unclamped
  std::uint32_t scale = 65536;  // 16.16: brightest raw component / 1000
  std::int32_t bonus = 0;
  std::int32_t retained_bonus = 0;
  std::int32_t intensity = 0;
  std::int32_t intensity_above = 0;  // four levels higher
  std::int32_t intensity_clamped = 0;
  std::int32_t scaled_intensity = 0;
  std::int32_t scaled_intensity_above = 0;
  friend bool operator==(const CellLight&, const CellLight&) = default;

  // After the scenario's profile or the height changed: the intensities
  // again from the retained bonus; colour, profile and bonus stay.
  void refresh_retained_scalars(const CellRelightProfile& profile, std::int8_t height);
};

struct CellLightSample {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  Rgb raw{};
  std::int32_t bonus = 0;
  std::int32_t intensity = 0;
  std::int32_t intensity_above = 0;
  bool full_bright = false;
  friend bool operator==(const CellLightSample&, const CellLightSample&) = default;

  CellLight finalize(LightProfileCache& cache, std::uint8_t detail) const;
};

using CellXY = std::pair<std::uint16_t, std::uint16_t>;

// A colour multiplier for drawing: red, green, blue as single-precision bits,
// 1.0 meaning no change.
using LightTint = std::array<util::native_x87::NativeF32Bits, 3>;

// The local lighting a saved match keeps of one cell.
struct SavedCellLight {
  CellXY cell{};
  std::int32_t scale = 0;
  std::int32_t retained_bonus = 0;
  std::int32_t intensity_clamped = 0;
  friend bool operator==(const SavedCellLight&, const SavedCellLight&) = default;
};

// Sorted by (x, y). Each cell is saved as the tuple (cell, scale,
// retained_bonus, intensity_clamped).
struct SavedCellLighting {
  std::vector<SavedCellLight> cells;
  friend bool operator==(const SavedCellLighting&, const SavedCellLighting&) = default;

  static constexpr std::string_view kSavedName = "SavedCellLighting";
  template <class V>
  void fields(V& v) {
    v.field("cells", cells);
  }
};

struct CellLightGrid {
  LightProfileCache cache;
  std::optional<Rgb> staged_scheme_rgb;
  LightProfile color_scheme{0, kNeutral, kNeutral, kNeutral, false};
  util::lookup_hasher::LookupMap<CellXY, CellLight> cells;
  std::uint8_t detail = 2;  // 0, 1 or 2

  // Detail 2.
  CellLightGrid() = default;
  static CellLightGrid with_detail_level(std::uint8_t detail);

  // --- Cells and tints (light_tints.cpp) ------------------------------------
  //
  // A tint is profile colour c and intensity I as (c / 1000) × (I / 1000),
  // each quotient a single; a profile id beyond the cache reads profile 0.

  const CellLight* cell_light_at(std::uint16_t x, std::uint16_t y) const;
  // Inserts or replaces.
  void insert_light(std::uint16_t x, std::uint16_t y, const CellLight& light);

  // By the scaled intensity; none for a cell without light.
  std::optional<LightTint> tint_at(std::uint16_t x, std::uint16_t y) const;
  // As tint_at; (1, 1, 1) for a cell without light.
  LightTint terrain_tile_tint_at(std::uint16_t x, std::uint16_t y) const;
  LightTint tint_for_common_scalar_or_default(std::uint16_t x, std::uint16_t y) const;
  LightTint building_body_tint_at(std::uint16_t x, std::uint16_t y) const;
  LightTint bridge_body_tint_at(std::uint16_t x, std::uint16_t y) const;
  // By the clamped intensity when asked, else as terrain_tile_tint_at.
  LightTint terrain_object_tint_for_type(std::uint16_t x, std::uint16_t y, bool uses_clamped_intensity) const;
  // By the clamped intensity plus extra; without light, profile 0 at
  // 1000 + extra.
  LightTint body_tint_at(std::uint16_t x, std::uint16_t y, std::int32_t extra) const;
  // As terrain_tile_tint_at; (1, 1, 1) for art drawn at full brightness.
  LightTint anim_tint_at(std::uint16_t x, std::uint16_t y, const rules::art_data::AnimTypeRuntimeConfig& art) const;

  // --- Palettes and the colour scheme ---------------------------------------

  // The profile's active colour; neutral for an id beyond the cache.
  Rgb palette_rgb(LightProfileId id) const;
  // The brightness rows of the profile's lit palette: 27 for a key summing
  // below 2000, else (and beyond the cache) 53.
  std::int32_t palette_rows(LightProfileId id) const;
  Rgb color_scheme_rgb() const { return color_scheme.active_rgb(); }
  // The scheme's normal colour as stored, whichever colour is active; the
  // restore writes it back unclamped.
  Rgb color_scheme_normal_rgb() const { return color_scheme.normal_rgb; }
  void restore_color_scheme_normal_rgb(const Rgb& rgb) { color_scheme.normal_rgb = rgb; }
  // Every profile and the scheme: the clamped colour made active, or the
  // alternate turned off.
  void set_alternate_rgb(const std::optional<Rgb>& rgb);
  std::optional<Rgb> constructor_alternate_rgb() const { return cache.constructor_alternate; }
  // For profiles created later; clamped.
  void set_constructor_alternate_rgb(const std::optional<Rgb>& rgb);
  // Every profile and the scheme take the clamped colour as normal, the
  // alternate off; the key index is rebuilt from the new colours, profiles
  // keeping their ids.
  void retint_normal_rgb(const Rgb& rgb);
  // A cache of profile 0 alone (its alternate the clamped colour, when
  // given); every cell's profile becomes 0.
  void reset_cell_converts(const std::optional<Rgb>& rgb);

  // --- Saved local lighting -------------------------------------------------

  SavedCellLighting saved_local_lighting() const;
  // Entries for cells the grid lacks are ignored.
  void apply_saved_local_lighting(const std::vector<SavedCellLight>& cells);
  // Applies, then keeps the scheme colour until it is taken.
  void stage_saved_local_lighting(const std::vector<SavedCellLight>& cells, const Rgb& scheme_rgb);
  // The staged lighting and colour, clearing the staging; none without one.
  std::optional<std::pair<SavedCellLighting, Rgb>> take_saved_local_lighting();
};

LightingConfig parse_lighting(const rules::ini_parser::IniFile& map);
LightingProfiles parse_lighting_profiles(const rules::ini_parser::IniFile& map);
LightingProfileUnits normal_profile_units(const LightingConfig& config);

CellLightSample sample_cell_light(std::uint16_t x, std::uint16_t y, std::int8_t height,
                                  const CellRelightProfile& profile, std::span<const PointLight> lights);
CellLight build_cell_light_from_raw(LightProfileCache& cache, const Rgb& raw, std::int32_t bonus,
                                    std::int32_t intensity, std::int32_t intensity_above, std::uint8_t detail);

// Adds the lights to every cell; an empty list changes nothing.
void accumulate_point_lights(CellLightGrid& grid, std::span<const PointLight> lights);

using CellHeights = std::map<CellXY, std::int8_t>;
// (x, y, height) of the cells the light reaches, row by row.
std::vector<std::tuple<std::uint16_t, std::uint16_t, std::int8_t>> point_light_area_cells(const PointLight& light,
                                                                                          std::uint16_t width,
                                                                                          std::uint16_t height,
                                                                                          const CellHeights& heights);

PointLight radiation_point_light(std::uint16_t x, std::uint16_t y, std::int32_t radius, std::int32_t intensity,
                                 const Rgb& tint);
// None unless radius > 0 and intensity is not 0.
std::optional<PointLight> point_light_from_object(std::pair<std::int32_t, std::int32_t> center, std::int32_t radius,
                                                  std::int32_t intensity, const Rgb& tint);

// The square root as a double, truncated; 0 for x <= 0.
std::int64_t integer_sqrt(std::int64_t x);

// Every allocated cell of the grid in storage order, lit by the profile.
CellLightGrid build_cell_light_grid_from_heights_and_units_with_detail(
    const resolved_terrain::grid::ResolvedTerrainGrid& cells, const CellRelightProfile& profile, std::uint8_t detail);

// The allocated-cell walk positioned at its start, bounds from the map size.
resolved_terrain::grid::ResolvedTerrainGrid::NativeCellIterator native_lighting_cells(
    const resolved_terrain::grid::ResolvedTerrainGrid& grid, std::int32_t map_size);

}  // namespace map::lighting

namespace util::save_codec {
template <class T>
struct ProxyForm;
}  // namespace util::save_codec

template <>
struct util::save_codec::ProxyForm<map::lighting::SavedCellLight> {
  using Proxy = std::tuple<map::lighting::CellXY, std::int32_t, std::int32_t, std::int32_t>;
  static Proxy to_proxy(const map::lighting::SavedCellLight& light) {
    return {light.cell, light.scale, light.retained_bonus, light.intensity_clamped};
  }
  static void from_proxy(map::lighting::SavedCellLight& light, Proxy&& saved) {
    light = {std::get<0>(saved), std::get<1>(saved), std::get<2>(saved), std::get<3>(saved)};
  }
};
