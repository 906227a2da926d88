/*
 * Checks how a rule set turns names into stored handles, when it relies on them and how it
 * validates them. One fixed set of processed types is built into a rule set, whose tables for
 * weapons, weapon parts and debris carry the serial of the rule set that resolved them. A table
 * with the asking rule set's own serial is used as it stands, while another serial leads to a
 * lookup by name. Building the same layers twice gives equal content under different serials,
 * which is how the tests obtain foreign records. The last test damages one table at a time and
 * expects validation to refuse it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accepting_art_checks.h"
#include "processed_type_support.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/ruleset/rule_set.h"

namespace {

using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;
using rules::ruleset::VoxelAnimTypeId;
using rules::ruleset::WeaponHandle;
using rules_test::add_processed_type;
using util::extension_setting::ExtensionSetting;

// A rifleman and a bunker whose weapons, occupant weapons and debris name
// known, unknown, repeated and differently cased types; weapons whose
// warheads and projectiles have a record or none.
ProcessedRulesLayers armed_layers() {
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(
                    "[InfantryTypes]\n1=Rifleman\n[BuildingTypes]\n1=Bunker\n"
                    "[Warheads]\n1=AP\n2=HE\n"
                    "[Rifleman]\nStrength=1\n[Bunker]\nStrength=1\n"
                    "[AP]\nCellSpread=1\n[HE]\nCellSpread=1\n"
                    "[Gun]\nROF=10\n[Zap]\nROF=10\n[Shell]\nArcing=yes\n")
                    .value();
  layers.helios_inputs.setting = ExtensionSetting::Off;
  layers.zavido_inputs.setting = ExtensionSetting::Off;
  layers.npatch_inputs.setting = ExtensionSetting::Off;

  // Voxel animations are referred to by position: Rock is 0, ROCK is 1 and Shard is 2. The
  // repeated name is there to show that lookups by name stop at 0.
  add_processed_type(layers, RulesTypeFamily::VoxelAnimation, "Rock");
  add_processed_type(layers, RulesTypeFamily::VoxelAnimation, "ROCK");
  add_processed_type(layers, RulesTypeFamily::VoxelAnimation, "Shard");

  // AP is warhead 0, HE is 1 and Lost is 2, the numbers the weapons below refer to. The debris
  // names resolve to 2, nothing and 0, since letter case is ignored and Dust is unknown.
  add_processed_type(layers, RulesTypeFamily::Warhead, "AP").warhead_anim.debris_types = {"shard", "Dust", "ROCK"};
  add_processed_type(layers, RulesTypeFamily::Warhead, "HE");
  add_processed_type(layers, RulesTypeFamily::Warhead, "Lost");  // no record
  add_processed_type(layers, RulesTypeFamily::Projectile, "Shell");
  add_processed_type(layers, RulesTypeFamily::Projectile, "Missing");  // no record

  auto& gun = add_processed_type(layers, RulesTypeFamily::Weapon, "Gun");
  // Position 0 in both lists, so Gun is tied to AP and Shell, which have records.
  gun.weapon.warhead = 0;
  gun.weapon.projectile = 0;
  auto& zap = add_processed_type(layers, RulesTypeFamily::Weapon, "Zap");
  // Positions 2 and 1 are Lost and Missing, so both of Zap's parts must end up empty.
  zap.weapon.warhead = 2;
  zap.weapon.projectile = 1;

  auto& rifleman = add_processed_type(layers, RulesTypeFamily::Infantry, "Rifleman");
  // The base slots hold one weapon in two spellings and an unknown name; the elite slots use the
  // first and the last of the eighteen, so a shifted or shortened list would show.
  rifleman.weapon_slots.base[0] = "Gun";
  rifleman.weapon_slots.base[1] = "gun";
  rifleman.weapon_slots.base[2] = "Phaser";
  rifleman.weapon_slots.elite[0] = "Zap";
  rifleman.weapon_slots.elite[17] = "ZAP";
  // Resolves to 0, 2, nothing, 2: unknown names keep their place and repeats are not merged.
  rifleman.techno_references.debris_types = {"rock", "Shard", "Pebble", "Shard"};

  auto& bunker = add_processed_type(layers, RulesTypeFamily::Building, "Bunker");
  // The normal occupant weapon is known and the elite one is not, so one handle is filled and the
  // other stays empty.
  bunker.techno_references.occupy_weapon = "Zap";
  bunker.techno_references.elite_occupy_weapon = "Blaster";
  return layers;
}

RuleSet build(const ProcessedRulesLayers& layers) {
  static const rules_test::AcceptingChecks kAccepting;
  auto rules = RuleSet::from_processed_rules(layers, kAccepting);
  EXPECT_TRUE(rules.has_value()) << rules.error().message();
  return std::move(*rules);
}

const ObjectType& object(const RuleSet& rules, std::string_view name) {
  const ObjectType* found = rules.object(name);
  if (found == nullptr) ADD_FAILURE() << name;
  return *found;
}

// Reduces handles to list positions for comparison with plain numbers. Empty slots stay in place,
// so an entry still stands for the slot of the same number.
std::vector<std::optional<std::uint32_t>> indices(const std::vector<std::optional<WeaponHandle>>& handles) {
  std::vector<std::optional<std::uint32_t>> out;
  for (const auto& handle : handles) out.push_back(handle ? std::optional(handle->index) : std::nullopt);
  return out;
}

template <class Handle>
std::optional<std::uint32_t> index_of(const std::optional<Handle>& handle) {
  return handle ? std::optional(handle->index) : std::nullopt;
}

using Ids = std::vector<std::optional<VoxelAnimTypeId>>;

// Copies the viewed entries into a vector, as a span cannot be compared by value.
Ids ids(std::span<const std::optional<VoxelAnimTypeId>> view) { return Ids(view.begin(), view.end()); }

TEST(RuleSetHandleTables, ProjectionResolvesEveryNameOrLeavesItEmpty) {
  const RuleSet rules = build(armed_layers());
  // The positions are asked for rather than written down, so the test does not depend on the order
  // of the weapon list.
  const std::uint32_t gun = rules.weapon_handle("Gun")->index;
  const std::uint32_t zap = rules.weapon_handle("Zap")->index;

  // Slots keep their count and order; a lower-case name finds its weapon by
  // the case-insensitive scan, an unknown one stays empty.
  const ObjectType& rifleman = object(rules, "Rifleman");
  const auto& weapons = rifleman.type_weapons;
  EXPECT_EQ(weapons.serial, rules.serial());
  // Eighteen empty slots to start from; with 0 and 1 filled, slot 2 must be empty because Phaser
  // is unknown.
  std::vector<std::optional<std::uint32_t>> expected(18);
  expected[0] = gun;
  expected[1] = gun;
  EXPECT_EQ(indices(weapons.weapons), expected);
  expected = std::vector<std::optional<std::uint32_t>>(18);
  expected[0] = zap;
  expected[17] = zap;
  EXPECT_EQ(indices(weapons.elite_weapons), expected);
  EXPECT_EQ(weapons.occupy_weapon, std::nullopt);

  const ObjectType& bunker = object(rules, "Bunker");
  EXPECT_EQ(index_of(bunker.type_weapons.occupy_weapon), zap);
  EXPECT_EQ(bunker.type_weapons.elite_occupy_weapon, std::nullopt);

  // A debris name repeated in other letter case is the first voxel
  // animation of that name.
  EXPECT_EQ(rifleman.resolved_debris.types, (Ids{0, 2, std::nullopt, 2}));
  EXPECT_EQ(rifleman.resolved_debris.serial, rules.serial());
  EXPECT_TRUE(bunker.resolved_debris.types.empty());

  // A weapon's warhead or projectile without a record is empty.
  const auto& gun_parts = rules.weapons[gun].weapon_parts;
  EXPECT_EQ(index_of(gun_parts.warhead), rules.warhead_handle("AP")->index);
  EXPECT_EQ(index_of(gun_parts.projectile), rules.projectile_handle("Shell")->index);
  EXPECT_EQ(rules.weapons[zap].weapon_parts.warhead, std::nullopt);
  EXPECT_EQ(rules.weapons[zap].weapon_parts.projectile, std::nullopt);
  // Zap's table carries the serial though both handles are empty. That marks the names as already
  // resolved to nothing, as opposed to not resolved here.
  EXPECT_EQ(rules.weapons[zap].weapon_parts.serial, rules.serial());

  const auto& ap = *rules.warhead("AP");
  EXPECT_EQ(ap.resolved_debris.types, (Ids{2, std::nullopt, 0}));
  EXPECT_TRUE(rules.warhead("HE")->resolved_debris.types.empty());
  // A record without debris still gets the serial, so its empty list counts as this rule set's
  // answer.
  EXPECT_EQ(rules.warhead("HE")->resolved_debris.serial, rules.serial());
  EXPECT_TRUE(rules.validate_resolved_handles().has_value());
}

TEST(RuleSetHandleTables, DebrisOfOwnRecordsIsBorrowedOtherRecordsResolveAfresh) {
  const ProcessedRulesLayers layers = armed_layers();
  const RuleSet first = build(layers);
  const RuleSet second = build(layers);
  // The rest of the test needs two rule sets that differ in serial although they come from the
  // same layers.
  ASSERT_NE(first.serial(), second.serial());

  const ObjectType& own = object(first, "Rifleman");
  const auto borrowed = first.object_debris_types(own);
  EXPECT_TRUE(borrowed.is_borrowed());
  // Equal data pointers prove that the view looks into the record's own table and is no copy, so
  // the record must outlive the view.
  EXPECT_EQ(borrowed.view().data(), own.resolved_debris.types.data());

  // The second rule set's record is foreign to the first, and so is a copy
  // whose stored table was made elsewhere: both resolve by name.
  const auto foreign = first.object_debris_types(object(second, "Rifleman"));
  EXPECT_FALSE(foreign.is_borrowed());
  EXPECT_EQ(ids(foreign.view()), (Ids{0, 2, std::nullopt, 2}));
  // Position 7 lies beyond the three voxel animations. Had the stored table been used, it would
  // show up here instead of the result by name.
  ObjectType stale = own;
  stale.resolved_debris = {{7}, first.serial() + 100};
  EXPECT_EQ(ids(first.object_debris_types(stale).view()), (Ids{0, 2, std::nullopt, 2}));
  // A record that was never part of a rule set, with debris named after it was made; SHARD is
  // found as position 2.
  ObjectType fresh = ObjectType::from_ini_section("Rubble", rules::ini_parser::IniSection::empty(),
                                                  rules::object_type::ObjectCategory::Vehicle);
  fresh.debris_types = {"SHARD"};
  EXPECT_EQ(ids(first.object_debris_types(fresh).view()), (Ids{2}));

  const auto& ap = *first.warhead("AP");
  EXPECT_TRUE(first.warhead_debris_types(ap).is_borrowed());
  // Warheads follow the same rule: AP of the second rule set is resolved by name against the first
  // one's list.
  const auto other_ap = first.warhead_debris_types(*second.warhead("AP"));
  EXPECT_FALSE(other_ap.is_borrowed());
  EXPECT_EQ(ids(other_ap.view()), (Ids{2, std::nullopt, 0}));
}

TEST(RuleSetHandleTables, WeaponPartsAnswerByTableForOwnWeaponsAndByNameOtherwise) {
  const ProcessedRulesLayers layers = armed_layers();
  const RuleSet rules = build(layers);
  const RuleSet other = build(layers);
  const auto& gun = *rules.weapon("Gun");
  // Pointers are compared, so the answer has to be the rule set's own record and not merely an
  // equal one.
  EXPECT_EQ(rules.weapon_warhead(gun), rules.warhead("AP"));
  EXPECT_EQ(rules.weapon_projectile(gun), rules.projectile("Shell"));

  // Resolved here without a handle: nothing, whatever the weapon names now.
  auto renamed = *rules.weapon("Zap");
  renamed.warhead = "AP";
  renamed.projectile = "Shell";
  EXPECT_EQ(rules.weapon_warhead(renamed), nullptr);
  EXPECT_EQ(rules.weapon_projectile(renamed), nullptr);

  // Resolved by another rule set: the names, letter case ignored.
  auto foreign = *other.weapon("Zap");
  foreign.warhead = "he";
  EXPECT_EQ(rules.weapon_warhead(foreign), rules.warhead("HE"));
  EXPECT_EQ(rules.weapon_projectile(foreign), nullptr);
  // Gun was resolved by the other rule set, yet the answer is the AP record of the asking one.
  EXPECT_EQ(rules.weapon_warhead(*other.weapon("Gun")), rules.warhead("AP"));
}

TEST(RuleSetHandleTables, ValidationRefusesTablesThatDoNotFitTheLists) {
  // A case damages one table of a good rule set; its message is the part that follows the prefix
  // common to these errors.
  struct Case {
    std::string_view what;
    std::function<void(RuleSet&)> corrupt;
    std::string_view message;
  };
  // These helpers return references into the rule set, so that a case changes the stored record
  // and not a copy.
  const auto rifleman = [](RuleSet& rules) -> ObjectType& {
    return rules.objects[rules.type_handle("Rifleman")->index];
  };
  const auto gun = [](RuleSet& rules) -> auto& { return rules.weapons[rules.weapon_handle("Gun")->index]; };
  const auto ap = [](RuleSet& rules) -> auto& { return rules.warheads[rules.warhead_handle("AP")->index]; };
  // The bad positions mostly sit just past the end: weapon 2 of two, debris 3 of three, projectile
  // 1 of one, warhead 2 of two. Two cases fail on length instead: a slot list with seventeen
  // entries, and a debris list with one entry more than the warhead has names, although the added
  // 0 is a valid position. The remaining two change a serial.
  const Case cases[] = {
      {"slot weapon", [&](RuleSet& r) { rifleman(r).type_weapons.weapons[0]->index = 99; },
       "object type 'Rifleman' names a weapon outside the weapon list"},
      {"occupant weapon", [&](RuleSet& r) { rifleman(r).type_weapons.elite_occupy_weapon = r.issue<WeaponHandle>(2); },
       "object type 'Rifleman' names a weapon outside the weapon list"},
      {"short slot list", [&](RuleSet& r) { rifleman(r).type_weapons.elite_weapons.pop_back(); },
       "object type 'Rifleman' names a weapon outside the weapon list"},
      {"foreign table", [&](RuleSet& r) { rifleman(r).type_weapons.serial = 0; },
       "object type 'Rifleman' holds handles of another rule set"},
      {"object debris", [&](RuleSet& r) { rifleman(r).resolved_debris.types[2] = 3; },
       "object type 'Rifleman' names a debris type outside the voxel animation list"},
      {"projectile", [&](RuleSet& r) { gun(r).weapon_parts.projectile->index = 1; },
       "weapon 'Gun' names a warhead or projectile outside the rule set's lists"},
      {"warhead", [&](RuleSet& r) { gun(r).weapon_parts.warhead->index = 2; },
       "weapon 'Gun' names a warhead or projectile outside the rule set's lists"},
      {"foreign parts", [&](RuleSet& r) { gun(r).weapon_parts.serial += 1; },
       "weapon 'Gun' holds handles of another rule set"},
      {"warhead debris", [&](RuleSet& r) { ap(r).resolved_debris.types.push_back(0); },
       "warhead 'AP' names a debris type outside the voxel animation list"},
  };
  const ProcessedRulesLayers layers = armed_layers();
  for (const Case& c : cases) {
    // Built anew for each case, so that damage from one case cannot cause the refusal expected in
    // the next.
    RuleSet rules = build(layers);
    c.corrupt(rules);
    const auto valid = rules.validate_resolved_handles();
    // Stops the test when validation passes, as there would be no error to read the message from.
    ASSERT_FALSE(valid.has_value()) << c.what;
    EXPECT_EQ(valid.error().message(), "Invalid saved Rules state: " + std::string(c.message)) << c.what;
  }
}

}  // namespace
