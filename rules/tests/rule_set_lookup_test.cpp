/*
 * Checks the lookups of a rule set filled by hand, without going through construction from layers.
 * Helpers add object types or countries in a fixed order, and the tests compare the returned
 * indices and addresses with that order. Many answers also depend on onyx_plays, so several tests
 * ask the same question before and after setting it. Handles are tied to the rule set that issued
 * them, and arguments outside the agreed ranges end the process, which the death tests cover.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule_set_types.h"
#include "rules/ruleset/rule_set.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;
using rules::ruleset::TypeHandle;

using rules_test::add_type;
using rules_test::kAircraft;
using rules_test::kBuilding;
using rules_test::kInfantry;
using rules_test::kVehicle;

// The order of these calls is part of the tests: RIFLEMAN is object 0, Hauler 1, GLIDER 2,
// REFINERY 3, PLANT 4, NONE 5, and the last two 6 and 7. Within the building array REFINERY, PLANT
// and NONE are 0, 1 and 2. Insert new types at the end, or the expected indices shift.
RuleSet small_rules() {
  RuleSet rules;
  add_type(rules, kInfantry, "RIFLEMAN");
  ObjectType hauler;
  hauler.docks = {"Refinery"};
  add_type(rules, kVehicle, "Hauler", hauler);
  add_type(rules, kAircraft, "GLIDER");
  add_type(rules, kBuilding, "REFINERY");
  add_type(rules, kBuilding, "PLANT");
  add_type(rules, kBuilding, "NONE");
  // The hex escape ends at L because L is no hex digit; a following letter from A to F would be
  // swallowed by it.
  add_type(rules, kInfantry, "\xC9LITE");  // a byte outside a to z
  add_type(rules, kInfantry, std::string(100, 'Q'));
  return rules;
}

TEST(RuleSetTypes, ByNameFoldsOnlyAsciiLetters) {
  const RuleSet rules = small_rules();
  struct Case {
    std::string name;
    std::optional<std::uint32_t> index;
  };
  // 0xC9 and 0xE9 differ by 32, like an ASCII letter and its other case, yet they must not match,
  // while the ASCII letters after them do fold. A trailing space and the empty name find nothing,
  // and a name of 100 characters folds like a short one.
  const std::vector<Case> cases = {
      {"RIFLEMAN", 0}, {"rifleman", 0}, {"RiFlEmAn", 0},  {"hauler", 1},
      {"HAULER", 1},   {"glider", 2},   {"Refinery", 3},  {"RIFLEMAN ", {}},
      {"", {}},        {"\xC9lite", 6}, {"\xE9LITE", {}}, {std::string(100, 'q'), 7},
  };
  for (const auto& c : cases) {
    const auto handle = rules.type_handle(c.name);
    EXPECT_EQ(handle ? std::optional(handle->index) : std::nullopt, c.index) << c.name;
    EXPECT_EQ(rules.object(c.name) != nullptr, c.index.has_value()) << c.name;
  }
  EXPECT_EQ(&rules.object(*rules.type_handle("plant")), &rules.objects[4]);
}

TEST(RuleSetTypes, CategoriesArraysAndTheirSearches) {
  const RuleSet rules = small_rules();
  EXPECT_TRUE(rules.type_handle_in_category(kVehicle, "hauler"));
  EXPECT_FALSE(rules.type_handle_in_category(kInfantry, "hauler"));
  EXPECT_EQ(rules.object_in_category(kBuilding, "plant"), &rules.objects[4]);

  // The argument is a position in the building array, not an object index: position 1 is PLANT,
  // which is object 4. With three buildings, 3 is the first position past the end.
  EXPECT_EQ(rules.building_type_at(1), &rules.objects[4]);
  EXPECT_EQ(rules.type_array_at(ObjectCategory::Building, -1), nullptr);
  EXPECT_EQ(rules.type_array_at(ObjectCategory::Building, 3), nullptr);
  EXPECT_EQ(rules.building_type_index("Plant"), 1);
  EXPECT_EQ(rules.type_array_index(kVehicle, "plant"), std::nullopt);

  // An AI trigger may name a building, but a task force member may not; an aircraft is accepted
  // there.
  EXPECT_EQ(rules.ai_trigger_object("plant"), &rules.objects[4]);
  EXPECT_EQ(rules.task_force_member_object("plant"), nullptr);
  EXPECT_EQ(rules.task_force_member_object("glider"), &rules.objects[2]);

  // The result keeps the caller's order and spelling. The hauler drops out because it is no
  // building, and gone because no type has that name.
  EXPECT_EQ(rules.ids_with_objects(ObjectCategory::Building, {"plant", "hauler", "Refinery", "gone"}),
            (std::vector<std::string>{"plant", "Refinery"}));
  EXPECT_TRUE(rules.harvester_can_dock_at("HAULER", "refinery"));
  EXPECT_FALSE(rules.harvester_can_dock_at("HAULER", "plant"));
  EXPECT_FALSE(rules.harvester_can_dock_at("HAULER", "Refinery2"));

  // Unlike the lookups above, this one needs the exact case.
  EXPECT_EQ(rules.native_techno_type_exact("Hauler"), &rules.objects[1]);
  EXPECT_EQ(rules.native_techno_type_exact("HAULER"), nullptr);
}

TEST(RuleSetTypes, OnyxSearchesRefuseNoneNames) {
  const RuleSet rules = small_rules();
  for (const char* none : {"none", "NONE", "<None>", "<NONE>"}) {
    EXPECT_EQ(rules.onyx_find_techno_type(none), nullptr) << none;
    EXPECT_EQ(rules.onyx_find_building(none), std::nullopt) << none;
  }
  // A type called NONE does exist, so the refusals above come from the Onyx searches and not from
  // a missing entry.
  EXPECT_NE(rules.type_handle("none"), std::nullopt);
  EXPECT_EQ(rules.onyx_find_techno_type("glider"), &rules.objects[2]);
  EXPECT_EQ(rules.onyx_find_building("plant"), 1);
  EXPECT_EQ(rules.onyx_find_building("hauler"), std::nullopt);
}

TEST(RuleSetTypes, NamedListsAndTerrainTypes) {
  RuleSet rules;
  rules.build_tech = {"Lab"};
  rules.prerequisite_groups[2] = {"BARRACKS"};
  EXPECT_TRUE(rules.is_build_tech("LAB"));
  EXPECT_FALSE(rules.is_build_tech("LAB2"));
  EXPECT_EQ(rules.prerequisite_list(2), std::vector<std::string>{"BARRACKS"});

  rules.install_map_terrain_type({.name = "Tree01", .armor = {}});
  // The second name differs just in case, so it replaces the first entry instead of adding one,
  // and the later spelling is kept.
  rules.install_map_terrain_type({.name = "TREE01", .armor = {}});
  ASSERT_NE(rules.terrain_object_type_case_insensitive("tree01"), nullptr);
  EXPECT_EQ(rules.terrain_object_type_case_insensitive("tree01")->name, "TREE01");
  EXPECT_EQ(rules.terrain_object_types.size(), 1u);
}

TEST(RuleSetWeapons, ExactNameFirstThenCaseFolded) {
  RuleSet rules;
  rules.weapon_names.try_emplace("Gun", rules.issue<rules::ruleset::WeaponHandle>(0));
  rules.weapon_names.try_emplace("GUN", rules.issue<rules::ruleset::WeaponHandle>(1));
  rules.warhead_names.try_emplace("AP", rules.issue<rules::ruleset::WarheadHandle>(0));
  EXPECT_EQ(rules.weapon_handle("GUN")->index, 1u);
  EXPECT_EQ(rules.weapon_handle("Gun")->index, 0u);
  // Neither key matches exactly and both match when folded; the answer is Gun, which was added
  // first and has the lower index.
  EXPECT_EQ(rules.weapon_handle("gUn")->index, 0u);
  EXPECT_EQ(rules.warhead_handle("ap")->index, 0u);
  // The name is known as a warhead, but projectiles have a map of their own.
  EXPECT_EQ(rules.projectile_handle("ap"), std::nullopt);
}

TEST(RuleSetSerial, EachRuleSetTakesTheNextSerial) {
  const RuleSet first;
  const RuleSet second;
  // Other tests in the process may already have taken serials, so the first value has just a lower
  // bound. The step of one holds as long as no rule set is created between the two.
  EXPECT_GE(first.serial(), 1u);
  EXPECT_EQ(second.serial(), first.serial() + 1);
}

TEST(RuleSetDeathTest, UncheckedArgumentsAreBrokenInvariants) {
  const RuleSet rules = small_rules();
  EXPECT_DEATH((void)rules.type_handle_in_category(4, "plant"), "one of the four object categories");
  EXPECT_DEATH((void)rules.type_array_index(7, "plant"), "one of the four object categories");
  EXPECT_DEATH((void)rules.prerequisite_list(6), "one of the six groups");
  // The handle is issued by this very rule set, so the failure comes from index 99 against eight
  // objects and not from the issuer.
  EXPECT_DEATH((void)rules.object(rules.issue<TypeHandle>(99)), "indexes the rule set's object types");
#ifndef NDEBUG
  // Both sets hold the same types, so the handle's index would fit; the different issuer is the
  // sole reason to refuse it. Release builds leave this check out.
  const RuleSet other = small_rules();
  EXPECT_DEATH((void)rules.object(*other.type_handle("plant")), "only on the rule set that issued it");
#endif
}

}  // namespace

namespace {

using rules::ruleset::CountryIdx;
using rules::ruleset::SideIdx;

// Countries as the registry projection leaves them: names, folded maps (the
// `Name` value, then the ID), sides and house names.
void add_country(RuleSet& rules, const std::string& id, std::optional<std::uint8_t> side,
                 std::optional<std::string> name = {}, std::optional<std::string> parent = {}) {
  // The index is taken before the name is appended, so it is the new country's position. Names,
  // sides and house names are parallel lists and must grow together.
  auto& registry = rules.registry;
  const CountryIdx index{static_cast<std::uint16_t>(registry.country_names.size())};
  registry.country_names.push_back(id);
  auto upper = [](std::string text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return text;
  };
  registry.country_index_map.try_emplace(upper(id), index);
  // The Name value goes in before the ID, and try_emplace leaves an existing key alone, so an
  // earlier country keeps a name that a later one repeats.
  if (name) registry.house_name_map.try_emplace(upper(*name), index);
  registry.house_name_map.try_emplace(upper(id), index);
  registry.country_sides.push_back(side ? std::optional(SideIdx{*side}) : std::nullopt);
  registry.country_house_names.push_back({name, parent});
}

RuleSet country_rules() {
  RuleSet rules;
  add_country(rules, "Northland", 0);
  add_country(rules, "Southland", 1, "Dominion");
  add_country(rules, "Neutral", std::nullopt, {}, "Northland");
  rules.registry.side_names = {"East", "West"};
  rules.registry.side_index_map.try_emplace("EAST", SideIdx{0});
  rules.registry.side_index_map.try_emplace("WEST", SideIdx{1});
  return rules;
}

TEST(RuleSetCountries, ByNameIndexAndRandom) {
  const RuleSet rules = country_rules();
  EXPECT_EQ(rules.country_index("northland"), CountryIdx{0});
  EXPECT_EQ(rules.country_index("dominion"), std::nullopt);  // IDs only
  EXPECT_EQ(rules.country_name(1), "Southland");
  EXPECT_EQ(rules.country_name(3), std::nullopt);

  EXPECT_EQ(rules.country_index_of_name("DOMINION"), CountryIdx{1});
  EXPECT_EQ(rules.country_index_of_name("southland"), CountryIdx{1});
  for (const char* random : {"<random>", "<RANDOM>", "<Random>"}) {
    EXPECT_EQ(rules.country_index_of_name(random), std::nullopt);
    EXPECT_EQ(rules.trigger_house_type_index(random), std::nullopt);
    EXPECT_EQ(rules.scenario_country_name(std::string_view(random)), std::nullopt);
  }
  // A none name stands for the first country, and there is no answer when the rule set has no
  // countries. The random name above is refused instead.
  EXPECT_EQ(rules.trigger_house_type_index("<None>"), CountryIdx{0});
  EXPECT_EQ(RuleSet().trigger_house_type_index("<none>"), std::nullopt);
  EXPECT_EQ(rules.scenario_country_name(std::nullopt), "Northland");
  EXPECT_EQ(rules.scenario_country_name("dominion"), "Southland");
  EXPECT_EQ(rules.onyx_find_country("NEUTRAL"), 2);
  EXPECT_EQ(rules.onyx_find_country("none"), std::nullopt);

  EXPECT_EQ(rules.country_side_index("southland"), (RuleSet::CountrySide{true, 1}));
  // A country without a side reads as a false flag with index 0, or as -1 in the raw form. An
  // unknown country gives no raw value at all.
  EXPECT_EQ(rules.country_side_index("neutral"), (RuleSet::CountrySide{false, 0}));
  EXPECT_EQ(rules.country_side_index_raw("neutral"), -1);
  EXPECT_EQ(rules.country_side_index_raw("nowhere"), std::nullopt);

  EXPECT_EQ(rules.side_index("west"), SideIdx{1});
  EXPECT_EQ(rules.side_name(0), "East");
  EXPECT_EQ(rules.side_name(2), std::nullopt);
}

TEST(RuleSetCountries, OwnerMasksUseTheLowFiveBitsOfTheHouseIndex) {
  RuleSet rules = country_rules();
  // Three countries exist already, so starting at 3 makes the number in each name equal to its
  // index.
  for (int i = 3; i < 40; ++i) add_country(rules, "C" + std::to_string(i), 0);
  struct Case {
    std::string name;
    std::uint32_t mask;
  };
  // The bit is the index modulo 32: 33 gives bit 1, shared with Southland, and 39 gives bit 7.
  // Bits 31 and 30, for an unknown name and the random one, are what -1 and -2 would give under
  // the same masking.
  const std::vector<Case> cases = {
      {"northland", 1u << 0}, {"Dominion", 1u << 1},  {"SOUTHLAND", 1u << 1}, {"Neutral", 1u << 0},  // its parent's bit
      {"nowhere", 1u << 31},  {"<random>", 1u << 30}, {"C33", 1u << 1},       {"C39", 1u << 7},
  };
  for (const auto& c : cases) EXPECT_EQ(rules.country_owner_mask(c.name), c.mask) << c.name;
}

TEST(RuleSetSides, BaseDefensesAndTheOnyxGate) {
  RuleSet rules;
  rules.base_defenses = {std::vector<std::string>{"A"}, {"S"}, {"T"}};
  using V = std::vector<std::string>;
  // Side 0 takes the first list, side 1 the second, and other numbers, negative ones included, the
  // third.
  EXPECT_EQ(rules.base_defense_types(0), V{"A"});
  EXPECT_EQ(rules.base_defense_types(1), V{"S"});
  EXPECT_EQ(rules.base_defense_types(-1), V{"T"});
  EXPECT_EQ(rules.base_defense_types(5), V{"T"});

  rules.registry.side_extensions.resize(4);
  rules.registry.side_extensions[0].base_defenses = V{"OWN"};
  rules.registry.side_extensions[1].eva_voice_index = 3;
  rules.registry.side_extensions[3].tooltip_color = {0x11, 0x22, 0x33};
  EXPECT_EQ(rules.base_defense_types(0), V{"A"});  // Onyx does not play
  EXPECT_EQ(rules.side_eva_voice_index(1), 3);     // no Onyx test
  // The three components fill the upper bytes in reverse, 0x33, 0x22, 0x11, and the lowest byte is
  // 1. A side without an extension gives plain 0, as checked below.
  EXPECT_EQ(rules.side_tooltip_color(3), 0x33221101u);
  EXPECT_EQ(rules.gated_side_extension(1), nullptr);

  rules.onyx_plays = true;
  EXPECT_EQ(rules.base_defense_types(0), V{"OWN"});
  // With Onyx playing, an extension without a list falls back by side number: 3 takes the first
  // list here, while side 2 below takes the third.
  EXPECT_EQ(rules.base_defense_types(3), V{"A"});  // an extension without a list
  EXPECT_EQ(rules.base_defense_types(5), V{"T"});  // no extension
  EXPECT_EQ(rules.base_defense_types(2), V{"T"});
  EXPECT_EQ(rules.side_tooltip_color(4), 0u);
  EXPECT_EQ(rules.side_tooltip_color(-1), 0u);
}

}  // namespace

namespace {

TEST(RuleSetSides, ParadropsTakeTheExtensionsPairOnlyWhole) {
  RuleSet rules;
  rules.general.ally_para_drop = {{"ALLY"}, {1}};
  rules.general.sov_para_drop = {{"SOV"}, {2}};
  rules.general.zudo_para_drop = {{"ZUDO"}, {3}};
  rules.registry.side_extensions.resize(5);
  rules.registry.side_extensions[4].paradrop_types = std::vector<std::string>{"OWN"};
  rules.registry.side_extensions[3].paradrop_types = std::vector<std::string>{"OWN"};
  rules.registry.side_extensions[3].paradrop_num = std::vector<std::int32_t>{9};
  // Keeps two outcomes apart: no value means the rule set has no answer for that side, and an
  // empty string means a drop with no types.
  auto first_type = [&](std::int32_t side) -> std::optional<std::string> {
    const auto drop = rules.side_paradrop(side);
    if (!drop) return std::nullopt;
    return drop->types.empty() ? std::string() : drop->types[0];
  };
  EXPECT_EQ(first_type(1), std::nullopt);  // no Onyx: the caller's retail rule
  // Side 3 has both types and counts, so its own pair is used even before Onyx plays. Side 4 lacks
  // the counts, so its types are ignored as well.
  EXPECT_EQ(first_type(3), "OWN");
  EXPECT_EQ(first_type(4), "ALLY");  // types without counts: the retail pair
  rules.onyx_plays = true;
  EXPECT_EQ(first_type(1), "SOV");
  EXPECT_EQ(first_type(2), "ZUDO");
  EXPECT_EQ(first_type(0), "ALLY");
  EXPECT_EQ(first_type(5), std::nullopt);
  EXPECT_EQ(rules.side_sidebar_zudo_file_names(5), 2);
  EXPECT_EQ(rules.side_sidebar_zudo_file_names(0), 0);
}

TEST(RuleSetTime, C4FramesInTheX87Emulation) {
  struct Case {
    double minutes;
    std::int32_t delay, flash;
  };
  // A minute is 900 frames and fractions are cut off: 0.001 minutes is 0.9 frames and gives 0. The
  // flash takes half the delay, also cut, so 225 gives 112.
  for (const Case c : {Case{0.0, 0, 0}, Case{0.25, 225, 112}, Case{1.0, 900, 450}, Case{0.001, 0, 0}}) {
    RuleSet rules;
    rules.c4_delay = rules::ruleset::general::real(c.minutes);
    EXPECT_EQ(rules.c4_delay_frames(), c.delay) << c.minutes;
    EXPECT_EQ(rules.c4_flash_frames(), c.flash) << c.minutes;
  }
  EXPECT_EQ(rules::ruleset::native_minutes_to_frames(rules::ruleset::general::real(2.5)), 2250);
}

}  // namespace

namespace {

TEST(RuleSetMissiles, BlocksByRocketName) {
  RuleSet rules;
  auto& blocks = rules.missile_spawn;
  auto set = [](rules::missile_spawn::MissileSpawnParams& block, const char* name, std::int32_t pause,
                std::int32_t tilt) {
    block.type_name = name;
    block.pause_frames = pause;
    block.tilt_frames = tilt;
  };
  set(blocks.v3, "LongShot", 10, 5);
  set(blocks.dmisl, "Dart", 3, 4);
  set(blocks.cmisl, "Cruiser", 100, 100);
  EXPECT_EQ(&rules.rocket_block("longshot").params, &blocks.v3);
  EXPECT_EQ(&rules.rocket_block("CRUISER").params, &blocks.cmisl);
  EXPECT_TRUE(rules.rocket_block("CRUISER").cruise);
  EXPECT_EQ(&rules.rocket_block("other").params, &blocks.dmisl);
  EXPECT_FALSE(rules.rocket_block("other").cruise);

  // The wait is the sum of pause and tilt, 10 + 5. The cruise rocket uses the dmisl block instead,
  // 3 + 4 = 7 rather than 200, and an unknown name has no wait although rocket_block answers it
  // with dmisl.
  EXPECT_EQ(rules.spawn_missile_wait_frames("LONGSHOT"), 15);
  EXPECT_EQ(rules.spawn_missile_wait_frames("cruiser"), 7);  // dmisl's frames
  EXPECT_EQ(rules.spawn_missile_wait_frames("other"), std::nullopt);
  blocks.v3.pause_frames = INT32_MAX;
  // Adding the 5 tilt frames would overflow, so the sum stops at the largest value.
  EXPECT_EQ(rules.spawn_missile_wait_frames("LongShot"), INT32_MAX);
}

TEST(RuleSetMissiles, AnAircraftsCustomBlockWhileOnyxPlays) {
  RuleSet rules;
  rules.missile_spawn.cmisl.type_name = "Cruiser";
  ObjectType drone;
  auto& missile = drone.bound.techno_combat.missile.emplace();
  missile.block.type_name = "cruiser";
  missile.block.pause_frames = 8;
  missile.block.tilt_frames = 9;
  add_type(rules, kAircraft, "Drone", drone);
  // Idle is copied before custom is set through the reference into drone, so the two aircraft
  // differ in name and in that switch.
  ObjectType idle = drone;
  idle.bound.techno_combat.missile->custom = false;
  add_type(rules, kAircraft, "Idle", idle);
  missile.custom = true;
  // The switch was set on the local object after it had been added, so the stored entry must be
  // overwritten with it.
  rules.objects[0] = drone;

  EXPECT_EQ(rules.spawn_missile_wait_frames("drone"), std::nullopt);
  EXPECT_EQ(&rules.rocket_block("drone").params, &rules.missile_spawn.dmisl);
  rules.onyx_plays = true;
  EXPECT_EQ(&rules.rocket_block("drone").params, &rules.objects[0].bound.techno_combat.missile->block);
  EXPECT_TRUE(rules.rocket_block("DRONE").cruise);  // the block's name is cmisl's
  // Although it counts as a cruise rocket, a custom block uses its own frames, 8 + 9, and not
  // those of dmisl.
  EXPECT_EQ(rules.spawn_missile_wait_frames("drone"), 17);
  EXPECT_EQ(rules.spawn_missile_wait_frames("idle"), std::nullopt);  // the switch is clear
}

TEST(RuleSetVoxelAnims, ByIdAndName) {
  RuleSet rules;
  rules::voxel_anim_type::VoxelAnimType chunk;
  chunk.name = "Chunk";
  rules.voxel_anim_types.push_back(chunk);
  rules.voxel_anim_names.try_emplace("CHUNK", 0u);
  EXPECT_EQ(rules.voxel_anim_type_id_by_name("chunk"), 0u);
  EXPECT_EQ(rules.voxel_anim_type_id_by_name("chunks"), std::nullopt);
  EXPECT_EQ(rules.voxel_anim_type(0).name, "Chunk");
  // Past the end, the find form returns null, while the direct accessor below ends the process.
  EXPECT_EQ(rules.find_voxel_anim_type(1), nullptr);
  EXPECT_EQ(rules.voxel_anim_type_count(), 1u);
  EXPECT_DEATH((void)rules.voxel_anim_type(1), "indexes the rule set's list");
}

}  // namespace
