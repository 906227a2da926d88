/*
 * Exercises the tint lookups, palette colours, saved lighting and batched refresh of a cell light
 * grid. A cell holds a light that names a colour profile by id, and the grid's cache turns that id
 * into a colour, so a lookup runs from cell to light to profile. The colour tests switch
 * alternates on and off over the same profiles, which makes the order of their calls part of the
 * check. The last two tests follow lights out of the grid and back, and from a gathered batch into
 * it.
 */
#include "map/light_tints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/lighting.h"
#include "rules/art_data/anim_type_runtime_config.h"

namespace {

using map::light_tints::DeferredCellLightRefresh;
using map::light_tints::RelightCell;
using map::lighting::CellLight;
using map::lighting::CellLightGrid;
using map::lighting::CellRelightProfile;
using map::lighting::LightTint;
using map::lighting::Rgb;
using util::native_x87::NativeF32Bits;

// Expected tints are written as the bit patterns of three singles, so a difference in the last
// place, such as truncating instead of rounding, is visible.
LightTint bits(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return {NativeF32Bits::from_bits(r), NativeF32Bits::from_bits(g), NativeF32Bits::from_bits(b)};
}

constexpr std::uint32_t kOne = 0x3F800000;
constexpr std::uint32_t kHalf = 0x3F000000;
// 1.2 as a single, truncated (nearest would end in A).
constexpr std::uint32_t kOnePointTwo = 0x3F999999;

// Sets the scaled and the clamped intensity apart, so a test can give them different values and
// see which one a lookup reads.
CellLight light_of(map::lighting::LightProfileId profile, std::int32_t scaled, std::int32_t clamped) {
  CellLight light;
  light.profile = profile;
  light.scaled_intensity = scaled;
  light.intensity_clamped = clamped;
  return light;
}

TEST(LightTints, TintsFollowTheirIntensityAndDefault) {
  CellLightGrid grid;
  const auto half_red = grid.cache.profile_id_for_key({500, 1000, 1000});
  grid.insert_light(1, 1, light_of(0, 1000, 500));
  grid.insert_light(2, 1, light_of(0, 0, 1000));
  // Tint is profile colour times scaled intensity: red 500 / 1000 * 1000 / 1000 = 0.5. The clamped
  // 1200 must not show up in it.
  grid.insert_light(3, 1, light_of(half_red, 1000, 1200));
  grid.insert_light(4, 1, light_of(99, 500, 500));  // beyond the cache: profile 0

  EXPECT_EQ(grid.tint_at(1, 1), bits(kOne, kOne, kOne));
  EXPECT_EQ(grid.tint_at(2, 1), bits(0, 0, 0));
  EXPECT_EQ(grid.tint_at(3, 1), bits(kHalf, kOne, kOne));
  EXPECT_EQ(grid.tint_at(4, 1), bits(kHalf, kHalf, kHalf));
  // A cell without a light gives no tint here, while the terrain tile and bridge lookups below
  // fall back to full white.
  EXPECT_EQ(grid.tint_at(9, 9), std::nullopt);

  EXPECT_EQ(grid.terrain_tile_tint_at(2, 1), bits(0, 0, 0));
  EXPECT_EQ(grid.terrain_tile_tint_at(9, 9), bits(kOne, kOne, kOne));
  EXPECT_EQ(grid.bridge_body_tint_at(9, 9), bits(kOne, kOne, kOne));
  EXPECT_EQ(grid.bridge_body_tint_at(4, 1), bits(kHalf, kHalf, kHalf));
  // The flag picks the intensity: true reads the clamped 500 and gives 0.5, false reads the scaled
  // 1000 and gives 1.0.
  EXPECT_EQ(grid.terrain_object_tint_for_type(1, 1, true), bits(kHalf, kHalf, kHalf));
  EXPECT_EQ(grid.terrain_object_tint_for_type(1, 1, false), bits(kOne, kOne, kOne));
  EXPECT_EQ(grid.body_tint_at(1, 1, 500), bits(kOne, kOne, kOne));
  // No light at (9, 9), so the extra 200 is added to a base of 1000: 1200 / 1000 = 1.2.
  EXPECT_EQ(grid.body_tint_at(9, 9, 200), bits(kOnePointTwo, kOnePointTwo, kOnePointTwo));

  rules::art_data::AnimTypeRuntimeConfig art;
  EXPECT_EQ(grid.anim_tint_at(2, 1, art), bits(0, 0, 0));
  art.use_normal_light = true;
  EXPECT_EQ(grid.anim_tint_at(2, 1, art), bits(kOne, kOne, kOne));
}

TEST(LightTints, PaletteRowsAndColours) {
  CellLightGrid grid;
  const auto dim = grid.cache.profile_id_for_key({600, 600, 600});
  const auto warm = grid.cache.profile_id_for_key({1000, 600, 400});
  EXPECT_EQ(grid.palette_rows(dim), 27);
  EXPECT_EQ(grid.palette_rows(warm), 53);
  EXPECT_EQ(grid.palette_rows(0), 53);
  // Id 50 is not in the cache and answers like profile 0, both for the row count and for the
  // colour.
  EXPECT_EQ(grid.palette_rows(50), 53);
  EXPECT_EQ(grid.palette_rgb(dim), (Rgb{600, 600, 600}));
  EXPECT_EQ(grid.palette_rgb(50), (Rgb{1000, 1000, 1000}));

  // An alternate is clamped to 0..2000 per channel and hides the profiles' own colours without
  // overwriting them.
  grid.set_alternate_rgb(Rgb{2500, -3, 100});
  EXPECT_EQ(grid.palette_rgb(dim), (Rgb{2000, 0, 100}));
  EXPECT_EQ(grid.color_scheme_rgb(), (Rgb{2000, 0, 100}));
  EXPECT_EQ(grid.color_scheme_normal_rgb(), (Rgb{1000, 1000, 1000}));  // the normal colour under the alternate
  grid.restore_color_scheme_normal_rgb(Rgb{2500, -3, 7});              // as stored, not clamped
  EXPECT_EQ(grid.color_scheme_rgb(), (Rgb{2000, 0, 100}));
  // Dropping the alternate brings back the profile's own 600s, and the scheme colour that was
  // restored while it was hidden.
  grid.set_alternate_rgb(std::nullopt);
  EXPECT_EQ(grid.palette_rgb(dim), (Rgb{600, 600, 600}));
  EXPECT_EQ(grid.color_scheme_rgb(), (Rgb{2500, -3, 7}));
  EXPECT_EQ(grid.color_scheme_normal_rgb(), (Rgb{2500, -3, 7}));
  grid.restore_color_scheme_normal_rgb(Rgb{1000, 1000, 1000});
  EXPECT_EQ(grid.color_scheme_rgb(), (Rgb{1000, 1000, 1000}));

  grid.set_constructor_alternate_rgb(Rgb{3000, 10, 10});
  EXPECT_EQ(grid.constructor_alternate_rgb(), (Rgb{2000, 10, 10}));
  // The constructor alternate is taken up when a profile is created, so this key has to be
  // requested after the alternate is set.
  const auto later = grid.cache.profile_id_for_key({700, 700, 700});
  EXPECT_EQ(grid.palette_rgb(later), (Rgb{2000, 10, 10}));
}

TEST(LightTints, RetintKeepsIdsAndRebuildsTheKeyIndex) {
  CellLightGrid grid;
  const auto a = grid.cache.profile_id_for_key({600, 600, 600});
  const auto b = grid.cache.profile_id_for_key({800, 800, 800});
  grid.insert_light(1, 1, light_of(b, 1000, 1000));
  grid.set_alternate_rgb(Rgb{5, 5, 5});
  // Retinting clamps 2100 to 2000, recolours both profiles in place and ends the effect of the
  // alternate set just before.
  grid.retint_normal_rgb({900, 2100, 900});
  const Rgb retinted{900, 2000, 900};
  EXPECT_EQ(grid.palette_rgb(a), retinted);
  EXPECT_EQ(grid.palette_rgb(b), retinted);
  EXPECT_EQ(grid.color_scheme_rgb(), retinted);
  EXPECT_EQ(grid.cell_light_at(1, 1)->profile, b);
  EXPECT_EQ(grid.cache.ids.at(Rgb{1000, 1000, 1000}), 0u);
  // Both profiles now share one key, and the index keeps the lower id, a. The old key of b is gone
  // from it.
  EXPECT_EQ(grid.cache.ids.at(retinted), a);
  EXPECT_EQ(grid.cache.ids.find(Rgb{800, 800, 800}), grid.cache.ids.end());

  grid.reset_cell_converts(Rgb{-1, 500, 4000});
  EXPECT_EQ(grid.cache.profiles.size(), 1u);
  // The cache shrinks to profile 0, so the cell's id must be reset too, or it would point past the
  // end.
  EXPECT_EQ(grid.cell_light_at(1, 1)->profile, 0u);
  EXPECT_EQ(grid.palette_rgb(0), (Rgb{0, 500, 2000}));
  EXPECT_EQ(grid.constructor_alternate_rgb(), (Rgb{0, 500, 2000}));
}

TEST(LightTints, SavedLocalLightingRoundTripsAndStages) {
  CellLightGrid grid;
  // Inserted out of order to show that the saved list comes out ordered by cell. The scales exceed
  // 65535, so they need more than 16 bits.
  for (std::uint16_t x : {3, 1, 2}) {
    CellLight light = light_of(0, 800, 700 + x);
    light.scale = 70000u + x;
    light.bonus = light.retained_bonus = 10 * x;
    grid.insert_light(x, 0, light);
  }
  const CellLightGrid before = grid;
  const auto saved = grid.saved_local_lighting();
  ASSERT_EQ(saved.cells.size(), 3u);
  EXPECT_EQ(saved.cells[0].cell, (map::lighting::CellXY{1, 0}));
  EXPECT_EQ(saved.cells[2].cell, (map::lighting::CellXY{3, 0}));
  EXPECT_EQ(saved.cells[1].retained_bonus, 20);
  grid.apply_saved_local_lighting(saved.cells);
  EXPECT_EQ(grid.cells, before.cells);

  EXPECT_EQ(grid.take_saved_local_lighting(), std::nullopt);
  // Each entry is a cell, scale, bonus and clamped intensity. Values go into existing lights at
  // once, and (40, 40), which has none, is skipped rather than created.
  grid.stage_saved_local_lighting({{{2, 0}, 5, 6, 7}, {{40, 40}, 1, 1, 1}}, Rgb{1, 2, 3});
  const CellLight& changed = *grid.cell_light_at(2, 0);
  EXPECT_EQ(changed.scale, 5u);
  EXPECT_EQ(changed.bonus, 6);
  EXPECT_EQ(changed.retained_bonus, 6);
  EXPECT_EQ(changed.intensity_clamped, 7);
  EXPECT_EQ(grid.cell_light_at(40, 40), nullptr);
  const auto taken = grid.take_saved_local_lighting();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->second, (Rgb{1, 2, 3}));
  // What is handed over is the grid's full list after staging, three cells, not the two entries
  // passed in. A second take finds nothing.
  EXPECT_EQ(taken->first, grid.saved_local_lighting());
  EXPECT_EQ(grid.take_saved_local_lighting(), std::nullopt);
}

TEST(LightTints, DeferredRefreshCommitsOnlyAWholeBatch) {
  const CellRelightProfile profile = CellRelightProfile::from_units({100, 100, 100, 100, 0, 0});
  std::vector<RelightCell> cells;
  for (std::uint16_t x = 0; x < 5; ++x) cells.push_back({x, 2, 0});
  DeferredCellLightRefresh batch = DeferredCellLightRefresh::of(cells, {}, profile, 1);
  CellLightGrid grid;
  grid.insert_light(0, 2, light_of(0, 1, 1));
  const CellLightGrid before = grid;

  // Gathering runs from the back of the list: after two of five steps samples 4 and 3 are filled
  // and 2 is still empty.
  EXPECT_FALSE(batch.gather(2));
  EXPECT_EQ(batch.progress, 2u);
  EXPECT_TRUE(batch.samples[4].has_value());
  EXPECT_TRUE(batch.samples[3].has_value());
  EXPECT_FALSE(batch.samples[2].has_value());
  // A partial batch is refused and must leave the grid's cells and detail as they were.
  EXPECT_FALSE(batch.commit_into(grid));
  EXPECT_EQ(grid.cells, before.cells);
  EXPECT_EQ(grid.detail, before.detail);

  EXPECT_TRUE(batch.gather_all());
  EXPECT_TRUE(batch.commit_into(grid));
  EXPECT_EQ(grid.detail, 1);
  // The light already at (0, 2) is replaced and four are added, making five.
  EXPECT_EQ(grid.cells.size(), 5u);
  for (std::uint16_t x = 0; x < 5; ++x) {
    EXPECT_EQ(*grid.cell_light_at(x, 2),
              map::lighting::sample_cell_light(x, 2, 0, profile, {}).finalize(grid.cache, 1));
  }
}

}  // namespace
