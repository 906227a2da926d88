/*
 * Pins the exact byte stream behind the building slot hash, and checks which art values move the
 * slot hash and which the body hash. The expected side is written by hand into a second
 * StateHasher, so a changed order, width, count or terminator shows up as a different result. The
 * art cases build a fresh rule set for each edit and compare both hashes with those of an unedited
 * base.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/art_data.h"
#include "rules/ruleset/config_hash.h"

namespace rules::ruleset::config_hash {
namespace {

using object_type::ObjectCategory;

void add_type(RuleSet& rules, ObjectCategory category, std::string id) {
  object_type::ObjectType type;
  type.category = category;
  // The copy has to come before the next line, which moves id away.
  type.image = id;
  type.id = std::move(id);
  rules.objects.push_back(std::move(type));
}

// Adds neither length nor terminator, so callers write the count or the 0xFF byte themselves.
void write_bytes(StateHasher& h, std::string_view text) {
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::uint64_t slot_config(const RuleSet& rules) {
  StateHasher h;
  hash_building_slot_config(rules, h);
  return h.finish();
}

std::uint64_t body_config(const RuleSet& rules) {
  StateHasher h;
  hash_building_body_config(rules, h);
  return h.finish();
}

TEST(BuildingSlotConfig, ExactBytesOfBuildingsWithoutArt) {
  RuleSet rules;
  add_type(rules, ObjectCategory::Building, "gapowr");
  // The vehicle contributes no bytes: the expected stream holds a building entry and nothing for
  // MTNK.
  add_type(rules, ObjectCategory::Vehicle, "MTNK");
  add_type(rules, ObjectCategory::Building, "GAPOWR");
  rules.objects.back().behaviour.powered = true;

  StateHasher expected;
  // The length of the version tag that follows: "building-slot-config-v1" has 23 characters.
  expected.write_u64(23);
  write_bytes(expected, "building-slot-config-v1");
  // Zero counts for the runtime keys, read states, image states and authored load animations, in
  // that order. An empty list still writes its count.
  for (int list = 0; list < 4; ++list) expected.write_u64(0);
  // One entry for the two spellings, with the later type's values.
  write_bytes(expected, "GAPOWR");
  // 0xFF cannot occur in UTF-8 text, so it marks where a name ends and keeps neighbouring names
  // from running together.
  expected.write_u8(0xFF);
  expected.write_u8(1);
  expected.write_u8(0);
  expected.write_u64(21);
  // Without art each of the 21 slots writes the default flags: powered on, and the other three
  // off.
  for (int slot = 0; slot < 21; ++slot) {
    expected.write_u8(1);
    for (int flag = 0; flag < 3; ++flag) expected.write_u8(0);
  }
  expected.write_u8(0);
  expected.write_u8(0);
  expected.write_u64(0);
  EXPECT_EQ(slot_config(rules), expected.finish());
}

TEST(BuildingSlotConfig, ExactBytesOfTheAnimationNamesAndStates) {
  RuleSet rules;
  rules.anim_runtime_keys = {"FIRE"};
  // The spelling differs from the runtime key on purpose: the states are hashed with the name as
  // stored, "Fire", without folding it to "FIRE".
  rules.anim_type_read_states = {{"Fire", true}};
  object_image::ObjectImageState image;
  image.image = "FLAME";
  rules.anim_type_image_states = {{"Fire", image}};
  rules.authored_load_anims = {"FIRE", "SPARK"};
  art_data::AnimTypeRuntimeConfig fire;
  fire.image = "FLAME";
  ASSERT_TRUE(rules.art_registry.anim_configs.add("FIRE", fire));

  StateHasher expected;
  expected.write_u64(23);
  write_bytes(expected, "building-slot-config-v1");
  const auto name = [&expected](std::string_view text) {
    write_bytes(expected, text);
    expected.write_u8(0xFF);
  };
  expected.write_u64(1);
  name("FIRE");
  expected.write_u64(1);
  name("Fire");
  expected.write_u8(1);
  expected.write_u64(1);
  name("Fire");
  image.hash(expected);
  expected.write_u64(2);
  name("FIRE");
  name("SPARK");
  // The union names each animation once, with its configuration if any.
  name("FIRE");
  // FIRE is in both the runtime keys and the load list but is written once here. The 1 announces
  // the configuration that follows; SPARK has none, so its 0 ends the entry.
  expected.write_i64(1);
  fire.hash(expected);
  name("SPARK");
  expected.write_i64(0);
  EXPECT_EQ(slot_config(rules), expected.finish());
}

TEST(BuildingSlotConfig, ArtValuesReachTheFoldsExceptPowerUpSlots) {
  // Runs the edit on the entry before it is installed, so each result differs from the base by
  // that one value.
  const auto with_art = [](const std::function<void(art_data::ArtEntry&)>& edit) {
    RuleSet rules;
    add_type(rules, ObjectCategory::Building, "GAPOWR");
    art_data::ArtRegistry art = art_data::ArtRegistry::empty();
    art_data::ArtEntry entry;
    entry.anim_frame_ranges = {{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}};
    art_data::BuildingAnimConfig power_up;
    power_up.slot = 1;
    art_data::BuildingAnimConfig named;
    named.slot = 5;
    // Slot 1 is one of the power-up slots 0 to 2, and slot 5 is listed twice to test several
    // configs sharing a slot.
    entry.building_anims = {power_up, named, named};
    edit(entry);
    art.entries.emplace("GAPOWR", entry);
    art.folded_names.emplace("GAPOWR", "GAPOWR");
    // EXPECT is used because ASSERT macros return without a value and cannot stand in a lambda
    // that returns a pair.
    EXPECT_TRUE(rules.install_art_data(std::move(art)).has_value());
    return std::pair(body_config(rules), slot_config(rules));
  };
  const auto base = with_art([](art_data::ArtEntry&) {});
  struct Case {
    const char* name;
    std::function<void(art_data::ArtEntry&)> edit;
    bool body_changes;
    bool slot_changes;
  };
  // The flags give the expected effect on the body hash, then on the slot hash. The last two cases
  // must move neither, which catches a value folded in by mistake.
  const Case cases[] = {
      {"gate stages", [](art_data::ArtEntry& e) { e.gate_stages = 4; }, true, false},
      {"active range", [](art_data::ArtEntry& e) { e.anim_frame_ranges[1][2] = 3; }, true, false},
      {"power flag", [](art_data::ArtEntry& e) { e.power_flags[20].powered_light = true; }, false, true},
      {"delayed fire", [](art_data::ArtEntry& e) { e.is_anim_delayed_fire = true; }, false, true},
      {"silo damage", [](art_data::ArtEntry& e) { e.silo_damage = true; }, false, true},
      {"named slot image", [](art_data::ArtEntry& e) { e.building_anims[2].image = "GLOW"; }, false, true},
      {"second config of a slot", [](art_data::ArtEntry& e) { e.building_anims[1].x = 7; }, false, true},
      {"power-up slot", [](art_data::ArtEntry& e) { e.building_anims[0].image = "GLOW"; }, false, false},
      {"art outside both", [](art_data::ArtEntry& e) { e.extra_light = 9; }, false, false},
  };
  for (const Case& c : cases) {
    const auto [body, slot] = with_art(c.edit);
    EXPECT_EQ(body != base.first, c.body_changes) << c.name;
    EXPECT_EQ(slot != base.second, c.slot_changes) << c.name;
  }

  // Configs of one slot keep the order in which the entry lists them.
  const auto first_moved = with_art([](art_data::ArtEntry& e) { e.building_anims[1].x = 7; });
  const auto second_moved = with_art([](art_data::ArtEntry& e) { e.building_anims[2].x = 7; });
  // Both edits leave the same two configs for slot 5, one with x = 7 and one unchanged, so just
  // their order can separate the hashes.
  EXPECT_NE(first_moved.second, second_moved.second);
}

}  // namespace
}  // namespace rules::ruleset::config_hash
