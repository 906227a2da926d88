/*
 * Turns map lighting settings into integer units and computes the light of each cell from them. A
 * cell's ambient light, height and nearby point lights are summed into a sample, which needs no
 * cache; finalizing that sample splits the sum into a quantized colour and a brightness, and
 * registers the colour in the profile cache. Because finalizing can append profiles, the ids
 * depend on the order in which cells are finalized. Raw sums and the point light bonus stay in the
 * finished light, so lights can be added, or intensities recomputed, without sampling again.
 */
#include "map/lighting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rules/ini_parser/file.h"
#include "util/native_x87.h"

namespace map::lighting {

namespace {

using util::native_x87::X87Chop53;

constexpr std::string_view kSection = "Lighting";

// i32 arithmetic wraps.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Takes 64 bits so that an oversized product is clamped to 2000 rather than wrapped first.
std::int32_t clamp_light(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 2000)); }

// trunc(value × factor + 0.01) in double arithmetic, the conversion defined
// for every double.
std::int32_t units(double value, double factor) { return X87Chop53::ftol_f64_low_masked(value * factor + 0.01); }

double read(const rules::ini_parser::IniSection* section, std::string_view key, double fallback) {
  return section ? section->read_double(key, fallback) : fallback;
}

// d² of the cell centre from the light, saturated to the i64 range.
std::int64_t distance_squared(std::int64_t x, std::int64_t y, const PointLight& light) {
  // 128 bits are needed: an offset can reach about 2.16e9 leptons, and two such squares add up to
  // about 9.37e18, past the i64 limit of about 9.22e18.
  const __int128 dx = 256 * x + 128 - light.center_x;
  const __int128 dy = 256 * y + 128 - light.center_y;
  const __int128 d2 = dx * dx + dy * dy;
  return d2 > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                       : static_cast<std::int64_t>(d2);
}

// The values a point light changes. They are seeded either from the profile or from an already
// finished cell, and aggregate initialization relies on this member order.
struct Accumulated {
  Rgb raw;
  std::int32_t bonus;
  std::int32_t intensity;
  std::int32_t intensity_above;
};

void add_point_lights(Accumulated& a, std::uint16_t x, std::uint16_t y, std::span<const PointLight> lights) {
  for (const PointLight& light : lights) {
    // Also guarantees a radius of at least 1, which the division by r below depends on.
    if (!light.contributes()) continue;
    const std::int64_t d2 = distance_squared(x, y, light);
    const std::int64_t r = light.radius_leptons;
    if (d2 > r * r) continue;
    // Linear falloff in thousandths, 1000 at the light's centre and 0 at its edge. With radius
    // 1024 and a distance of 256, f is 768 * 1000 / 1024 = 750, so an intensity of 200 adds 150.
    const std::int64_t f = (r - integer_sqrt(d2)) * 1000 / r;
    const std::int64_t w = f * light.intensity / 1000;
    a.intensity = wrap(std::int64_t{a.intensity} + w);
    a.intensity_above = wrap(std::int64_t{a.intensity_above} + w);
    // Kept apart from the intensities so that refresh_retained_scalars can add the lights' share
    // again under another profile.
    a.bonus = wrap(std::int64_t{a.bonus} + w);
    for (std::size_t c = 0; c < 3; ++c) a.raw[c] = wrap(a.raw[c] + f * light.tint[c] / 1000);
  }
}

// Multiplies by a 16.16 factor: scale 131072 (2.0) and value 700 give 1400.
std::int32_t scaled(std::uint32_t scale, std::int64_t value) {
  return clamp_light((static_cast<std::int64_t>(scale) * value) >> 16);
}

}  // namespace

bool PointLight::update_parameters(std::int32_t new_intensity, const Rgb& new_tint) {
  if (new_intensity == intensity && new_tint == tint) return false;
  intensity = new_intensity;
  tint = new_tint;
  return true;
}

// Registering neutral first gives it id 0, the id a default CellLight carries.
LightProfileCache::LightProfileCache() { profile_id_for_key(kNeutral); }

// Looks up the unclamped key, so each distinct key gets one profile. An id is the index in
// profiles, so entries must not be removed or reordered. A constructor alternate affects only
// profiles created after it was set; a key already present returns its profile untouched.
LightProfileId LightProfileCache::profile_id_for_key(const Rgb& key) {
  if (const auto found = ids.find(key); found != ids.end()) return found->second;
  const auto clamp_rgb = [](const Rgb& c) { return Rgb{clamp_light(c[0]), clamp_light(c[1]), clamp_light(c[2])}; };
  LightProfile profile;
  profile.id = profiles.size();
  profile.key = key;
  profile.normal_rgb = clamp_rgb(key);
  profile.alternate_active = constructor_alternate.has_value();
  profile.alternate_rgb = clamp_rgb(constructor_alternate.value_or(key));
  profiles.push_back(profile);
  ids.try_emplace(key, profile.id);
  return profile.id;
}

// Works modulo 65536 and reads the result as signed 16 bits, so a negative ground of -50, held as
// 65486, still comes out right. With ambient 100, bonus 150, level 8, height 2 and ground 50, the
// intensity is 1000 + 150 + 16 - 50 = 1116, and 1148 four levels up. The scale must already be
// set, as the scaled values use it.
void CellLight::refresh_retained_scalars(const CellRelightProfile& profile, std::int8_t height) {
  const std::int64_t ground = static_cast<std::uint16_t>(profile.ground);
  const std::int64_t level = static_cast<std::uint16_t>(profile.level);
  const std::int64_t a = std::int64_t{profile.ambient} * 1000 / 100 + static_cast<std::uint16_t>(retained_bonus);
  const auto as_i16 = [](std::int64_t v) {
    return std::int32_t{static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)))};
  };
  intensity = as_i16(a + level * height - ground);
  intensity_above = as_i16(a + level * (height + 4) - ground);
  intensity_clamped = clamp_light(intensity);
  scaled_intensity = scaled(scale, intensity);
  scaled_intensity_above = scaled(scale, intensity_above);
}

CellLight CellLightSample::finalize(LightProfileCache& cache, std::uint8_t detail) const {
  // A full-bright sample skips quantizing and ignores both its own intensities and the detail.
  if (!full_bright) return build_cell_light_from_raw(cache, raw, bonus, intensity, intensity_above, detail);
  CellLight light;
  light.profile = cache.profile_id_for_key(kNeutral);
  light.tint = kNeutral;
  light.raw = kNeutral;
  light.scale = 65536;
  light.intensity = light.intensity_above = light.intensity_clamped = 1000;
  light.scaled_intensity = light.scaled_intensity_above = 1000;
  return light;
}

CellLightGrid CellLightGrid::with_detail_level(std::uint8_t detail) {
  CellLightGrid grid;
  grid.detail = std::min<std::uint8_t>(detail, 2);
  return grid;
}

LightingConfig parse_lighting(const rules::ini_parser::IniFile& map) {
  const auto* s = map.section(kSection);
  // A default-constructed config supplies the fallback for each missing key, or for all of them
  // when the section is absent.
  const LightingConfig d;
  const auto f = [&](std::string_view key, float fallback) { return static_cast<float>(read(s, key, fallback)); };
  return {f("Ambient", d.ambient),
          f("Red", d.red),
          f("Green", d.green),
          f("Blue", d.blue),
          f("Ground", d.ground),
          f("Level", d.level),
          f("IonAmbient", d.ion_ambient),
          f("IonRed", d.ion_red),
          f("IonGreen", d.ion_green),
          f("IonBlue", d.ion_blue),
          f("IonGround", d.ion_ground),
          f("IonLevel", d.ion_level)};
}

LightingProfiles parse_lighting_profiles(const rules::ini_parser::IniFile& map) {
  const auto* s = map.section(kSection);
  const auto profile = [&](std::string_view prefix, std::array<double, 6> fallback) {
    const auto key = [&](std::string_view name) { return std::string(prefix) + std::string(name); };
    // The 0.01 that units adds before truncating absorbs binary rounding: 0.29 * 100 is slightly
    // below 29 as a double, yet yields 29.
    return LightingProfileUnits{
        units(read(s, key("Ambient"), fallback[0]), 100), units(read(s, key("Red"), fallback[1]), 100),
        units(read(s, key("Green"), fallback[2]), 100),   units(read(s, key("Blue"), fallback[3]), 100),
        units(read(s, key("Ground"), fallback[4]), 1000), units(read(s, key("Level"), fallback[5]), 1000)};
  };
  LightingProfiles out;
  out.normal = profile("", {1.0, 1.0, 1.0, 1.0, 0.05, 0.008});
  out.ion_storm = profile("Ion", {0.87, 0.3, 0.4, 0.75, 0.0, 0.0});
  out.dominator = profile("Dominator", {1.5, 0.85, 0.2, 0.3, 0.0, 0.0});
  out.dominator_ambient_change_rate =
      units(read(s, "DominatorAmbientChangeRate", static_cast<double>(static_cast<float>(0.001))), 1000);
  // Neither scaled nor nudged by 0.01, so a fraction is simply cut off.
  out.nuke_ambient_change_rate = X87Chop53::ftol_f64_low_masked(read(s, "NukeAmbientChangeRate", 1.0));
  return out;
}

LightingProfileUnits normal_profile_units(const LightingConfig& c) {
  const auto u = [](float v, double factor) { return units(static_cast<double>(v), factor); };
  return {u(c.ambient, 100), u(c.red, 100), u(c.green, 100), u(c.blue, 100), u(c.ground, 1000), u(c.level, 1000)};
}

CellLightSample sample_cell_light(std::uint16_t x, std::uint16_t y, std::int8_t height,
                                  const CellRelightProfile& profile, std::span<const PointLight> lights) {
  CellLightSample sample;
  sample.x = x;
  sample.y = y;
  // Cell (0, 0) is always neutral at full brightness, whatever the profile and lights.
  if (x == 0 && y == 0) {
    sample.raw = kNeutral;
    sample.intensity = sample.intensity_above = 1000;
    sample.full_bright = true;
    return sample;
  }
  // Ambient is in hundredths and ground in thousandths, hence the factor 10. Ambient 100 and
  // ground 50 give 950; at height 2 with both level factors 8, the intensity is 966 and the one
  // above 998.
  const std::int64_t base = std::int64_t{10} * profile.ambient - profile.ground;
  Accumulated a{{wrap(std::int64_t{10} * profile.red), wrap(std::int64_t{10} * profile.green),
                 wrap(std::int64_t{10} * profile.blue)},
                0,
                wrap(base + std::int64_t{height} * profile.height_level),
                wrap(base + (std::int64_t{height} + 4) * profile.level)};
  add_point_lights(a, x, y, lights);
  sample.raw = a.raw;
  sample.bonus = a.bonus;
  sample.intensity = a.intensity;
  sample.intensity_above = a.intensity_above;
  return sample;
}

CellLight build_cell_light_from_raw(LightProfileCache& cache, const Rgb& raw, std::int32_t bonus,
                                    std::int32_t intensity, std::int32_t intensity_above, std::uint8_t detail) {
  // Capped before scaling: an intensity of 3000 at half scale ends as 1000, not 1500.
  const std::int32_t clamped_i = std::min(intensity, 2000);
  const std::int64_t r = clamp_light(raw[0]);
  const std::int64_t g = clamp_light(raw[1]);
  const std::int64_t b = clamp_light(raw[2]);
  Rgb colour = kNeutral;
  std::uint32_t scale = 65536;
  std::int32_t scaled_i = 0;
  if (r == 1000 && g == 1000 && b == 1000) {
    scaled_i = clamped_i;
  } else if (const std::int64_t m = std::max({r, g, b}); m >= 2) {
    // The brightest component moves into the scale and the colour is expressed relative to it. Raw
    // (1500, 1000, 500) gives scale 98304 (1.5) and colour (1000, 666, 333); an intensity of 966
    // becomes 1449. A maximum below 2 never gets here, which keeps the divisors nonzero, and
    // leaves a neutral colour with scaled intensity 0.
    scale = static_cast<std::uint32_t>(m * 65536 / 1000);
    const auto by_scale = [&](std::int64_t v) { return static_cast<std::int32_t>(v * 65536 / scale); };
    if (r >= g && r >= b) {
      colour = {1000, static_cast<std::int32_t>(g * 1000 / r), static_cast<std::int32_t>(b * 1000 / r)};
    } else if (g >= b) {
      colour = {by_scale(r), 1000, by_scale(b)};
    } else {
      colour = {by_scale(r), by_scale(g), 1000};
    }
    scaled_i = static_cast<std::int32_t>(std::min<std::int64_t>((std::int64_t{scale} * clamped_i) >> 16, 2000));
  }
  // Rounding down to steps of 128, 64 or 32 limits the number of distinct profiles; at detail 2,
  // (1000, 666, 333) becomes (992, 640, 320). An exact neutral is exempt, so evenly grey light
  // keeps profile 0 and differs only in brightness.
  if (colour != kNeutral) {
    const std::int32_t mask = detail == 0 ? -128 : detail == 1 ? -64 : -32;
    // The truncated scale can push a component past 1000: with green and blue both 3, the scale is
    // 196 and blue comes out as 1003.
    for (std::int32_t& c : colour) c = std::min(c, 1000) & mask;
  }
  CellLight light;
  light.profile = cache.profile_id_for_key(colour);
  light.tint = colour;
  // Stored unclamped, since accumulate_point_lights continues summing from it.
  light.raw = raw;
  light.scale = scale;
  light.bonus = light.retained_bonus = bonus;
  light.intensity = intensity;
  light.intensity_above = intensity_above;
  light.intensity_clamped = std::max(0, clamped_i);
  light.scaled_intensity = std::max(0, scaled_i);
  light.scaled_intensity_above = scaled(scale, intensity_above);
  return light;
}

// Adds on top of what each cell already holds, so passing the same lights twice counts them twice.
// Colours no longer used by a cell stay in the cache.
void accumulate_point_lights(CellLightGrid& grid, std::span<const PointLight> lights) {
  if (lights.empty()) return;
  for (auto& [xy, light] : grid.cells) {
    Accumulated a{light.raw, light.bonus, light.intensity, light.intensity_above};
    add_point_lights(a, xy.first, xy.second, lights);
    light = build_cell_light_from_raw(grid.cache, a.raw, a.bonus, a.intensity, a.intensity_above, grid.detail);
  }
}

std::vector<std::tuple<std::uint16_t, std::uint16_t, std::int8_t>> point_light_area_cells(const PointLight& light,
                                                                                          std::uint16_t width,
                                                                                          std::uint16_t height,
                                                                                          const CellHeights& heights) {
  std::vector<std::tuple<std::uint16_t, std::uint16_t, std::int8_t>> out;
  if (width == 0 || height == 0 || light.radius_leptons <= 0) return out;
  // One extra cell covers a light that is off its cell's centre; the distance test below removes
  // the surplus.
  const std::int64_t reach = light.radius_leptons / 256 + 1;
  // The shift rounds toward negative infinity, so a light at -100 falls in cell -1, not 0.
  const std::int64_t cx = light.center_x >> 8;
  const std::int64_t cy = light.center_y >> 8;
  // Only the rows and columns inside the map can count.
  const std::int64_t y0 = std::max<std::int64_t>(cy - reach, 0);
  const std::int64_t y1 = std::min<std::int64_t>(cy + reach, height - 1);
  const std::int64_t x0 = std::max<std::int64_t>(cx - reach, 0);
  const std::int64_t x1 = std::min<std::int64_t>(cx + reach, width - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const CellXY xy{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
      const auto found = heights.find(xy);
      if (found == heights.end()) continue;
      // Compares the truncated root, so a cell a fraction of a lepton beyond the radius is still
      // listed, although add_point_lights would skip it.
      if (integer_sqrt(distance_squared(x, y, light)) <= light.radius_leptons) {
        out.emplace_back(xy.first, xy.second, found->second);
      }
    }
  }
  return out;
}

// Places the light at the cell's centre: cell (10, 4) becomes (2688, 1152). A negative radius
// becomes 0, and such a light contributes nothing.
PointLight radiation_point_light(std::uint16_t x, std::uint16_t y, std::int32_t radius, std::int32_t intensity,
                                 const Rgb& tint) {
  return {256 * std::int32_t{x} + 128, 256 * std::int32_t{y} + 128, std::max(0, radius), intensity, tint, true, true};
}

std::optional<PointLight> point_light_from_object(std::pair<std::int32_t, std::int32_t> center, std::int32_t radius,
                                                  std::int32_t intensity, const Rgb& tint) {
  // A negative intensity is accepted and darkens the cells in reach.
  if (radius <= 0 || intensity == 0) return std::nullopt;
  return PointLight{center.first, center.second, radius, intensity, tint, true, true};
}

std::int64_t integer_sqrt(std::int64_t x) {
  if (x <= 0) return 0;
  // Above 2^53 the conversion to double may round up, so the result can be one more than the exact
  // floor.
  return static_cast<std::int64_t>(std::sqrt(static_cast<double>(x)));
}

// Uses no point lights; accumulate_point_lights can add them afterwards. All cells except (0, 0)
// therefore share one raw colour, and at most one profile joins the neutral one.
CellLightGrid build_cell_light_grid_from_heights_and_units_with_detail(
    const resolved_terrain::grid::ResolvedTerrainGrid& cells, const CellRelightProfile& profile, std::uint8_t detail) {
  CellLightGrid grid = CellLightGrid::with_detail_level(detail);
  for (const auto& cell : cells.iter()) {
    const auto sample = sample_cell_light(cell.rx, cell.ry, static_cast<std::int8_t>(cell.level), profile, {});
    grid.cells.insert_or_assign(CellXY{cell.rx, cell.ry}, sample.finalize(grid.cache, grid.detail));
  }
  return grid;
}

resolved_terrain::grid::ResolvedTerrainGrid::NativeCellIterator native_lighting_cells(
    const resolved_terrain::grid::ResolvedTerrainGrid& grid, std::int32_t map_size) {
  return grid.native_cell_iterator(map_size);
}

}  // namespace map::lighting
