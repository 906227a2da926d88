/*
 * Feeds small ini texts to the rules pass processor and the layer stack, then checks the resulting
 * type registry, the merged ini and the error messages. Most tests build a processor with fresh(),
 * then either call one allocation, resolve or read step directly or run whole passes through
 * Pass::apply. State gathers in the processor's registry, so the order of calls within a test is
 * part of what it checks. finish() consumes the processor, so a test that checks both looks at the
 * registry first and the merged ini after. The layer stack tests run a list of layers in one call
 * and look at content hashes, the map callback and the trace left by a failure.
 */
#include "rules/native_processing/pass_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "rules/native_processing.h"
#include "util/du2_launch.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::native_processing::LayerRegistryMode;
using rules::native_processing::RulesLayerKind;
using rules::native_processing::RulesLayerStack;
using rules::native_processing::pass_processor::RulesPassProcessor;
using rules::native_processing::pass_processor::TypeKey;
using rules::native_processing::processed_type::NativeTypeConstructionKind;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::onyx_switch::OnyxWay;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

// Both flags are false: the registry is built with false and art image swapping is off, which the
// first test checks through art_image_swap. A test that needs the registry built with true, such
// as the armor verses one, constructs its processor itself.
RulesPassProcessor fresh() {
  return RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);
}

// Returns the stored ids in registry order, so comparisons with it check allocation order as well
// as content. A family without a list gives an empty vector, the same result as a family whose
// list is empty.
std::vector<std::string> names(const RulesPassProcessor& p, RulesTypeFamily family) {
  std::vector<std::string> out;
  if (const auto* list = rules::native_processing::processed_type::family_list(p.registry.families, family)) {
    for (const auto& type : *list) out.push_back(type.native_stored_id);
  }
  return out;
}

// Keeps the order of the raw entries and copies both parts into strings, so a comparison covers
// keys, values and order at once. A missing section reads as an empty one and gives an empty
// vector; use section() where absence itself matters.
std::vector<std::pair<std::string, std::string>> entries(const IniFile& file, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto [k, v] : file.section_or_empty(section).raw_entries()) out.emplace_back(std::string(k), std::string(v));
  return out;
}

// Owns the art, eva and sound arguments that a pass needs beside the rules file. Calling apply
// several times on one Pass reuses them, which makes the calls act like successive rules files
// loaded in one session. root defaults to false, so a test that starts with the root file has to
// say so.
struct Pass {
  IniFile art;
  rules::sound_ini::EvaRegistry eva;
  rules::sound_ini::SoundRegistry sounds;
  std::expected<void, rules::RulesError> apply(RulesPassProcessor& p, const IniFile& file, bool root = false) {
    return p.apply_pass(file, art, eva, root, sounds);
  }
};

TEST(PassProcessor, FreshProcessorFinishesIntoEmptyListsAndNoTypeSections) {
  RulesPassProcessor p = fresh();
  EXPECT_FALSE(p.merged_ini.has_value());
  EXPECT_TRUE(p.key_reads.empty());
  EXPECT_TRUE(p.construction_events.empty());
  EXPECT_FALSE(p.art_image_swap);
  // finish() is called on an rvalue and takes the processor's contents, so the checks on p have to
  // come before it.
  auto [merged, trace] = std::move(p).finish();
  EXPECT_EQ(merged.section_count(), 16u);  // fourteen lists, Tiberiums, Colors
  for (std::string_view name : {"Countries", "Warheads", "ParticleSystems", "Tiberiums", "Colors"}) {
    ASSERT_NE(merged.section(name), nullptr) << name;
    EXPECT_FALSE(merged.section(name)->has_entries()) << name;
  }
  // Sides gets no section at all, unlike Countries or Warheads, which appear as empty sections
  // even when nothing was allocated.
  EXPECT_EQ(merged.section("Sides"), nullptr);
  EXPECT_EQ(trace.allocated_super_weapon_type_count, 0u);
}

TEST(PassProcessor, ListsAreRewrittenInAllocationOrder) {
  RulesPassProcessor p = fresh();
  // Five entries give two types: key 2 repeats A in another case, and both none and <NONE> are
  // skipped. The numeric keys do not sort anything, since B under key 5 is allocated second
  // because it stands second in the text.
  p.allocate_explicit_family(ini("[BuildingTypes]\n1=A\n5=B\n2=a\n3=none\n4=<NONE>\n"), "BuildingTypes",
                             RulesTypeFamily::Building, 32);
  // The merged ini is filled by hand because the step above was called without a full pass. It
  // still holds the file's keys 1, 5 and 2, so the check below shows that finish() renumbers from
  // 0 and drops the duplicate.
  p.merged_ini = ini("[BuildingTypes]\n1=A\n5=B\n2=a\n");
  auto [merged, trace] = std::move(p).finish();
  EXPECT_EQ(entries(merged, "BuildingTypes"),
            (std::vector<std::pair<std::string, std::string>>{{"0", "A"}, {"1", "B"}}));
  EXPECT_EQ(trace.registry_state.techno_type_order.size(), 2u);
}

TEST(PassProcessor, TypeListNamesAreCutToTheirBuffer) {
  RulesPassProcessor p = fresh();
  const std::string forty(40, 'X');
  p.allocate_explicit_family(ini("[BuildingTypes]\n0=" + forty + "\n"), "BuildingTypes", RulesTypeFamily::Building, 32);
  // 31 characters read, stored with the construction's own cut to 24.
  EXPECT_EQ(names(p, RulesTypeFamily::Building), std::vector<std::string>{std::string(24, 'X')});
}

TEST(PassProcessor, SectionsOfSameNamedTypesFollowTheFamilyOrder) {
  RulesPassProcessor p = fresh();
  p.allocate_explicit_family(ini("[Animations]\n0=X\n1=Y\n"), "Animations", RulesTypeFamily::Animation, 32);
  p.allocate_explicit_family(ini("[BuildingTypes]\n0=X\n"), "BuildingTypes", RulesTypeFamily::Building, 32);
  // X exists both as an animation and as a building, but the merged ini has room for one [X]. The
  // animation is allocated first and read last, yet the building's body is the one that remains,
  // so neither allocation order nor read order decides it. Y has no namesake and keeps its
  // animation body.
  const IniFile building = ini("[X]\nFrom=building\n");
  const IniFile anims = ini("[X]\nFrom=anim\n[Y]\nFrom=anim\n");
  ASSERT_NE(p.begin_rules_member_read(RulesTypeFamily::Building, 0, building), nullptr);
  ASSERT_NE(p.begin_rules_member_read(RulesTypeFamily::Animation, 0, anims), nullptr);
  ASSERT_NE(p.begin_rules_member_read(RulesTypeFamily::Animation, 1, anims), nullptr);
  auto [merged, trace] = std::move(p).finish();
  EXPECT_EQ(merged.section_or_empty("X").get("From"), "building");
  EXPECT_EQ(merged.section_or_empty("Y").get("From"), "anim");
}

TEST(PassProcessor, MemberReadOverlaysTheBodyAndReadsArmorOnlyForObjectFamilies) {
  RulesPassProcessor p = fresh();
  p.allocate_explicit_family(ini("[BuildingTypes]\n0=Wall\n"), "BuildingTypes", RulesTypeFamily::Building, 32);
  p.allocate_explicit_family(ini("[Warheads]\n0=Hit\n"), "Warheads", RulesTypeFamily::Warhead, 32);
  // Three ways to get null: an index past the end of the family, a family with no members, and a
  // file without the member's section. None of them may change the member, which is why the armor
  // is still 0 afterwards.
  EXPECT_EQ(p.begin_rules_member_read(RulesTypeFamily::Building, 1, ini("[Wall]\nArmor=heavy\n")), nullptr);
  EXPECT_EQ(p.begin_rules_member_read(RulesTypeFamily::Aircraft, 0, ini("[Wall]\nArmor=heavy\n")), nullptr);
  EXPECT_EQ(p.begin_rules_member_read(RulesTypeFamily::Building, 0, ini("[Other]\nArmor=heavy\n")), nullptr);
  const auto& wall =
      rules::native_processing::processed_type::read_member(p.registry.families, RulesTypeFamily::Building, 0);
  EXPECT_EQ(wall.armor_id.value, 0u);
  p.begin_rules_member_read(RulesTypeFamily::Building, 0, ini("[Wall]\nArmor=heavy\nStrength=10\nCost=5\n"));
  EXPECT_EQ(wall.armor_id.value, 5u);
  // This section has no Armor key, so the armor id of 5 from the previous read stays. The body is
  // overlaid key by key: Strength goes from 10 to 20 while Cost keeps its 5.
  p.begin_rules_member_read(RulesTypeFamily::Building, 0, ini("[Wall]\nStrength=20\n"));
  EXPECT_EQ(wall.armor_id.value, 5u);
  EXPECT_EQ(wall.body.get("Strength"), "20");
  EXPECT_EQ(wall.body.get("Cost"), "5");
  // A warhead accepts the section, but its armor id stays 0 although the same Armor=heavy gave the
  // building 5.
  p.begin_rules_member_read(RulesTypeFamily::Warhead, 0, ini("[Hit]\nArmor=heavy\n"));
  EXPECT_EQ(rules::native_processing::processed_type::read_member(p.registry.families, RulesTypeFamily::Warhead, 0)
                .armor_id.value,
            0u);
}

TEST(PassProcessor, ScalarAndListResolution) {
  RulesPassProcessor p = fresh();
  const IniFile file =
      ini("[S]\nW=<NONE>\nBlank=   \nAnims=Fire,,none,Smoke,Fire\nKnown=fire\nUnknown=Ghost\nNone=None\n");
  const IniSection& s = file.section_or_empty("S");
  // The same text resolves differently by family: <NONE> means no type for a warhead but is an
  // ordinary name for a side. Keep none() and absent() apart as well, because absent() stands for
  // a missing or blank value and none() for an explicit one.
  EXPECT_EQ(p.resolve_scalar_from(s, "W", RulesTypeFamily::Warhead, 128), TypeKey::none());
  EXPECT_EQ(p.resolve_scalar_from(s, "W", RulesTypeFamily::Side, 128), TypeKey::of("<NONE>"));
  EXPECT_EQ(p.resolve_scalar_from(s, "Blank", RulesTypeFamily::Warhead, 128), TypeKey::absent());
  EXPECT_EQ(p.resolve_scalar_from(s, "Missing", RulesTypeFamily::Warhead, 128), TypeKey::absent());
  // Empty items and none are dropped, while the repeated Fire stays in the result. The list has
  // three names but constructs two types. It has to be resolved before Known below, which needs
  // Fire to exist already.
  EXPECT_EQ(p.resolve_list_from(s, "Anims", RulesTypeFamily::Animation),
            (std::vector<std::string>{"Fire", "Smoke", "Fire"}));
  // The existing-type lookup ignores case and returns the stored spelling, so fire comes back as
  // Fire. Ghost gives absent() and is not constructed, as the name list further down confirms.
  EXPECT_EQ(p.resolve_existing_type_from(s, "Known", RulesTypeFamily::Animation), TypeKey::of("Fire"));
  EXPECT_EQ(p.resolve_existing_type_from(s, "Unknown", RulesTypeFamily::Animation), TypeKey::absent());
  EXPECT_EQ(p.resolve_existing_type_from(s, "None", RulesTypeFamily::Animation), TypeKey::none());
  EXPECT_EQ(names(p, RulesTypeFamily::Animation), (std::vector<std::string>{"Fire", "Smoke"}));
  EXPECT_TRUE(p.find_existing(RulesTypeFamily::Animation, "FIRE").has_value());
}

TEST(PassProcessor, SameNamedAnimationsHaveDistinctKeys) {
  RulesPassProcessor p = fresh();
  auto& anims = p.registry.families[RulesTypeFamily::Animation];
  // The two animations are put straight into the family, because the usual lookup ignores case and
  // would treat BOOM as the existing Boom. The first keeps its plain name as key, the second needs
  // a different key to stay distinguishable, and a search by name finds the first.
  anims.emplace_back("Boom");
  anims.emplace_back("BOOM");
  EXPECT_EQ(p.resolved_type_key(RulesTypeFamily::Animation, 0), "Boom");
  EXPECT_NE(p.resolved_type_key(RulesTypeFamily::Animation, 1), "BOOM");
  EXPECT_EQ(p.find_existing(RulesTypeFamily::Animation, "boom"), 0u);
}

TEST(PassProcessor, ExistingListsKeepNoneOnlyForSuperWeapons) {
  RulesPassProcessor p = fresh();
  // A type is literally stored as none in both families. For super weapons the word is looked up
  // like any other name and gives index 0; for warheads it is dropped before it can match. Nope
  // exists in neither family and adds nothing to either result.
  p.registry.families[RulesTypeFamily::SuperWeapon].emplace_back("none");
  p.registry.families[RulesTypeFamily::Warhead].emplace_back("none");
  const IniFile file = ini("[S]\nL=none,Nope\n");
  EXPECT_EQ(p.resolve_existing_list_indices_from(file.section_or_empty("S"), "L", RulesTypeFamily::SuperWeapon, 128),
            std::vector<std::size_t>{0});
  EXPECT_EQ(p.resolve_existing_list_indices_from(file.section_or_empty("S"), "L", RulesTypeFamily::Warhead, 128),
            std::vector<std::size_t>{});
}

TEST(PassProcessor, SideAndCountryBoundsRefuseOnlyNewNames) {
  RulesPassProcessor p = fresh();
  auto& sides = p.registry.families[RulesTypeFamily::Side];
  for (int i = 0; i < 256; ++i) sides.emplace_back("Side" + std::to_string(i));
  // Discards whatever was logged earlier, so the count of one message below belongs to the refused
  // side alone.
  rules_test::capture_logs().take();
  // The family is full at 256, yet a known name still resolves, ignoring case, to its index 7. The
  // bound applies when a new entry would have to be constructed: that call returns nothing, logs
  // one message and leaves the size at 256.
  EXPECT_EQ(p.find_or_construct_within_bound(RulesTypeFamily::Side, "side7"), 7u);
  EXPECT_FALSE(p.find_or_construct_within_bound(RulesTypeFamily::Side, "Another").has_value());
  const auto logged = rules_test::capture_logs().take_messages();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "Side Another not allocated: TILMARK supports at most 256");
  EXPECT_EQ(p.registry.families[RulesTypeFamily::Side].size(), 256u);
}

TEST(PassProcessor, CountryByNameFindsTheDisplayNameFirst) {
  RulesPassProcessor p = fresh();
  auto& countries = p.registry.families[RulesTypeFamily::Country];
  countries.emplace_back("Alpha");
  // Alpha's display name is beta and the second country's id is Beta, so BETA matches both. The
  // result 0 shows that the display name wins. The negative results differ in meaning: -2 stands
  // for <Random>, -1 for an unknown name.
  countries.back().body.set("Name", "beta");
  countries.emplace_back("Beta");
  EXPECT_EQ(p.country_index_of_name("BETA"), 0);
  EXPECT_EQ(p.country_index_of_name("<Random>"), -2);
  EXPECT_EQ(p.country_index_of_name("Gamma"), -1);
}

TEST(PassProcessor, SidesCollectCountriesAndNestedSides) {
  RulesPassProcessor p = fresh();
  p.allocate_explicit_family(ini("[Countries]\n0=A\n1=C\n2=D\n3=E\n"), "Countries", RulesTypeFamily::Country, 32);
  // Country indices are A=0, C=1, D=2 and E=3. S names the country A and the side B, and B is
  // replaced by its own countries 1 and 2, which gives {0, 1, 2}. C and D end up pointing at side
  // 1, S, although B at index 0 lists them too; E belongs to no side and keeps -1.
  const IniFile file = ini("[Sides]\nB=C,D\nS=A,B\n");
  ASSERT_TRUE(p.allocate_sides(file.section_or_empty("Sides")).has_value());
  EXPECT_EQ(names(p, RulesTypeFamily::Side), (std::vector<std::string>{"B", "S"}));
  const auto& families = p.registry.families;
  EXPECT_EQ(families.at(RulesTypeFamily::Side)[1].side_country_members, (std::vector<std::int32_t>{0, 1, 2}));
  std::vector<std::int32_t> side_of;
  for (const auto& country : families.at(RulesTypeFamily::Country)) side_of.push_back(country.country_side_index);
  EXPECT_EQ(side_of, (std::vector<std::int32_t>{1, 1, 1, -1}));
}

TEST(PassProcessor, SideNamingRandomFailsWithMinusTwo) {
  RulesPassProcessor p = fresh();
  p.allocate_explicit_family(ini("[Countries]\n0=A\n"), "Countries", RulesTypeFamily::Country, 32);
  // The name <random> resolves to -2 whatever its case, and a side refuses negative country
  // indices. The error reports the number, not the text from the file.
  const IniFile file = ini("[Sides]\nS=A,<random>\n");
  auto result = p.allocate_sides(file.section_or_empty("Sides"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(),
            "Invalid value for [Sides] S: expected a nonnegative resolved native Country index, got '-2'");
  // The countries before the bad index joined and the list was replaced.
  EXPECT_EQ(p.registry.families[RulesTypeFamily::Country][0].country_side_index, 0);
  EXPECT_EQ(p.registry.families[RulesTypeFamily::Side][0].side_country_members, (std::vector<std::int32_t>{0, -2}));
}

TEST(PassProcessor, WeaponNamesItsWarheadBeforeItsProjectile) {
  RulesPassProcessor p = fresh();
  p.registry.families[RulesTypeFamily::Weapon].emplace_back("Gun");
  const IniFile file = ini(
      "[Gun]\nDamage=50\nRange=2\nProjectile=Shell\nWarhead=Hit\nAttachedParticleSystem=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
  p.read_weapon(0, file.section_or_empty("Gun"), false);
  const auto& gun = p.registry.families[RulesTypeFamily::Weapon][0].weapon;
  EXPECT_EQ(gun.damage, 50);
  // A range in cells is stored in leptons, 256 to a cell, so Range=2 becomes 512.
  EXPECT_EQ(gun.range_leptons, 512);
  EXPECT_EQ(gun.warhead, 0u);
  EXPECT_EQ(gun.projectile, 0u);
  // The 26 letters are cut to 19, A through S.
  EXPECT_EQ(gun.attached_particle_system, "ABCDEFGHIJKLMNOPQRS");
  // Gun was put into the registry directly and leaves no event. The three events come from types
  // that the weapon's own keys constructed.
  ASSERT_EQ(p.construction_events.size(), 3u);
  // Key order: the particle system, then the warhead, then the projectile.
  EXPECT_EQ(p.construction_events[0].kind, NativeTypeConstructionKind::ParticleSystem);
  EXPECT_EQ(p.construction_events[1].kind, NativeTypeConstructionKind::Warhead);
  EXPECT_EQ(p.construction_events[2].kind, NativeTypeConstructionKind::Projectile);
  // "<none>" keeps the particle system; "none" names one.
  p.read_weapon(0, ini("[Gun]\nAttachedParticleSystem=<NONE>\nWarhead=none\n").section_or_empty("Gun"), false);
  EXPECT_EQ(gun.attached_particle_system, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_FALSE(gun.warhead.has_value());
  p.read_weapon(0, ini("[Gun]\nAttachedParticleSystem=none\n").section_or_empty("Gun"), false);
  EXPECT_EQ(gun.attached_particle_system, "none");
}

TEST(PassProcessor, OnyxWayReadsWeaponAnimationsAgainstExistingTypesOnly) {
  struct Case {
    bool onyx;
    std::vector<std::string> anims;
    std::size_t animations_after;
  };
  // In both cases old matches the stored Old and none is dropped. With the switch off, New is
  // constructed and the family grows to 2; with it on, New is left out of the weapon and the
  // family stays at 1. The switch object and the flag passed to read_weapon have to agree.
  for (const Case& c : {Case{false, {"Old", "New"}, 2}, Case{true, {"Old"}, 1}}) {
    RulesPassProcessor p = fresh();
    p.registry.families[RulesTypeFamily::Animation].emplace_back("Old");
    p.registry.families[RulesTypeFamily::Weapon].emplace_back("Gun");
    const OnyxWay way(OnyxWay::mode_of(c.onyx));
    p.read_weapon(0, ini("[Gun]\nAnim=old,New,none\n").section_or_empty("Gun"), c.onyx);
    EXPECT_EQ(p.registry.families[RulesTypeFamily::Weapon][0].weapon.anim, c.anims) << c.onyx;
    EXPECT_EQ(p.registry.families[RulesTypeFamily::Animation].size(), c.animations_after) << c.onyx;
  }
}

TEST(PassProcessor, WeaponNamedInOnePassIsReadInTheNextWithBallisticSpeed) {
  RulesPassProcessor p = fresh();
  Pass pass;
  // DeathWeapon constructs Gun during this pass, but its section in the same file is not applied
  // to it: damage is still 0 afterwards. The second pass repeats the section and the values
  // arrive.
  ASSERT_TRUE(pass.apply(p, ini("[CombatDamage]\nDeathWeapon=Gun\n[Gun]\nDamage=9\n"), true).has_value());
  EXPECT_EQ(p.registry.rules_death_weapon, "Gun");
  EXPECT_EQ(p.registry.families[RulesTypeFamily::Weapon][0].weapon.damage, 0);
  ASSERT_TRUE(pass.apply(p, ini("[Gun]\nDamage=9\nRange=4\nProjectile=Shell\n")).has_value());
  const auto& gun = p.registry.families[RulesTypeFamily::Weapon][0].weapon;
  EXPECT_EQ(gun.damage, 9);
  EXPECT_NE(gun.speed, 0);  // ROT absent: the ballistic launch speed
  const std::int32_t ballistic = gun.speed;
  // A Speed key does not replace the computed launch speed while ROT is absent, so the value saved
  // before this pass has to come back unchanged.
  ASSERT_TRUE(pass.apply(p, ini("[Gun]\nSpeed=50\n")).has_value());
  EXPECT_EQ(gun.speed, ballistic);
}

TEST(PassProcessor, LaterPassesOverrideOnlyTheKeysTheyGive) {
  RulesPassProcessor p = fresh();
  Pass pass;
  // The second pass replaces IonCannonDamage, 8 becoming 3, and leaves AmmoCrateDamage at 5
  // because it does not mention it. The registry and the merged ini have to agree on both.
  ASSERT_TRUE(pass.apply(p, ini("[CombatDamage]\nAmmoCrateDamage=5\nIonCannonDamage=8\n"), true).has_value());
  ASSERT_TRUE(pass.apply(p, ini("[CombatDamage]\nIonCannonDamage=3\n")).has_value());
  EXPECT_EQ(p.registry.rules_ammo_crate_damage, 5);
  EXPECT_EQ(p.registry.rules_ion_cannon_damage, 3);
  EXPECT_EQ(p.registry.rules_tiberium_explosion_damage, 100);  // never given: the default
  auto [merged, trace] = std::move(p).finish();
  EXPECT_EQ(merged.section_or_empty("CombatDamage").get("AmmoCrateDamage"), "5");
  EXPECT_EQ(merged.section_or_empty("CombatDamage").get("IonCannonDamage"), "3");
}

TEST(PassProcessor, EveryPassReadsTheLandSections) {
  using rules::terrain_rules::LandType;
  using util::native_x87::NativeF32Bits;
  RulesPassProcessor p = fresh();
  Pass pass;
  ASSERT_TRUE(pass.apply(p, ini("[Road]\nFoot=0.5\nBuildable=yes\n"), true).has_value());
  ASSERT_TRUE(pass.apply(p, ini("[Clear]\nTrack=0.25\n")).has_value());
  const auto& land = p.registry.rules_land;
  // Costs are compared by their bit pattern instead of by floating-point value. 0x3F000000 is 0.5
  // and 0x3E800000 is 0.25 as 32-bit floats. Road keeps its values through the second pass, and
  // Water, which no file names, stays equal to the zero row.
  EXPECT_EQ(land.row(LandType::Road).speed_costs.foot, NativeF32Bits::from_bits(0x3F000000u));
  EXPECT_TRUE(land.row(LandType::Road).buildable);
  EXPECT_EQ(land.row(LandType::Clear).speed_costs.track, NativeF32Bits::from_bits(0x3E800000u));
  EXPECT_EQ(land.row(LandType::Water), rules::terrain_rules::LandTypeSemantics::zero(LandType::Water));
}

TEST(PassProcessor, EveryPassRunsTheHeliosCatalogs) {
  RulesPassProcessor p = fresh();
  Pass pass;
  // A pass without any Helios list creates no shield or display catalog but
  // still declares the radiation a weapon names.
  ASSERT_TRUE(pass.apply(p, ini("[Gun]\nRadType=RadGreen\n"), true).has_value());
  EXPECT_FALSE(p.registry.helios_shield_types || p.registry.helios_digital_display_types);
  ASSERT_TRUE(p.registry.helios_radiation_types);
  EXPECT_TRUE(p.registry.helios_radiation_types->entry("RadGreen"));
  // Lists Wall and Bar without giving either a section, so their values can come from the next
  // pass, which in turn has no lists. Catalogs therefore have to survive between passes and be
  // read again in each.
  ASSERT_TRUE(pass.apply(p, ini("[ShieldTypes]\n0=Wall\n[DigitalDisplayTypes]\n0=Bar\n")).has_value());
  // A later file without the lists gives the listed types their sections.
  ASSERT_TRUE(pass.apply(p, ini("[Wall]\nStrength=80\n[Bar]\nInfoIndex=2\n")).has_value());
  ASSERT_TRUE(p.registry.helios_shield_types && p.registry.helios_digital_display_types);
  EXPECT_EQ(p.registry.helios_shield_types->types.at(0).strength, 80);
  EXPECT_EQ(p.registry.helios_digital_display_types->types.at(0).info_index, 2);
}

TEST(PassProcessor, OnyxVersesGrowInPassesWithoutTheWarheadSection) {
  OnyxWay way(rules::onyx_switch::kOnyxWay);
  RulesPassProcessor p = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(true), false);
  Pass pass;
  ASSERT_TRUE(pass.apply(p, ini("[Warheads]\n0=AP\n[AP]\nVerses=50%\n"), true).has_value());
  // Adds an armor in a file that mentions neither the warhead list nor [AP]. The warhead's verses
  // still have to grow to cover it: there are 12 entries, and the last takes the new armor's
  // default instead of AP's own 50%.
  ASSERT_TRUE(pass.apply(p, ini("[ArmorTypes]\nshield=40%\n")).has_value());
  const auto* warheads =
      rules::native_processing::processed_type::family_list(p.registry.families, RulesTypeFamily::Warhead);
  ASSERT_TRUE(warheads && !warheads->empty());
  const auto& verses = warheads->front().onyx_verses;
  ASSERT_TRUE(verses);
  ASSERT_EQ(verses->entries.size(), 12u);
  EXPECT_EQ(verses->entries.back(), p.registry.onyx_armors->armors.back().default_verses);
}

TEST(PassProcessor, ColorsKeepTheirFirstNameAndValue) {
  RulesPassProcessor p = fresh();
  Pass pass;
  ASSERT_TRUE(pass.apply(p, ini("[Colors]\nGold=1,2,3\nRed=4,5,6\n")).has_value());
  // Colors go against the usual rule that a later file wins. gold matches Gold without regard to
  // case and changes neither its name nor its value, Red keeps 4,5,6, and Blue is new and goes to
  // the end.
  ASSERT_TRUE(pass.apply(p, ini("[Colors]\ngold=9,9,9\nRed=7,7,7\nBlue=0,0,1\n")).has_value());
  auto [merged, trace] = std::move(p).finish();
  EXPECT_EQ(entries(merged, "Colors"),
            (std::vector<std::pair<std::string, std::string>>{{"Gold", "1,2,3"}, {"Red", "4,5,6"}, {"Blue", "0,0,1"}}));
}

TEST(PassProcessor, TiberiumSlots) {
  RulesPassProcessor p = fresh();
  p.registry.tiberiums.emplace_back("Ore");
  p.registry.tiberiums.emplace_back("Gems");
  Pass pass;
  // Slots 0 and 1 are taken by Ore and Gems. Slot 7 lies past the end, so Crystal is appended at
  // index 2 without filling a gap; slot 0 already exists, so Other does not rename Ore. The
  // negative key has an empty value and is passed over, while the same key with a name fails
  // below.
  ASSERT_TRUE(pass.apply(p, ini("[Tiberiums]\n7=Crystal\n0=Other\n-1=\n")).has_value());
  ASSERT_EQ(p.registry.tiberiums.size(), 3u);
  EXPECT_EQ(p.registry.tiberiums[0].native_stored_id, "Ore");
  EXPECT_EQ(p.registry.tiberiums[2].native_stored_id, "Crystal");
  auto failed = pass.apply(p, ini("[Tiberiums]\n-1=Bad\n"));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(),
            "Invalid value for [Tiberiums] -1: expected a nonnegative native Tiberium slot, got '-1'");
  EXPECT_TRUE(p.poisoned());
  // A failed pass poisons the processor, and another pass aborts until recover_after_failure() is
  // called. The death test runs its statement in a child process, so p here is still poisoned but
  // intact for the recovery that follows.
  EXPECT_DEATH((void)pass.apply(p, ini("")), "recovered before its next pass");
  p.recover_after_failure();
  EXPECT_TRUE(pass.apply(p, ini("[Tiberiums]\n8=Late\n")).has_value());
  EXPECT_EQ(p.registry.tiberiums.size(), 4u);
}

TEST(PassProcessor, ACopyIsIndependent) {
  RulesPassProcessor p = fresh();
  p.allocate_explicit_family(ini("[Warheads]\n0=A\n"), "Warheads", RulesTypeFamily::Warhead, 32);
  // The copy must own its registry as well as its lookup data. Allocating B in the copy may show
  // up neither in the original's list nor in its search by name.
  RulesPassProcessor copy = p;
  copy.allocate_explicit_family(ini("[Warheads]\n0=B\n"), "Warheads", RulesTypeFamily::Warhead, 32);
  EXPECT_EQ(names(p, RulesTypeFamily::Warhead), std::vector<std::string>{"A"});
  EXPECT_FALSE(p.find_existing(RulesTypeFamily::Warhead, "B").has_value());
  EXPECT_EQ(names(copy, RulesTypeFamily::Warhead), (std::vector<std::string>{"A", "B"}));
}

TEST(LayerStack, RootOnlyRunHashesOneLayer) {
  RulesLayerStack stack(ini("[Colors]\nGold=1,2,3\n"));
  Pass pass;
  for (LayerRegistryMode mode : {LayerRegistryMode::Keep, LayerRegistryMode::Reset}) {
    // Runs without a map callback and without a map layer. Keep and Reset must give the same
    // content hash, since it is computed from the layers alone and there is one layer here.
    auto run = stack.process_internal(pass.art, NativeRulesRegistryState(false), mode, {}, pass.eva, nullptr,
                                      pass.sounds, nullptr);
    ASSERT_TRUE(run.has_value());
    EXPECT_FALSE(run->map_callback_ran);
    EXPECT_EQ(run->layers.content_hash, RulesLayerStack::content_hash_for_layers(stack.iter_passes(), 1));
    EXPECT_EQ(entries(run->layers.ini(), "Colors").size(), 1u);
  }
  EXPECT_NE(RulesLayerStack::content_hash_for_layers(stack.iter_passes(), 1),
            RulesLayerStack::content_hash_for_layers(stack.iter_passes(), 0));
  EXPECT_EQ(rules::native_processing::kLayerStackTag.size(), 28u);
  EXPECT_EQ(rules::native_processing::kExtRulesTag.size(), 20u);
  // One extra extension hash must change the result for the same layers.
  const std::vector<std::uint64_t> ext = {7};
  EXPECT_NE(stack.content_hash_with_ext(1, ext), stack.content_hash_with_ext(1, {}));
}

TEST(LayerStack, FailureInALaterLayerKeepsTheTypesSoFar) {
  RulesLayerStack stack(ini("[CombatDamage]\nDeathWeapon=Gun\n"));
  // This layer names Rifle and also holds a bad Tiberium slot. Rifle is in the trace afterwards,
  // so the weapon reference is handled before the slot error stops the run. Never, from the layer
  // after it, must not appear.
  stack.push(ini("[CombatDamage]\nDeathWeapon=Rifle\n[Tiberiums]\n-3=Bad\n"), RulesLayerKind::Mode);
  stack.push(ini("[CombatDamage]\nDeathWeapon=Never\n"), RulesLayerKind::PostMap);
  Pass pass;
  auto run = stack.process_internal(pass.art, NativeRulesRegistryState(false), LayerRegistryMode::Keep, {}, pass.eva,
                                    nullptr, pass.sounds, nullptr);
  ASSERT_FALSE(run.has_value());
  auto [error, trace] = std::move(run.error()).into_parts();
  EXPECT_EQ(error.message(), "Invalid value for [Tiberiums] -3: expected a nonnegative native Tiberium slot, got '-3'");
  std::vector<std::string> weapons;
  for (const auto& t : trace.registry_state.families[RulesTypeFamily::Weapon]) weapons.push_back(t.native_stored_id);
  EXPECT_EQ(weapons, (std::vector<std::string>{"Gun", "Rifle"}));
}

TEST(LayerStack, MapCallbackBuildsItsRuleSetFromACopyAfterTheFirstMap) {
  RulesLayerStack stack(ini("[CombatDamage]\nDeathWeapon=Gun\n"));
  stack.push(ini("[CombatDamage]\nDeathWeapon=Rifle\n"), RulesLayerKind::Map);
  stack.push(ini("[CombatDamage]\nDeathWeapon=Late\n"), RulesLayerKind::PostMap);
  Pass pass;
  // Without a callback no rule set is built and the flag stays false.
  auto plain = stack.process_internal(pass.art, NativeRulesRegistryState(false), LayerRegistryMode::Keep, {}, pass.eva,
                                      nullptr, pass.sounds, nullptr);
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->map_callback_ran);
  std::vector<std::uint64_t> hashes;
  // The builder records the hash it is given and then fails on purpose. The recorded list shows
  // that it ran once, with the hash of the first two layers, root and map. Its error ends the run,
  // so Late from the post-map layer is never constructed.
  stack.rule_set_builder = [&](const rules::native_processing::ProcessedRulesLayers& layers)
      -> std::expected<rules::ruleset::RuleSet, rules::RulesError> {
    hashes.push_back(layers.content_hash);
    return std::unexpected(rules::RulesError::invalid_value("S", "K", "a rule set", "v"));
  };
  // The callback does nothing; passing it is what makes the run build a rule set. Compare the run
  // above, which passes null and succeeds.
  const rules::native_processing::MapRulesCallback callback = [](rules::ruleset::RuleSet) {};
  auto run = stack.process_internal(pass.art, NativeRulesRegistryState(false), LayerRegistryMode::Keep, {}, pass.eva,
                                    &callback, pass.sounds, nullptr);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(hashes, std::vector<std::uint64_t>{RulesLayerStack::content_hash_for_layers(stack.iter_passes(), 2)});
  auto [error, trace] = std::move(run.error()).into_parts();
  EXPECT_EQ(error.message(), "Invalid value for [S] K: expected a rule set, got 'v'");
  EXPECT_EQ(trace.registry_state.families[RulesTypeFamily::Weapon].size(), 2u);  // the post-map layer never ran
}

}  // namespace

namespace general {

// Requests the launch mode for one scope and resets the configuration on destruction. The reset
// also happens when an assertion leaves the test early, so the setting does not carry over into
// later tests.
struct Du2Launch {
  Du2Launch() { util::du2_launch::request(); }
  ~Du2Launch() { util::du2_launch::configure({}); }
};

TEST(GeneralReferences, TypesAreAllocatedInTheFixedOrderNotTheFileOrder) {
  RulesPassProcessor p = fresh();
  p.allocate_general_references(
      ini("[General]\nBarrelExplode=Boom\nOreTwinkle=Shine\nDamageFireTypes=Fire,none,Smoke\n"
          "SecretUnits=Tank\nPrismType=Tower\nWallTower=Tower\n"));
  // The file gives BarrelExplode, OreTwinkle and DamageFireTypes in that order, but the fire types
  // are allocated first, then Shine, then Boom. Indices depend on this order, and the OreTwinkle
  // check below relies on Shine being animation 2. Tower is named by two keys and allocated once.
  EXPECT_EQ(names(p, RulesTypeFamily::Animation), (std::vector<std::string>{"Fire", "Smoke", "Shine", "Boom"}));
  EXPECT_EQ(names(p, RulesTypeFamily::Vehicle), std::vector<std::string>{"Tank"});
  EXPECT_EQ(names(p, RulesTypeFamily::Building), std::vector<std::string>{"Tower"});
  const auto& refs = p.registry.rules_type_references;
  EXPECT_EQ(refs.pointers.at("OreTwinkle"), p.resolved_type_key(RulesTypeFamily::Animation, 2));
  EXPECT_EQ(refs.lists.at("DamageFireTypes").size(), 2u);
  EXPECT_EQ(p.registry.rules_general_type_lists.secret_lab_choices[1], std::vector<std::string>{"Tank"});
  EXPECT_EQ(p.registry.rules_building_types.wall_tower, "Tower");
  EXPECT_EQ(p.registry.rules_prism_type, "Tower");
}

TEST(GeneralReferences, OnyxWayListsKeepOnlyExistingTypesButMirageDisguisesConstruct) {
  RulesPassProcessor p = fresh();
  p.registry.families[RulesTypeFamily::Vehicle].emplace_back("Old");
  const OnyxWay way(OnyxWay::mode_of(true));
  // With the switch on, New is constructed neither by SecretUnits nor by BaseUnit. BaseUnit still
  // gets an entry, an empty list, so at() finds it. DefaultMirageDisguises is the exception and
  // constructs Tree.
  p.allocate_general_references(ini("[General]\nSecretUnits=New,old\nBaseUnit=New\nDefaultMirageDisguises=Tree\n"));
  EXPECT_EQ(names(p, RulesTypeFamily::Vehicle), std::vector<std::string>{"Old"});
  EXPECT_EQ(p.registry.rules_general_type_lists.secret_lab_choices[1], std::vector<std::string>{"Old"});
  EXPECT_TRUE(p.registry.rules_type_references.lists.at("BaseUnit").empty());
  EXPECT_EQ(names(p, RulesTypeFamily::Terrain), std::vector<std::string>{"Tree"});
  EXPECT_EQ(p.registry.rules_general_type_lists.default_mirage_disguises, std::vector<std::string>{"Tree"});
}

TEST(GeneralReferences, BaseGameReadsTheMarkedKeysFromAudioVisual) {
  const Du2Launch du2;
  RulesPassProcessor p = fresh();
  p.allocate_general_references(
      ini("[General]\nIonBlast=FromGeneral\nDominatorWarhead=Mind\n"
          "[AudioVisual]\nIonBlast=FromAv\nDominatorWarhead=Other\n"));
  // With both sections present, IonBlast comes from AudioVisual while DominatorWarhead still comes
  // from General. The second processor shows that the AudioVisual keys are read even when there is
  // no General section.
  EXPECT_EQ(names(p, RulesTypeFamily::Animation), std::vector<std::string>{"FromAv"});
  EXPECT_EQ(names(p, RulesTypeFamily::Warhead), std::vector<std::string>{"Mind"});

  RulesPassProcessor only_av = fresh();
  only_av.allocate_general_references(ini("[AudioVisual]\nWake=Ripple\n"));
  EXPECT_EQ(names(only_av, RulesTypeFamily::Animation), std::vector<std::string>{"Ripple"});
}

TEST(GeneralReferences, NoneAndBadValues) {
  RulesPassProcessor p = fresh();
  // A starting value of 7 makes it visible whether a rejected OverlayWalls list leaves the old one
  // in place.
  p.registry.rules_building_types.overlay_walls = {7};
  p.allocate_general_references(
      ini("[General]\nIonBlast=Beam\nThirdDisguise=Spy\nWake=Ripple\nSideGateOne=\n"
          "SideGateTwo= A , ,B \nPlayableCountries=4\nMaximumCheerRate=5\n"));
  EXPECT_EQ(p.registry.rules_building_types.side_gate_one.size(), 0u);
  // Items are trimmed, and a blank item between commas keeps its position as an empty optional
  // instead of being dropped as in the type lists.
  EXPECT_EQ(p.registry.rules_building_types.side_gate_two,
            (std::vector<std::optional<std::string>>{"A", std::nullopt, "B"}));
  EXPECT_EQ(p.registry.rules_building_types.playable_countries, 4u);
  // Each key clears in its own way: IonBlast becomes an empty string, ThirdDisguise an empty
  // optional, and Wake loses its entry. OverlayWalls=1,300 is refused as a whole because 300 does
  // not fit in a byte, so not even the 1 is taken. A blank MaximumCheerRate keeps 5.
  p.allocate_general_references(
      ini("[General]\nIonBlast=none\nThirdDisguise=<none>\nWake=None\n"
          "OverlayWalls=1,300\nPlayableCountries=-1\nMaximumCheerRate=\n"));
  EXPECT_EQ(p.registry.rules_ion_blast_anim, "");
  EXPECT_EQ(p.registry.rules_general_type_lists.infantry_disguises[2], std::nullopt);
  EXPECT_FALSE(p.registry.rules_type_references.pointers.contains("Wake"));
  EXPECT_EQ(p.registry.rules_building_types.overlay_walls, std::vector<std::uint8_t>{7});
  EXPECT_EQ(p.registry.rules_building_types.playable_countries, std::nullopt);
  EXPECT_EQ(p.registry.rules_maximum_cheer_rate, 5);
  p.allocate_general_references(ini("[General]\nOverlayWalls=0,255\n"));
  EXPECT_EQ(p.registry.rules_building_types.overlay_walls, (std::vector<std::uint8_t>{0, 255}));
}

TEST(GeneralReferences, LaterPassesFoldOverEarlierOnes) {
  RulesPassProcessor p = fresh();
  p.allocate_general_references(
      ini("[General]\nEngineer=Eng\nMetallicDebris=Scrap\nWindDirection=3\n"
          "V3RocketType=Rocket\nAIHateDelays=1,2\n"));
  // eng finds the stored Eng and keeps its spelling, so one new infantry type, Spy, is added. A
  // list that is given again is replaced and not extended, so AIHateDelays becomes just 9. Keys
  // this file leaves out keep their earlier values.
  p.allocate_general_references(ini("[General]\nEngineer=eng\nAlliedDisguise=Spy\nAIHateDelays=9\n"));
  const auto& r = p.registry;
  EXPECT_EQ(names(p, RulesTypeFamily::Infantry), (std::vector<std::string>{"Eng", "Spy"}));
  EXPECT_EQ(r.rules_type_references.pointers.at("Engineer"), "Eng");
  EXPECT_EQ(r.rules_general_type_lists.metallic_debris.size(), 1u);
  EXPECT_EQ(r.rules_wind_direction, 3);
  EXPECT_EQ(r.rules_missile_spawn.v3.type_name, "Rocket");
  EXPECT_EQ(r.rules_ai_hate_delays, std::vector<std::int32_t>{9});
}

}  // namespace general

namespace {

TEST(PassProcessor, OnyxWayWeaponsFindCursorsDeclaredInTheSamePass) {
  RulesPassProcessor p = fresh();
  p.registry.families[RulesTypeFamily::Weapon].emplace_back("Gun");
  const OnyxWay way(OnyxWay::mode_of(true));
  Pass pass;
  // The cursor and the weapon that uses it stand in one file, so the cursor table has to be read
  // before the weapons or zap would not resolve. The next call sets just the out-of-range cursor:
  // none gives -1, and the attack cursor keeps its 95.
  p.process_type_data(ini("[MouseCursors]\nZap=Nuke\n[Gun]\nCursor.Attack=zap\n"), pass.art, pass.eva, true,
                      pass.sounds);
  EXPECT_EQ(p.registry.onyx_mouse_cursors.iter().back().name, "Zap");
  EXPECT_EQ(p.registry.families[RulesTypeFamily::Weapon][0].weapon.onyx_cursors.attack, 95);
  p.process_type_data(ini("[Gun]\nCursor.AttackOutOfRange=none\n"), pass.art, pass.eva, false, pass.sounds);
  EXPECT_EQ(p.registry.families[RulesTypeFamily::Weapon][0].weapon.onyx_cursors,
            (rules::onyx_mouse_cursor::WeaponCursors{95, -1}));
}

}  // namespace
