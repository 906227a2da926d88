/*
 * Checks how processed types are constructed, found and given starting values, and how the smaller
 * records kept with them are applied, read and hashed. A construction test hands one set of
 * families, order and events to find_or_construct_type, gets back an index into a family's list
 * and reads the type through it. Some starting values depend on the Onyx mode, which a local
 * object sets up before the first construction; it is not passed to the calls. The later tests
 * need no table: they fill a record by hand, run it, and compare the result with expected or
 * earlier values.
 */
#include "rules/native_processing/processed_type.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "log_capture.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/state_hasher.h"

namespace {

using namespace rules::native_processing::processed_type;
using rules::onyx_switch::OnyxWay;
using F64 = util::native_x87::NativeF64Bits;

// The three containers that belong to one run of construction. An entry of order names a family
// and an index into that family's list, so order means something only beside the families it was
// built with.
struct Table {
  FamiliesTable families;
  TechnoTypeOrder order;
  ConstructionEvents events;
  // Gives the index of the type found under this name or of one newly appended; indices count
  // separately in each family.
  std::size_t add(RulesTypeFamily family, std::string_view name) {
    return find_or_construct_type(families, order, events, family, name);
  }
  ProcessedType& at(RulesTypeFamily family, std::size_t index) { return read_member(families, family, index); }
};

TEST(RulesTypeFamily, NamesOrderAndCategories) {
  struct Case {
    RulesTypeFamily family;
    std::uint32_t number;
    std::string_view name;
  };
  // The numbers are not free to change: the saved bytes hold them as the family index, Weapon as
  // 0F 00 00 00 for example, and sorting by family follows them.
  const Case cases[] = {{RulesTypeFamily::Country, 0, "Country"},
                        {RulesTypeFamily::SuperWeapon, 3, "SuperWeapon"},
                        {RulesTypeFamily::Building, 7, "Building"},
                        {RulesTypeFamily::Infantry, 10, "Infantry"},
                        {RulesTypeFamily::VoxelAnimation, 12, "VoxelAnimation"},
                        {RulesTypeFamily::ParticleSystem, 14, "ParticleSystem"},
                        {RulesTypeFamily::Projectile, 16, "Projectile"}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(c.family), c.number);
    EXPECT_EQ(family_name(c.family), c.name);
  }
  auto sorted = std::vector<RulesTypeFamily>{RulesTypeFamily::Infantry, RulesTypeFamily::Projectile,
                                             RulesTypeFamily::Aircraft, RulesTypeFamily::Country};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<RulesTypeFamily>{RulesTypeFamily::Country, RulesTypeFamily::Aircraft,
                                                  RulesTypeFamily::Infantry, RulesTypeFamily::Projectile}));
  using rules::object_type::ObjectCategory;
  EXPECT_EQ(from_object_category(ObjectCategory::Infantry), RulesTypeFamily::Infantry);
  EXPECT_EQ(from_object_category(ObjectCategory::Vehicle), RulesTypeFamily::Vehicle);
  EXPECT_EQ(from_object_category(ObjectCategory::Aircraft), RulesTypeFamily::Aircraft);
  EXPECT_EQ(from_object_category(ObjectCategory::Building), RulesTypeFamily::Building);
  EXPECT_EQ(construction_kind(RulesTypeFamily::VoxelAnimation), NativeTypeConstructionKind::VoxelAnimation);
  EXPECT_EQ(construction_kind(RulesTypeFamily::ParticleSystem), NativeTypeConstructionKind::ParticleSystem);
  // The two enumerations number differently: Projectile is 16 as a family but 15 as a construction
  // kind, so one cannot be cast to the other. Particle has no kind at all, and its construction
  // records no event.
  EXPECT_EQ(static_cast<int>(*construction_kind(RulesTypeFamily::Projectile)), 15);
  EXPECT_FALSE(construction_kind(RulesTypeFamily::Particle));
}

// The constructor is given no family, so these are the values before find_or_construct_type adds
// those of the family and mode. The armor id shows it: 0 here, but 6 for a newly constructed
// terrain type.
TEST(ProcessedType, NewRecordStartingValues) {
  const ProcessedType t("MTNK");
  EXPECT_EQ(t.native_stored_id, "MTNK");
  EXPECT_EQ(t.body.name(), "MTNK");
  EXPECT_FALSE(t.body.has_entries());
  EXPECT_EQ(t.object_image.image, "MTNK");
  EXPECT_EQ(t.threat_coefficients.values, (std::array<F64, 5>{}));
  EXPECT_EQ(t.warhead_verses, (std::array<F64, 11>{kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne}));
  EXPECT_EQ(t.tech_level, 255);
  EXPECT_EQ(t.country_side_index, -1);
  EXPECT_TRUE(t.cloak_allowed);
  EXPECT_EQ(t.overlay_damage_levels, 1);
  EXPECT_EQ(t.lepton_mind_control_offset, 70);
  EXPECT_EQ(t.aircraft_trailer.spawn_delay, 3);
  EXPECT_FALSE(t.aircraft_trailer.animation);
  EXPECT_EQ(t.unit_speed_type, rules::locomotor_type::SpeedType::Invalid);
  EXPECT_EQ(t.particle_system_behavior, rules::particle_system_type::ParticleSystemBehavesLike::Unknown);
  EXPECT_EQ(t.curtain_modifiers, (std::array<F64, 2>{kOne, kOne}));
  EXPECT_EQ(t.voxel_anim_angular_velocities[0].bits(), 0u);
  // Compared as 64 raw bits, so that even a difference in the last binary place fails.
  EXPECT_EQ(t.voxel_anim_angular_velocities[1].bits(), 0x3FC656ED1CE64946ull);
  EXPECT_EQ(t.armor_id.value, 0u);
  EXPECT_FALSE(t.factory_owners || t.explicit_factory || t.onyx_side || t.emp_type || t.terrain_type_read_state ||
               t.infantry_sequence_bank || t.onyx_verses);
  // Read states.
  EXPECT_FALSE(t.weapon.projectile || t.weapon.warhead);
  EXPECT_EQ(t.weapon.speed + t.weapon.range_leptons + t.weapon.damage, 0);
  EXPECT_FALSE(t.weapon.onyx_bolt_particle_system.has_value());
  EXPECT_EQ(t.weapon.onyx_cursors.attack, 20);
  EXPECT_EQ(t.weapon.onyx_cursors.attack_out_of_range, 21);
  EXPECT_FALSE(t.warhead_anim.conventional || t.warhead_anim.em_effect || t.warhead_anim.sparky);
  EXPECT_TRUE(t.warhead_anim.anim_list.empty() && t.warhead_anim.debris_types.empty() && !t.warhead_anim.web);
  // Reference sets and weapon slots.
  EXPECT_EQ(t.techno_references, TechnoTypeReferences{});
  EXPECT_EQ(t.anim_references, AnimTypeReferences{});
  EXPECT_EQ(t.voxel_anim_references, VoxelAnimTypeReferences{});
  EXPECT_EQ(t.weapon_slots.turret_count + t.weapon_slots.weapon_count, 0);
  EXPECT_TRUE(std::all_of(t.weapon_slots.base.begin(), t.weapon_slots.base.end(), [](auto& s) { return !s; }));
  EXPECT_TRUE(std::all_of(t.weapon_slots.elite.begin(), t.weapon_slots.elite.end(), [](auto& s) { return !s; }));
  // The default country state is the unknown country's.
  EXPECT_EQ(t.country_veterancy.onyx.loading.palette, "mplsobs.pal");
  EXPECT_EQ(t.country_veterancy.onyx.presentation.flag, "rani.pcx");
}

TEST(ProcessedType, ImageNameKeepsTwentyFourCharacters) {
  const ProcessedType long_name("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  // The constructor keeps all 30 characters as the id and cuts only the image name. The id is cut
  // when the type is added to a family's list, as LongNamesAreCutAndConstructAgain shows.
  EXPECT_EQ(long_name.native_stored_id.size(), 30u);
  EXPECT_EQ(long_name.object_image.image, "ABCDEFGHIJKLMNOPQRSTUVWX");
  // The 24th character is two bytes long: the cut keeps it whole.
  const std::string name = std::string(23, 'A') + "\xC3\xA4" + "BC";
  // 23 letters and the two-byte character are 24 characters in 25 bytes. A cut after 24 bytes
  // would leave half a character.
  EXPECT_EQ(ProcessedType(name).object_image.image, std::string(23, 'A') + "\xC3\xA4");
  // The braces matter: with parentheses around std::string() the line would declare a function.
  const ProcessedType empty{std::string()};
  EXPECT_EQ(empty.native_stored_id, "");
  EXPECT_EQ(empty.body.name(), "");
  EXPECT_EQ(empty.object_image.image, "");
}

TEST(ProcessedType, CopiesAreDeep) {
  ProcessedType original("E1");
  original.body.set("Cost", "100");
  original.tiberium_debris = {"A"};
  ProcessedType copy = original;
  // The copy changes an existing entry and grows a list, so storage shared with the original would
  // show in either check.
  copy.body.set("Cost", "200");
  copy.tiberium_debris.push_back("B");
  EXPECT_EQ(*original.body.get("Cost"), "100");
  EXPECT_EQ(original.tiberium_debris.size(), 1u);
}

TEST(TypeConstruction, FindsByFoldedNameAndAppendsInOrder) {
  const OnyxWay way(OnyxWay::mode_of(false));
  Table t;
  EXPECT_FALSE(find_existing_type(t.families, RulesTypeFamily::Vehicle, "MTNK"));
  EXPECT_EQ(t.add(RulesTypeFamily::Vehicle, "MTNK"), 0u);
  EXPECT_EQ(t.add(RulesTypeFamily::Vehicle, "mtnk"), 0u);
  EXPECT_EQ(t.add(RulesTypeFamily::Vehicle, "HTNK"), 1u);
  // The same name in another family is a type of its own, and its index starts again from 0.
  EXPECT_EQ(t.add(RulesTypeFamily::Infantry, "MTNK"), 0u);
  EXPECT_EQ(t.add(RulesTypeFamily::Vehicle, "\xC3\x84"), 2u);  // Ä and ä differ
  EXPECT_EQ(t.add(RulesTypeFamily::Vehicle, "\xC3\xA4"), 3u);
  EXPECT_EQ(t.add(RulesTypeFamily::Vehicle, ""), 4u);
  EXPECT_EQ(find_existing_type(t.families, RulesTypeFamily::Vehicle, ""), 4u);
  // Seven adds give six entries, since mtnk found MTNK. The order is that of construction across
  // the families, so the infantry type stands third, between vehicles 1 and 2.
  EXPECT_EQ(t.order, (TechnoTypeOrder{{RulesTypeFamily::Vehicle, 0},
                                      {RulesTypeFamily::Vehicle, 1},
                                      {RulesTypeFamily::Infantry, 0},
                                      {RulesTypeFamily::Vehicle, 2},
                                      {RulesTypeFamily::Vehicle, 3},
                                      {RulesTypeFamily::Vehicle, 4}}));
  ASSERT_EQ(t.events.size(), 6u);
  EXPECT_EQ(t.events[2], (NativeTypeConstructionEvent{"MTNK", NativeTypeConstructionKind::Infantry}));
  // Particles record no event and join no order.
  t.add(RulesTypeFamily::Particle, "Spark");
  EXPECT_EQ(t.events.size(), 6u);
  EXPECT_EQ(t.order.size(), 6u);
  EXPECT_FALSE(find_existing_type(t.families, RulesTypeFamily::Weapon, "MTNK"));
}

TEST(TypeConstruction, LongNamesAreCutAndConstructAgain) {
  auto& logs = rules_test::capture_logs();
  // Drops the lines logged before this test, so that the count at the end holds only its own
  // warnings.
  logs.take();
  const OnyxWay way(OnyxWay::mode_of(false));
  Table t;
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  EXPECT_EQ(t.add(RulesTypeFamily::Warhead, name), 0u);
  EXPECT_EQ(t.at(RulesTypeFamily::Warhead, 0).native_stored_id, "ABCDEFGHIJKLMNOPQRSTUVWX");
  // The full name never matches its stored form: a further type.
  EXPECT_EQ(t.add(RulesTypeFamily::Warhead, name), 1u);
  EXPECT_EQ(t.at(RulesTypeFamily::Warhead, 1).native_stored_id, "ABCDEFGHIJKLMNOPQRSTUVWX");
  // Both types now have the same stored id, and a name that fits, here in lower case, finds the
  // first of them. At exactly 24 characters it brings no warning, which leaves the two from the
  // constructions.
  EXPECT_EQ(t.add(RulesTypeFamily::Warhead, "abcdefghijklmnopqrstuvwx"), 0u);
  const auto lines = logs.take();
  const auto warnings = std::count_if(lines.begin(), lines.end(), [](const auto& line) {
    return line.level == util::log::Level::Warn && line.message.find("longer than 24 characters") != std::string::npos;
  });
  EXPECT_EQ(warnings, 2);
}

TEST(TypeConstruction, StartingValuesByFamilyAndOnyxWay) {
  for (const bool onyx : {false, true}) {
    SCOPED_TRACE(onyx);
    const OnyxWay way(OnyxWay::mode_of(onyx));
    Table t;
    // Each type in this loop goes into a family of its own. References into the lists are held
    // across the later adds, and growing the same list could move its elements.
    const ProcessedType& building = t.at(RulesTypeFamily::Building, t.add(RulesTypeFamily::Building, "GAPOWR"));
    const ProcessedType& vehicle = t.at(RulesTypeFamily::Vehicle, t.add(RulesTypeFamily::Vehicle, "MTNK"));
    EXPECT_EQ(building.explicit_factory.has_value(), onyx);
    EXPECT_EQ(building.factory_owners.has_value(), onyx);
    EXPECT_EQ(vehicle.factory_owners.has_value(), onyx);
    EXPECT_FALSE(vehicle.explicit_factory);
    EXPECT_EQ(vehicle.emp_type.has_value(), onyx);
    EXPECT_EQ(vehicle.promotion_abilities.has_value(), onyx);
    EXPECT_EQ(vehicle.self_attach_effect.has_value(), onyx);
    if (onyx) {
      EXPECT_EQ(vehicle.emp_type->threshold, -1);
      EXPECT_EQ(vehicle.emp_type->modifier, kOne);
      EXPECT_FALSE(vehicle.emp_type->sparkles || vehicle.emp_type->immune);
      EXPECT_EQ(vehicle.self_attach_effect->firepower, kOne);
      EXPECT_EQ(vehicle.self_attach_effect->duration, 0);
      EXPECT_EQ(*vehicle.factory_owners, OnyxFactoryOwners{});
      EXPECT_EQ(building.explicit_factory->phase, 0);
    }
    const ProcessedType& terrain = t.at(RulesTypeFamily::Terrain, t.add(RulesTypeFamily::Terrain, "TREE01"));
    EXPECT_EQ(terrain.armor_id.value, 6u);
    ASSERT_TRUE(terrain.terrain_type_read_state);
    EXPECT_EQ(terrain.terrain_type_read_state->strength, -1);
    EXPECT_TRUE(terrain.terrain_type_read_state->is_logic);
    // Comparing with an optional that holds false tells a bound that was set to false from one
    // that is absent.
    EXPECT_EQ(terrain.terrain_type_read_state->occupy_list_bound, std::optional<bool>(false));
    const ProcessedType& warhead = t.at(RulesTypeFamily::Warhead, t.add(RulesTypeFamily::Warhead, "AP"));
    EXPECT_EQ(warhead.onyx_verses.has_value(), onyx);
    if (onyx) {
      ASSERT_EQ(warhead.onyx_verses->entries.size(), 11u);
      for (const auto& v : warhead.onyx_verses->entries) {
        EXPECT_EQ(v.multiplier, kOne);
        EXPECT_TRUE(v.force_fire && v.retaliate && v.passive_acquire);
      }
      EXPECT_TRUE(warhead.onyx_warhead);
    }
    const ProcessedType& side = t.at(RulesTypeFamily::Side, t.add(RulesTypeFamily::Side, "Ash"));
    EXPECT_EQ(side.onyx_side.has_value(), onyx);
    const ProcessedType& country = t.at(RulesTypeFamily::Country, t.add(RulesTypeFamily::Country, "AMERICANS"));
    // With Onyx, AMERICANS gets values of its own; without it, the country keeps those of the
    // unknown country from the constructor.
    EXPECT_EQ(country.country_veterancy.onyx.loading.palette, onyx ? "mplsu.pal" : "mplsobs.pal");
    EXPECT_EQ(country.country_veterancy.onyx.presentation.flag, onyx ? "usai.pcx" : "rani.pcx");
    const ProcessedType& infantry = t.at(RulesTypeFamily::Infantry, t.add(RulesTypeFamily::Infantry, "E1"));
    ASSERT_TRUE(infantry.infantry_sequence_bank);
    EXPECT_EQ(infantry.infantry_sequence_bank->records.size(), 42u);
  }
}

// The suite's name ends in DeathTest, which makes GoogleTest run it before the ordinary suites.
// Each dying statement runs in a child process, so the table here is untouched by it.
TEST(TypeConstructionDeathTest, ReadMemberOutsideItsList) {
  Table t;
  EXPECT_DEATH(t.at(RulesTypeFamily::Weapon, 0), "a pass's member index comes from its family's list");
  t.add(RulesTypeFamily::Weapon, "M60");
  EXPECT_DEATH(t.at(RulesTypeFamily::Weapon, 1), "inside its family's list");
}

TEST(References, TechnoReferencesReplaceObjectTypeAttributes) {
  rules::object_type::ObjectType type;
  // Old values are filled in first, so that the checks can show that an absent reference clears
  // them instead of leaving them.
  type.debris_types = {"OLD"};
  type.death_weapon = "Old";
  type.conversion_on_land = rules::superweapon_type::TechnoTypeReference{};
  TechnoTypeReferences refs;
  refs.death_weapon = "NukeWeapon";
  refs.convert_water =
      rules::superweapon_type::TechnoTypeReference{rules::object_type::ObjectCategory::Vehicle, "Boat"};
  refs.convert_script = rules::superweapon_type::TechnoTypeReference{rules::object_type::ObjectCategory::Building, "X"};
  refs.apply_to(type);
  EXPECT_TRUE(type.debris_types.empty());
  EXPECT_EQ(type.death_weapon, "NukeWeapon");
  EXPECT_EQ(type.conversion_on_water->id, "Boat");
  EXPECT_FALSE(type.conversion_on_land);
  EXPECT_EQ(type.script_conversion->id, "X");
  EXPECT_EQ(rules::object_type::ObjectType::surface_conversion(type, true)->id, "Boat");
}

TEST(References, AnimReferencesUpperCaseAllButTheWeapon) {
  rules::art_data::AnimTypeRuntimeConfig config;
  config.next = "STALE";
  AnimTypeReferences refs;
  // Only ASCII letters are raised: the two bytes of the last character come through unchanged,
  // which keeps the text valid UTF-8.
  refs.spawns = "smoke\xC3\xA4";
  refs.weapon = "MixedCase";
  refs.apply_to(config);
  EXPECT_FALSE(config.next);
  EXPECT_EQ(config.spawns, "SMOKE\xC3\xA4");
  EXPECT_EQ(config.weapon, "MixedCase");
  VoxelAnimTypeReferences voxel;
  voxel.warhead = "he";
  rules::voxel_anim_type::VoxelAnimType voxel_type;
  voxel_type.spawns = "stale";
  voxel.apply_to(voxel_type);
  EXPECT_EQ(voxel_type.warhead, "he");
  EXPECT_FALSE(voxel_type.spawns);
}

TEST(References, AnimReferenceHashFoldsInTheRecordedOrder) {
  auto hash_of = [](const AnimTypeReferences& refs) {
    util::state_hasher::StateHasher h;
    refs.hash(h);
    return h.finish();
  };
  auto expected_of = [](auto&& steps) {
    util::state_hasher::StateHasher h;
    steps(h);
    return h.finish();
  };
  // A present text is folded as a 1, its bytes and a closing FF. That byte never occurs in UTF-8,
  // so one text cannot run into the next: AB before C differs from A before BC.
  auto text = [](util::state_hasher::StateHasher& h, std::string_view s) {
    h.write_isize(1);
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    h.write_u8(0xFF);
  };
  auto ten_zeros = [](util::state_hasher::StateHasher& h) {
    for (int i = 0; i < 10; ++i) h.write_isize(0);
  };
  // Ten fields are folded even when absent, each as 0. The weapon and the sound after it join only
  // when needed: a weapon alone adds its text and nothing for the absent sound, but a sound alone
  // needs a 0 for the weapon before it. Without that 0 the same text in either field would give
  // one hash.
  EXPECT_EQ(hash_of({}), expected_of(ten_zeros));
  AnimTypeReferences weapon_only;
  weapon_only.weapon = "Gun";
  EXPECT_EQ(hash_of(weapon_only), expected_of([&](auto& h) {
              ten_zeros(h);
              text(h, "Gun");
            }));
  AnimTypeReferences expire_only;
  expire_only.expire_sound = "Boom";
  EXPECT_EQ(hash_of(expire_only), expected_of([&](auto& h) {
              ten_zeros(h);
              h.write_isize(0);
              text(h, "Boom");
            }));
}

TEST(WeaponSlots, PrismSlotSkipsPrimarySecondaryAndExtras) {
  WeaponSlots slots;
  EXPECT_EQ(slots.unused_prism_slot(false), 2u);
  slots.base[2] = "A";
  EXPECT_EQ(slots.unused_prism_slot(false), 3u);
  EXPECT_EQ(slots.unused_prism_slot(true), 2u);
  for (std::size_t i = 2; i < kWeaponSlotCount; ++i) slots.base[i] = "W";
  // Slot 0 and an extra slot are free here, and yet nothing is found: the search covers only slot
  // 2 up to the last regular one.
  slots.base[0].reset();
  slots.extra_base = {std::nullopt};
  EXPECT_FALSE(slots.unused_prism_slot(false));
}

class FactoryRecords : public ::testing::Test {
 protected:
  static rules::ini_parser::IniSection section(
      std::initializer_list<std::pair<std::string_view, std::string_view>> kv) {
    rules::ini_parser::IniSection s("GAWEAP");
    for (const auto& [k, v] : kv) s.set(k, v);
    return s;
  }
  // Knows two countries, in any letter case, and gives nothing for other names. The two indices
  // differ, so that the order of a resulting list can be seen.
  CountryLookup countries = [](std::string_view text) -> std::optional<rules::ruleset::CountryIdx> {
    if (util::ascii::equals_ignore_case(text, "Americans")) return rules::ruleset::CountryIdx{0};
    if (util::ascii::equals_ignore_case(text, "Russians")) return rules::ruleset::CountryIdx{8};
    return std::nullopt;
  };
  // What the building lookup below answers; no value means an absent key, which leaves the old
  // list alone. The lookup captures the fixture and not the answer, so a test can change the
  // answer between two passes.
  std::optional<std::vector<std::int32_t>> built_at_answer;
  BuildingListLookup buildings = [this](std::string_view key) {
    EXPECT_EQ(key, "BuiltAt");
    return built_at_answer;
  };
};

TEST_F(FactoryRecords, OwnersReadPasses) {
  OnyxFactoryOwners owners;
  owners.allowed = {rules::ruleset::CountryIdx{3}};
  built_at_answer = std::vector<std::int32_t>{};
  OnyxFactoryOwners::read_pass(owners,
                               section({{"FactoryOwners", ""},
                                        {"FactoryOwners.Forbidden", "russians,,AMERICANS"},
                                        {"FactoryOwners.HaveAllPlans", "yes"}}),
                               countries, buildings);
  EXPECT_EQ(owners.phase, kPhaseRead);
  EXPECT_EQ(owners.allowed, (std::vector<rules::ruleset::CountryIdx>{{3}}));  // empty value keeps it
  // Names are matched in any letter case and kept in the order written, and the empty piece
  // between the commas is skipped: russians,,AMERICANS gives 8, then 0.
  EXPECT_EQ(owners.forbidden, (std::vector<rules::ruleset::CountryIdx>{{8}, {0}}));
  EXPECT_TRUE(owners.permanent);
  // The key HaveAllPlans sets permanent, not the field has_all_plans, which stays false.
  EXPECT_FALSE(owners.has_all_plans);
  EXPECT_TRUE(owners.built_at.empty());
  // "Permanent" wins over "HaveAllPlans"; "none" empties the list; an absent
  // building list keeps what was read.
  owners.built_at = {4};
  built_at_answer.reset();
  OnyxFactoryOwners::read_pass(
      owners,
      section({{"FactoryOwners", "none"}, {"FactoryOwners.HaveAllPlans", "yes"}, {"FactoryOwners.Permanent", "no"}}),
      countries, buildings);
  EXPECT_TRUE(owners.allowed.empty());
  EXPECT_FALSE(owners.permanent);
  EXPECT_EQ(owners.built_at, (std::vector<std::int32_t>{4}));
  // A pass without keys changes nothing.
  const OnyxFactoryOwners before = owners;
  OnyxFactoryOwners::read_pass(owners, section({}), countries, buildings);
  EXPECT_EQ(owners, before);
  // With a phase of 7 or -1 the pass does nothing: neither the phase nor the lists change, though
  // the section and the lookup both offer values.
  for (const std::int32_t phase : {7, -1}) {
    OnyxFactoryOwners odd;
    odd.phase = phase;
    built_at_answer = std::vector<std::int32_t>{1};
    OnyxFactoryOwners::read_pass(odd, section({{"FactoryOwners", "Americans"}}), countries, buildings);
    EXPECT_EQ(odd.phase, phase);
    EXPECT_TRUE(odd.allowed.empty() && odd.built_at.empty());
  }
}

TEST_F(FactoryRecords, ExplicitFactoryReadPass) {
  OnyxExplicitFactory factory;
  // With true the pass ignores the key but still moves the phase on. A second pass may run from
  // kPhaseRead, and with false it takes the key.
  OnyxExplicitFactory::read_pass(factory, section({{"Factory.ExplicitOnly", "true"}}), true);
  EXPECT_FALSE(factory.explicit_only);
  EXPECT_EQ(factory.phase, kPhaseRead);
  OnyxExplicitFactory::read_pass(factory, section({{"Factory.ExplicitOnly", "true"}}), false);
  EXPECT_TRUE(factory.explicit_only);
}

TEST(KeyTriples, ResolvedFirstToLast) {
  std::vector<std::string_view> asked;
  // The callback is asked once for each of the three keys, in the order of the triple, and no
  // answer ends the search early. The answers come back in the same positions, so results[2]
  // belongs to IonCannon.Warhead.
  const auto results = resolve_key_triple(kWarheadKeyTriple, [&](const KeyFamily& pair) {
    asked.push_back(pair.key);
    if (pair.family == RulesTypeFamily::Warhead) return KeyResolution{KeyResolution::Kind::ExplicitNone, {}};
    return KeyResolution{KeyResolution::Kind::Resolved, std::string(pair.key)};
  });
  EXPECT_EQ(asked, (std::vector<std::string_view>{"IonCannon.Blast", "IonCannon.Beam", "IonCannon.Warhead"}));
  EXPECT_EQ(results[2].kind, KeyResolution::Kind::ExplicitNone);
  EXPECT_EQ(kSuperWeaponKeyTriple[0].family, RulesTypeFamily::Weapon);
}

}  // namespace
