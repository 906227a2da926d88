/*
 * Follows lighting from the map file's text to the light stored per cell. Settings become integer
 * profile units, the units and nearby point lights give a sample for a cell, and finalizing the
 * sample yields a tint, a scale and intensities, with the tint looked up in a shared profile
 * cache. The tests take these stages in that order and end with a grid built from terrain, to
 * which point lights are then added. Intensities and colours count 1000 as normal, and a cell is
 * 256 leptons wide.
 */
#include "map/lighting.h"

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"
#include "terrain_grid_test_support.h"

namespace {

using namespace map::lighting;

// Dereferences the parse result unchecked, so it is for text that is known to parse.
rules::ini_parser::IniFile ini(std::string_view text) { return *rules::ini_parser::IniFile::from_str(text); }

TEST(LightingProfilesTest, DefaultsAndUnits) {
  const LightingProfiles defaults = parse_lighting_profiles(ini("[Basic]\nName=x\n"));
  // The units run ambient, red, green, blue, ground, level.
  EXPECT_EQ(defaults.normal, (LightingProfileUnits{100, 100, 100, 100, 50, 8}));
  EXPECT_EQ(defaults.ion_storm, (LightingProfileUnits{87, 30, 40, 75, 0, 0}));
  EXPECT_EQ(defaults.dominator, (LightingProfileUnits{150, 85, 20, 30, 0, 0}));
  EXPECT_EQ(defaults.dominator_ambient_change_rate, 1);
  EXPECT_EQ(defaults.nuke_ambient_change_rate, 1);
  // The float config and the unit profiles are read separately, and converting the config must
  // give the same units.
  EXPECT_EQ(normal_profile_units(parse_lighting(ini(""))), defaults.normal);
  EXPECT_EQ(parse_lighting(ini("")), LightingConfig{});

  const auto set =
      ini("[Lighting]\nAmbient=0.5\nGround=0\nRed=1.234\nIonLevel=0.02\nDominatorBlue=2\n"
          "NukeAmbientChangeRate=-3.9\nDominatorAmbientChangeRate=1e30\n");
  const LightingProfiles p = parse_lighting_profiles(set);
  // Colours and ambient are in hundredths, so Red=1.234 becomes 123. Level is in thousandths, so
  // IonLevel=0.02 becomes 20 below.
  EXPECT_EQ(p.normal, (LightingProfileUnits{50, 123, 100, 100, 0, 8}));
  EXPECT_EQ(p.ion_storm.level, 20);
  EXPECT_EQ(p.dominator.blue, 200);
  // Change rates are cut towards zero, so -3.9 gives -3 and not -4.
  EXPECT_EQ(p.nuke_ambient_change_rate, -3);
  EXPECT_EQ(p.dominator_ambient_change_rate, 0);  // out of range: the defined conversion, no crash
  const LightingConfig config = parse_lighting(set);
  EXPECT_EQ(config.ambient, 0.5F);
  EXPECT_EQ(config.ion_level, 0.02F);
  EXPECT_EQ(normal_profile_units(config), p.normal);

  // Ambient 0.5 and Ground 0: a cell at height 0 has 500, and 532 four levels up.
  const auto sample = sample_cell_light(3, 4, 0, CellRelightProfile::from_units(p.normal), {});
  EXPECT_EQ(sample.intensity, 500);
  EXPECT_EQ(sample.intensity_above, 532);
  // Raw colour is the unit value times ten: red 123 becomes 1230.
  EXPECT_EQ(sample.raw, (Rgb{1230, 1000, 1000}));
  EXPECT_FALSE(sample.full_bright);
}

// The brightest channel is scaled to 1000 and the others with it, then each is cut to a multiple
// of 128, 64 or 32 for detail 0, 1 or 2. With {2000, 1000, -5} at detail 2, the channels become
// 1000, 500 and 0, then 992, 480 and 0. Three equal channels skip the cut and stay neutral.
TEST(CellLightTest, RawLightConversionTable) {
  struct Case {
    Rgb raw;
    std::uint8_t detail;
    Rgb tint;
    // Fixed point with 65536 as 1.0: a brightest channel of 2000 gives 131072, which doubles
    // intensity 800 to 1600.
    std::uint32_t scale;
    std::int32_t scaled_intensity;  // of intensity 800
  };
  const Case cases[] = {
      {{1000, 1000, 1000}, 0, {1000, 1000, 1000}, 65536, 800},
      {{1000, 1000, 999}, 0, {896, 896, 896}, 65536, 800},
      {{1000, 1000, 999}, 1, {960, 960, 960}, 65536, 800},
      {{1000, 1000, 999}, 2, {992, 992, 992}, 65536, 800},
      {{0, 0, 1}, 2, {1000, 1000, 1000}, 65536, 0},
      {{500, 1000, 500}, 2, {480, 992, 480}, 65536, 800},
      {{500, 500, 1000}, 2, {480, 480, 992}, 65536, 800},
      {{2000, 1000, -5}, 2, {992, 480, 0}, 131072, 1600},
      {{3000, 3000, 3000}, 2, {1000, 1000, 1000}, 131072, 1600},  // clamped to 2000 each: neutral, unmasked
  };
  for (const Case& c : cases) {
    // A fresh cache per case makes the first new profile id 1, which the profile check below
    // relies on.
    LightProfileCache cache;
    const CellLight light = build_cell_light_from_raw(cache, c.raw, 7, 800, 2500, c.detail);
    EXPECT_EQ(light.tint, c.tint) << c.raw[0] << "," << c.raw[1] << "," << c.raw[2] << " d" << int{c.detail};
    EXPECT_EQ(light.scale, c.scale) << c.raw[0];
    EXPECT_EQ(light.scaled_intensity, c.scaled_intensity) << c.raw[0];
    EXPECT_EQ(light.raw, c.raw);
    EXPECT_EQ(light.bonus, 7);
    EXPECT_EQ(light.retained_bonus, 7);
    EXPECT_EQ(light.intensity_above, 2500);
    // The stored value keeps 2500, while the scaled one stops at the upper limit of 2000, whatever
    // the scale.
    EXPECT_EQ(light.scaled_intensity_above, 2000);
    EXPECT_EQ(light.profile, c.tint == kNeutral ? 0u : 1u);
    EXPECT_EQ(cache.profiles[light.profile].key, c.tint);
  }
  LightProfileCache cache;
  // A negative intensity is kept as given, but its clamped and scaled forms stop at zero.
  const CellLight low = build_cell_light_from_raw(cache, {1000, 1000, 1000}, 0, -30, -40, 2);
  EXPECT_EQ(low.intensity_clamped, 0);
  EXPECT_EQ(low.scaled_intensity, 0);
  EXPECT_EQ(low.intensity, -30);
}

TEST(CellLightTest, ProfilesAreSharedAndTakeTheConstructorAlternate) {
  LightProfileCache cache;
  ASSERT_EQ(cache.profiles.size(), 1u);
  EXPECT_EQ(cache.profiles[0], (LightProfile{0, kNeutral, kNeutral, kNeutral, false}));
  EXPECT_EQ(cache.profile_id_for_key({10, 20, 30}), 1u);
  EXPECT_EQ(cache.profile_id_for_key({10, 20, 30}), 1u);
  // Affects profiles created from here on: profile 1 keeps its own colour below, while profile 2
  // starts with the alternate active.
  cache.constructor_alternate = Rgb{3000, -1, 5};
  EXPECT_EQ(cache.profile_id_for_key({2500, 0, 0}), 2u);
  // In order: id, key, normal colour, alternate colour, alternate in use. The key stays unclamped
  // at 2500 so that later lookups still match, while both colours are clamped to 0..2000.
  EXPECT_EQ(cache.profiles[2], (LightProfile{2, {2500, 0, 0}, {2000, 0, 0}, {2000, 0, 5}, true}));
  EXPECT_EQ(cache.profiles[2].active_rgb(), (Rgb{2000, 0, 5}));
  EXPECT_EQ(cache.profiles[1].active_rgb(), (Rgb{10, 20, 30}));
}

TEST(CellLightTest, FullBrightOriginAndRetainedScalars) {
  const CellRelightProfile profile = CellRelightProfile::from_units({100, 90, 100, 100, 50, 8});
  // Cell (0, 0) comes out fully bright here: its height of 5 and the red of 90 are ignored, giving
  // a neutral tint, intensity 1000 and profile 0.
  const auto origin = sample_cell_light(0, 0, 5, profile, {});
  EXPECT_TRUE(origin.full_bright);
  LightProfileCache cache;
  const CellLight neutral = origin.finalize(cache, 0);
  EXPECT_EQ(neutral.tint, kNeutral);
  EXPECT_EQ(neutral.scaled_intensity_above, 1000);
  EXPECT_EQ(neutral.profile, 0u);

  CellLight light = build_cell_light_from_raw(cache, {1000, 500, 500}, 20, 0, 0, 2);
  // Recomputes the intensities from the retained bonus, not from the zeros passed in above. Height
  // 2 at level 8 adds 16, the value above is taken four levels higher and adds 48, and ground
  // takes off 50.
  light.refresh_retained_scalars(profile, 2);
  EXPECT_EQ(light.intensity, 1000 + 20 + 16 - 50);
  EXPECT_EQ(light.intensity_above, 1000 + 20 + 48 - 50);
  EXPECT_EQ(light.scaled_intensity, 986);
  EXPECT_EQ(light.retained_bonus, 20);
  // Bonus, ground and level as unsigned 16-bit values, results wrapped to 16 bits.
  light.retained_bonus = -1;
  light.refresh_retained_scalars(profile, 2);
  // The bonus of -1 counts as 65535, so the sum is 66501, which wraps to 965.
  EXPECT_EQ(light.intensity, static_cast<std::int16_t>(1000 + 65535 + 16 - 50));
  light.refresh_retained_scalars(CellRelightProfile::from_units({100, 100, 100, 100, -1, 0}), 0);
  // Ground -1 is read as 65535 as well and cancels the bonus, leaving 1000.
  EXPECT_EQ(light.intensity, static_cast<std::int16_t>(1000 + 65535 - 65535));
}

TEST(PointLightTest, ContributionsAreaAndConstructors) {
  const CellRelightProfile profile = CellRelightProfile::from_units({100, 100, 100, 100, 0, 0});
  const PointLight light = radiation_point_light(5, 5, 512, 300, {500, 0, -200});
  const PointLight lights[] = {light};
  const auto centre = sample_cell_light(5, 5, 0, profile, lights);
  // At the centre the light counts in full: 1000 + 300, and its tint is added to the raw colour,
  // where -200 lowers blue to 800.
  EXPECT_EQ(centre.intensity, 1300);
  EXPECT_EQ(centre.bonus, 300);
  EXPECT_EQ(centre.raw, (Rgb{1500, 1000, 800}));
  // Three cells are 768 leptons, outside the radius of 512.
  EXPECT_EQ(sample_cell_light(8, 5, 0, profile, lights).bonus, 0);
  // One cell away: f = (512 - 256) * 1000 / 512 = 500.
  EXPECT_EQ(sample_cell_light(6, 5, 0, profile, lights).bonus, 150);
  PointLight off = light;
  off.detail = false;
  const PointLight off_lights[] = {off};
  EXPECT_EQ(sample_cell_light(5, 5, 0, profile, off_lights).bonus, 0);

  map::lighting::CellHeights heights;
  // Height equals x, so the third number of each expected tuple shows that the height was taken
  // from the right cell.
  for (std::uint16_t y = 0; y < 10; ++y) {
    for (std::uint16_t x = 0; x < 10; ++x) heights[{x, y}] = static_cast<std::int8_t>(x);
  }
  heights.erase({5, 4});
  using Cells = std::vector<std::tuple<std::uint16_t, std::uint16_t, std::int8_t>>;
  // Cells come row by row. Radius 256 reaches the four direct neighbours, but (5, 4) has no height
  // entry and is left out.
  EXPECT_EQ(point_light_area_cells(radiation_point_light(5, 5, 256, 1, {}), 10, 10, heights),
            (Cells{{4, 5, 4}, {5, 5, 5}, {6, 5, 6}, {5, 6, 5}}));
  // The diagonal neighbour is about 362 leptons away, beyond 300, and cells off the map are
  // skipped.
  EXPECT_EQ(point_light_area_cells(radiation_point_light(0, 0, 300, 1, {}), 10, 10, heights),
            (Cells{{0, 0, 0}, {1, 0, 1}, {0, 1, 0}}));
  EXPECT_TRUE(point_light_area_cells(light, 0, 10, heights).empty());
  EXPECT_TRUE(point_light_area_cells(radiation_point_light(5, 5, -5, 1, {}), 10, 10, heights).empty());
  // A huge radius walks only the map.
  EXPECT_EQ(point_light_area_cells(radiation_point_light(5, 5, INT32_MAX, 1, {}), 10, 10, heights).size(), 99u);

  EXPECT_EQ(radiation_point_light(2, 3, -5, 10, {}).radius_leptons, 0);
  EXPECT_FALSE(radiation_point_light(2, 3, -5, 10, {}).contributes());
  // A zero in either number gives no light at all, while a negative second number is accepted and
  // kept.
  EXPECT_EQ(point_light_from_object({100, 200}, 300, 0, {}), std::nullopt);
  EXPECT_EQ(point_light_from_object({100, 200}, 0, 5, {}), std::nullopt);
  EXPECT_EQ(point_light_from_object({100, 200}, 300, -5, {1, 2, 3}),
            (PointLight{100, 200, 300, -5, {1, 2, 3}, true, true}));

  PointLight changing = light;
  // Returns whether something changed: equal values give false, and one differing channel is
  // enough for true.
  EXPECT_FALSE(changing.update_parameters(300, {500, 0, -200}));
  EXPECT_TRUE(changing.update_parameters(300, {500, 1, -200}));
  EXPECT_EQ(changing.tint, (Rgb{500, 1, -200}));
  EXPECT_EQ(integer_sqrt(99), 9);
  EXPECT_EQ(integer_sqrt(-4), 0);
}

TEST(CellLightGridTest, BuildFromTheTerrainThenAddLights) {
  auto terrain = terrain_test::masked_grid(3, 2, {true, true, false, true, true, true});
  // Index 4 is cell (1, 1) in a grid three wide, so two levels at 10 each raise its intensity to
  // 1020.
  terrain.cells.at_mut(4).level = 2;
  const CellRelightProfile profile = CellRelightProfile::from_units({100, 100, 100, 100, 0, 10});
  CellLightGrid grid = build_cell_light_grid_from_heights_and_units_with_detail(terrain, profile, 7);
  // The requested detail of 7 is limited to 2.
  EXPECT_EQ(grid.detail, 2);
  EXPECT_EQ(grid.cells.size(), 5u);
  EXPECT_FALSE(grid.cells.contains({2, 0}));
  EXPECT_EQ(grid.cells.at({1, 1}).intensity, 1020);
  EXPECT_EQ(grid.cells.at({0, 0}).intensity, 1000);

  const CellLight before = grid.cells.at({1, 0});
  accumulate_point_lights(grid, {});
  EXPECT_EQ(grid.cells.at({1, 0}), before);
  const PointLight lights[] = {radiation_point_light(1, 0, 256, 100, {0, 0, 0})};
  accumulate_point_lights(grid, lights);
  EXPECT_EQ(grid.cells.at({1, 0}).intensity, 1100);
  EXPECT_EQ(grid.cells.at({1, 0}).bonus, 100);
  // (0, 1) lies diagonally from the light, about 362 leptons away, so radius 256 does not reach
  // it.
  EXPECT_EQ(grid.cells.at({0, 1}).bonus, 0);
  EXPECT_EQ(CellLightGrid().detail, 2);
  EXPECT_EQ(CellLightGrid::with_detail_level(1).detail, 1);
}

}  // namespace
