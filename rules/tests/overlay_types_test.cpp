// The overlay type registry: flags read per type, lookups by id and name,
// the cell rules of an overlay's flags and the configuration hash.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "rules/terrain_rules.h"

namespace {

using namespace rules::overlay_types;
using rules::ini_parser::IniFile;
using rules::native_processing::processed_layers::OverlayTypeState;
using rules::object_image::ObjectImageState;
using rules::terrain_rules::TerrainRules;

// Overlay types of the given names with plain image states named after them.
struct Overlays {
  // Position in this list is the overlay id that the registry reports.
  std::vector<std::string> names;
  // The states refer to these images instead of holding copies, as the hash test shows by changing
  // an image after the states are built. The vector must therefore not grow or be replaced while
  // the states are in use.
  std::vector<ObjectImageState> images;
  // Tests may change a state between two reads, since every read builds its registry from the list
  // as it stands.
  std::vector<OverlayTypeState> states;

  explicit Overlays(std::vector<std::string> list) : names(std::move(list)) {
    // The images are complete before the second loop hands them to the states; filling both in one
    // loop without reserved space could move images that a state already refers to.
    images.reserve(names.size());
    for (const std::string& name : names) {
      ObjectImageState image;
      image.image = name;
      image.shp_loads = {{name, false, false, true}};
      images.push_back(std::move(image));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      states.push_back(OverlayTypeState{names[i], 1, false, std::nullopt, images[i], std::nullopt});
    }
  }
  // The terrain rules come from the same text as the overlay keys, so a test can alter a land row
  // such as [Clear] and see it in the overlay flags.
  OverlayTypeRegistry read(std::string_view rules) const {
    const IniFile ini = IniFile::load_plain(std::string(rules));
    return OverlayTypeRegistry::from_states(states, ini, TerrainRules::from_ini(ini));
  }
};

// One overlay stands for each case: BARE has no section and shows the defaults, while the others
// each vary a key or two.
TEST(OverlayTypeRegistry, DefaultsAndKeys) {
  const Overlays overlays({"BARE", "ORE", "ROCKY", "WET", "ODD", "WOOD", "WOODEN"});
  const OverlayTypeRegistry registry = overlays.read(
      "[ORE]\nTiberium=yes\nRadarColor=1,2,3\nStrength=9\n[ROCKY]\nTiberium=yes\nLand=Rock\n[WET]\nLand=water\n"
      "[ODD]\nLand=Swamp\nDrawFlat=no\nCrate=yes\n[WOOD]\nArmor=Wood\n[WOODEN]\nArmor=wooden\n"
      "[Clear]\nWheel=0\n");
  ASSERT_EQ(registry.len(), 7u);
  const OverlayTypeFlags& bare = *registry.flags(0);
  EXPECT_TRUE(bare.draw_flat);
  EXPECT_TRUE(bare.legal_target);
  EXPECT_TRUE(bare.no_use_tile_land_type);
  EXPECT_EQ(bare.strength, 1);
  EXPECT_EQ(bare.land, LandType::Clear);
  // Although BARE has no section of its own, its default land Clear still finds a row of speed
  // costs.
  EXPECT_TRUE(bare.land_speed_costs.has_value());
  EXPECT_TRUE(bare.wheel_blocked);  // the Clear row's wheel cost is 0
  EXPECT_EQ(bare.radar_color, std::nullopt);

  // Tiberium=yes without a Land key gives the Tiberium land.
  EXPECT_EQ(registry.flags(1)->land, LandType::Tiberium);
  EXPECT_EQ(registry.flags(1)->radar_color, (rules::ini_value::Rgb{1, 2, 3}));
  EXPECT_EQ(registry.flags(1)->strength, 9);
  // An explicit Land key wins over the land that Tiberium=yes would give.
  EXPECT_EQ(registry.flags(2)->land, LandType::Rock);
  EXPECT_TRUE(registry.flags(2)->ground_blocked);
  EXPECT_EQ(registry.flags(3)->land, LandType::Water);
  // Swamp is not a known land name, so the land falls back to Clear instead of failing the read.
  EXPECT_EQ(registry.flags(4)->land, LandType::Clear);
  EXPECT_FALSE(registry.flags(4)->draw_flat);
  EXPECT_TRUE(registry.flags(5)->wood_armor);
  // The whole value has to match; wooden merely starts with wood.
  EXPECT_FALSE(registry.flags(6)->wood_armor);
  // Index 7 is one past the list. The answer is a null pointer, so callers have to check before
  // they dereference.
  EXPECT_EQ(registry.flags(7), nullptr);
}

// The list holds 300 names because an overlay id is a byte: entries past 255 exist in the registry
// but cannot be given an id.
TEST(OverlayTypeRegistry, LookupsByNameAndId) {
  std::vector<std::string> names(300);
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = "OV" + std::to_string(i);
  names[3] = "GATE";
  names[4] = "";
  const Overlays overlays(names);
  const OverlayTypeRegistry registry = overlays.read("[General]\nCliffBackImpassability=2\n");
  // The bridge flag follows from the position alone, since the rules text has no section for OV24
  // or OV23.
  EXPECT_TRUE(registry.flags(24)->bridge_index);
  EXPECT_FALSE(registry.flags(23)->bridge_index);
  EXPECT_EQ(registry.id_for_name("ov280"), std::nullopt);  // index 280 has no byte id
  EXPECT_EQ(registry.id_for_name("gate"), 3);
  // Lookup of flags by name minds the case, unlike the id lookup just above.
  EXPECT_EQ(registry.flags_by_name("gate"), nullptr);
  EXPECT_EQ(registry.flags_by_name("GATE"), registry.flags(3));
  // An empty name counts as no name, though the entry keeps its place so that later ids do not
  // shift.
  EXPECT_EQ(registry.name(4), std::nullopt);
  EXPECT_EQ(registry.name(3), "GATE");
  // The second candidate is the first with its second letter replaced, GATE to GGTE. Both are
  // built from the stored upper-case name, not from the text that was asked for.
  EXPECT_EQ(registry.shp_candidates("gate", "tem", rules::object_image::ImageTheater{1}),
            (std::vector<std::string>{"GATE.SHP", "GGTE.SHP"}));
  EXPECT_TRUE(registry.shp_candidates("nothing", "tem", rules::object_image::ImageTheater{1}).empty());
  EXPECT_EQ(registry.cliff_back_impassability(), 2);
  ASSERT_TRUE(registry.cliff_back_rock().has_value());
  EXPECT_TRUE(registry.cliff_back_rock()->ground_blocked);

  // Only the low byte of the value is kept, so 258 becomes 258 - 256 = 2. The value is read even
  // with no overlays, but there is then no rock overlay to point to.
  const OverlayTypeRegistry none = Overlays({}).read("[General]\nCliffBackImpassability=258\n");
  EXPECT_EQ(none.len(), 0u);
  EXPECT_EQ(none.cliff_back_impassability(), 2);
  EXPECT_FALSE(none.cliff_back_rock().has_value());
}

TEST(OverlayTypeFlags, CellRules) {
  OverlayTypeFlags wall;
  wall.wall = true;
  wall.land = LandType::Railroad;
  // The single-precision value is compared by its bits, so the check is exact.
  EXPECT_EQ(wall.y_draw_offset().bits(), 0xC1500000u);  // -13
  EXPECT_EQ(OverlayTypeFlags{}.y_draw_offset().bits(), 0u);

  OverlayTypeFlags ore;
  ore.tiberium = true;
  ore.land = LandType::Tiberium;
  // With this flag off an ordinary overlay retains no land, as the crate shows below. The ore
  // still keeps Tiberium, so its land does not hang on the flag.
  ore.no_use_tile_land_type = false;
  struct Case {
    std::uint8_t slope;
    std::optional<LandType> retained;
    bool clears;
  };
  // Slope 4 is the last on which the ore stays; from 4 to 5 both answers flip together, so land is
  // retained exactly where the ore is not cleared.
  for (const Case c :
       {Case{0, LandType::Tiberium, false}, Case{4, LandType::Tiberium, false}, Case{5, std::nullopt, true}}) {
    EXPECT_EQ(retained_overlay_land(ore, c.slope), c.retained) << int{c.slope};
    EXPECT_EQ(clears_tiberium_on_slope(ore, c.slope), c.clears) << int{c.slope};
  }
  EXPECT_EQ(native_mark_overlay_data(ore), 1);
  OverlayTypeFlags crate;
  crate.crate = true;
  EXPECT_EQ(native_mark_overlay_data(crate), -1);
  crate.no_use_tile_land_type = false;
  EXPECT_EQ(retained_overlay_land(crate, 0), std::nullopt);
  EXPECT_FALSE(uses_early_recalc_land_branch(crate));

  // For 130 the two middle bytes change places and the top byte is cleared, so 04 03 02 01 becomes
  // 00 02 03 01. For 140 only the top byte is cleared.
  EXPECT_EQ(overlay_radar_channel_order(130, 0x04030201u), 0x00020301u);
  EXPECT_EQ(overlay_radar_channel_order(140, 0x04030201u), 0x00030201u);

  // The numbers sit on the edges of the bridge ranges: 74 and 101 are in while 73 and 102 are out,
  // and likewise 122 and 125 against 121 and 126, and 205 and 238 against 204 and 239.
  for (const std::uint8_t id : {24, 25, 74, 101, 122, 125, 205, 236, 237, 238}) {
    EXPECT_TRUE(is_bridge_overlay_index(id)) << int{id};
  }
  for (const std::uint8_t id : {23, 73, 102, 121, 126, 204, 239}) EXPECT_FALSE(is_bridge_overlay_index(id)) << int{id};
  EXPECT_TRUE(is_high_bridge_index(237));
  EXPECT_FALSE(is_high_bridge_index(74));
}

TEST(OverlayTypeRegistry, HashAddsTaggedGroupsOnlyWhenUsed) {
  Overlays overlays({"A", "B"});
  // Each call builds a new registry from the current states and hashes it from a fresh start, so
  // two results differ only through what the test changed in between.
  const auto fold = [&] {
    util::state_hasher::StateHasher h;
    overlays.read("").hash_configuration(h);
    return h.finish();
  };
  const std::uint64_t plain = fold();
  overlays.states[1].explodes = true;
  const std::uint64_t exploding = fold();
  EXPECT_NE(exploding, plain);
  overlays.states[1].explodes = false;
  // Taking the flag back restores the first hash, which shows that an unused group adds nothing,
  // not even a tag.
  EXPECT_EQ(fold(), plain);
  overlays.states[0].cell_anim = "anim";
  EXPECT_NE(fold(), plain);
  overlays.states[0].cell_anim.reset();
  // The change reaches the hash through the state that refers to this image; the state itself is
  // not touched.
  overlays.images[0].image = "OTHER";
  EXPECT_NE(fold(), plain);
}

TEST(OverlayTypeRegistry, TiberiumImagesMapOverlaysAndCells) {
  std::vector<std::string> names(40);
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = "TIB" + std::to_string(i);
  // The last overlay has no name and gets no section either, so it stands for a slot inside the
  // list that cannot be used.
  names[39] = "";
  std::string rules;
  for (std::size_t i = 0; i < 39; ++i) rules += "[" + names[i] + "]\nTiberium=yes\n";
  const Overlays overlays(names);
  // TIB0 now has two sections of the same name, and the later no wins. That leaves overlay 0 as
  // the one named overlay without tiberium.
  const OverlayTypeRegistry registry = overlays.read(rules + "[TIB0]\nTiberium=no\n");
  using rules::tiberium_type::TiberiumImageError;
  using rules::tiberium_type::TiberiumTypeId;
  // Type 0 draws overlays 10 to 21 (8 flat, 4 on slopes), type 1 22 to 33 (4
  // flat, 8 on slopes).
  const std::vector<TiberiumTypeImage> types = {
      {TiberiumTypeId{0}, {10u, 12, 8, 4}, true},
      {TiberiumTypeId{1}, {22u, 12, 4, 8}, true},
  };
  // No tiberium is an ordinary answer, a value holding nothing, whereas an id past the list is an
  // error.
  EXPECT_EQ(registry.tiberium_type_for_overlay(types, 0).value(), std::optional<TiberiumTypeId>());  // no tiberium
  EXPECT_EQ(registry.tiberium_type_for_overlay(types, 25).value(), std::optional(TiberiumTypeId{1}));
  EXPECT_EQ(registry.tiberium_type_for_overlay(types, 36).value(),
            std::optional(TiberiumTypeId{0}));  // outside: type 0
  EXPECT_EQ(registry.tiberium_type_for_overlay(types, 200).error(),
            TiberiumImageError(TiberiumImageError::MissingOverlay{200}));

  // Flat: base + (x * y) % primary; on slope s: base + primary + per-slope x (s - 1) + (x * y) % per-slope.
  EXPECT_EQ(registry.tiberium_display_overlay_id(types, 25, 3, 5, 0).value(), std::optional<std::uint8_t>(22 + 15 % 4));
  // Eight slope images over four slopes give 2 per slope. Slope 3 skips two slopes, so 22 + 4 + 2
  // x 2 + 3 % 2 is 31.
  EXPECT_EQ(registry.tiberium_display_overlay_id(types, 25, 3, 1, 3).value(),
            std::optional<std::uint8_t>(22 + 4 + 2 * 2 + 1));
  // Only slopes 1 to 4 have images, so 5 is refused before any id is worked out.
  EXPECT_EQ(registry.tiberium_display_overlay_id(types, 25, 1, 1, 5).error(),
            TiberiumImageError(TiberiumImageError::InvalidSlope{TiberiumTypeId{1}, 5}));
  // With no slope images the per-slope count is 0, and the remainder would divide by zero; an
  // error naming the divisor comes back instead.
  const std::vector<TiberiumTypeImage> flat_only = {{TiberiumTypeId{0}, {10u, 12, 12, 0}, true}};
  EXPECT_EQ(registry.tiberium_display_overlay_id(flat_only, 12, 1, 1, 2).error(),
            TiberiumImageError(TiberiumImageError::InvalidDivisor{TiberiumTypeId{0}, "slope image", 0}));
  // A type without a first image cannot be matched against any overlay, and the lookup reports
  // that instead of falling back to type 0.
  const std::vector<TiberiumTypeImage> unbound = {{TiberiumTypeId{0}, {std::nullopt, 0, 12, 0}, true}};
  EXPECT_EQ(registry.tiberium_type_for_overlay(unbound, 12).error(),
            TiberiumImageError(TiberiumImageError::UnboundImage{TiberiumTypeId{0}}));

  // The second number is one past the last image: 22 + 12 = 34.
  EXPECT_EQ(registry.tiberium_display_variant_ids(types[1]), (std::pair<std::uint32_t, std::uint32_t>{22, 34}));
  const TiberiumTypeImage tail{TiberiumTypeId{2}, {35u, 12, 12, 8}, true};
  // Twelve images from 35 would end at 47, but the end is held to the 40 overlays that exist.
  EXPECT_EQ(registry.tiberium_display_variant_ids(tail), (std::pair<std::uint32_t, std::uint32_t>{35, 40}));
  // The placement id is the first image plus the offset, 35 + 2.
  EXPECT_EQ(registry.tiberium_placement_overlay_id(tail, 2).value(), std::uint8_t{37});
  // Overlay 39 has no name, 40 is past the list.
  EXPECT_EQ(registry.tiberium_placement_overlay_id(tail, 4).error(),
            TiberiumImageError(TiberiumImageError::MissingOverlay{39}));
  EXPECT_EQ(registry.tiberium_placement_overlay_id(tail, 5).error(),
            TiberiumImageError(TiberiumImageError::MissingOverlay{40}));
}

}  // namespace
