/*
 * Checks the global Onyx settings, both by calling the rules objects directly and by running the
 * pass processor over INI text. Keys are split between a read before and a read after the type
 * data, and some names are looked up among the registry's types, so those tests add the types
 * before they read. A pass changes the record in place, so a check can depend on the passes before
 * it. Other tests cover the saved form with an older layout, and the three base defence values
 * derived for a building from its weapon, projectile and warhead.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "rules/native_processing/onyx_globals.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::native_processing::onyx_rules_ext::DropPodLocomotorRules;
using rules::native_processing::onyx_rules_ext::ElectrocutionAnim;
using rules::native_processing::onyx_rules_ext::OnyxGeneralRules;
using rules::native_processing::onyx_rules_ext::OnyxGlobalControls;
using rules::native_processing::pass_processor::RulesPassProcessor;
using rules::native_processing::processed_type::ProcessedType;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::onyx_switch::OnyxWay;
using rules::onyx_switch::ReadKind;
using util::native_x87::NativeF64Bits;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

// The first word of the value goes to the last element and the following words go downwards:
// 0,t,TRUE turns element 2 off and elements 1 and 0 on. A fourth word has no element left. In
// maybe,yes the yes does not reach the middle element, which stays off.
TEST(OnyxGlobalControls, BypassBuildLimitIsListedHardestFirst) {
  struct Case {
    std::string_view value;
    std::array<bool, 3> expected;
  };
  // Elements start as off, off, on.
  const Case cases[] = {
      {"yes,no", {false, false, true}}, {" Y , , N ", {false, false, true}}, {"maybe,yes", {false, false, true}},
      {"1,2,3", {false, false, true}},  {"0,t,TRUE", {true, true, false}},   {"no,yes,yes,maybe", {true, true, false}},
  };
  for (const Case& c : cases) {
    OnyxGlobalControls controls;
    controls.allow_bypass_build_limit = {false, false, true};
    controls.read_pass(ini("[GlobalControls]\nAllowBypassBuildLimit=" + std::string(c.value) + "\n"));
    EXPECT_EQ(controls.allow_bypass_build_limit, c.expected) << c.value;
    EXPECT_EQ(controls.phase, 2);
  }
}

TEST(OnyxGlobalControls, PhaseMovesToTwoOrFreezes) {
  OnyxGlobalControls controls;
  // The phase moves on even when the file has no [GlobalControls] section.
  controls.read_pass(ini("[General]\n"));
  EXPECT_EQ(controls.phase, 2);
  OnyxGlobalControls frozen;
  // Phase 3 blocks the pass: the key below is ignored and the phase does not fall back to 2.
  frozen.phase = 3;
  frozen.read_pass(ini("[GlobalControls]\nAllowBypassBuildLimit=yes\n"));
  EXPECT_EQ(frozen, [] {
    OnyxGlobalControls expected;
    expected.phase = 3;
    return expected;
  }());
}

TEST(OnyxGeneralRules, BeforeAndAfterTheTypeData) {
  OnyxGeneralRules general;
  // While no distance is set, the caller's default comes back; after AIFriendlyDistance=12 the
  // same call gives 12.
  EXPECT_EQ(general.ai_friendly_distance(10), 10);
  general.read_before_type_data(
      ini("[General]\nCanMakeStuffUp=yes\nEnemyInsignia=no\nTeamRetaliate=maybe\nMessage.SilosNeeded=MSG:Silos\n"
          "UnitsUnsellable=true\nStartInMultiplayerUnitCost=x\nAIFriendlyDistance=12\nEnemyWrench=no\n"
          "[AudioVisual]\nDiskLaserAnimEnabled=yes\n"));
  EXPECT_TRUE(general.can_make_stuff_up);
  EXPECT_FALSE(general.enemy_insignia);
  EXPECT_FALSE(general.team_retaliate);  // does not parse: kept
  EXPECT_EQ(general.message_silos_needed, "MSG:Silos");
  EXPECT_TRUE(general.units_unsellable);
  EXPECT_TRUE(general.disk_laser_anim_enabled);
  EXPECT_FALSE(general.start_in_multiplayer_unit_cost);
  EXPECT_EQ(general.ai_friendly_distance(10), 12);
  EXPECT_TRUE(general.enemy_wrench);  // read after the type data only

  // Set by hand so that the default ElectrocutionAnim below can be seen to keep it.
  general.infantry_electrocuted = "Zap";
  const IniFile after =
      ini("[General]\nEnemyWrench=no\nHunterSeekerDetonateProximity=5\nHunterSeekerEmergeSpeed=9\n"
          "HunterSeekerAscentSpeed=bad\n");
  // This lambda returns a value, so record gives a pair of that value and the reads.
  auto [unused, reads] = rules::onyx_switch::record([&] {
    general.read_after_type_data(after, ElectrocutionAnim{});
    return 0;
  });
  EXPECT_EQ(general.infantry_electrocuted, std::optional<std::string>("Zap"));
  EXPECT_FALSE(general.enemy_wrench);
  // Proximity is the first element and emerge speed the last; the unreadable ascent speed leaves
  // its 0.
  EXPECT_EQ(general.hunter_seeker, (std::array<std::int32_t, 5>{5, 0, 0, 0, 9}));
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "General", "EnemyWrench"));
  // The read of the hunter-seeker key is recorded as plain, not as Onyx, although the same call
  // reads both kinds.
  EXPECT_FALSE(reads.contains(ReadKind::Onyx, "General", "HunterSeekerEmergeSpeed"));
  EXPECT_TRUE(reads.contains(ReadKind::Plain, "General", "HunterSeekerEmergeSpeed"));
  general.read_after_type_data(ini(""), ElectrocutionAnim{ElectrocutionAnim::Kind::None, {}});
  EXPECT_FALSE(general.infantry_electrocuted);
  general.read_after_type_data(ini(""), ElectrocutionAnim{ElectrocutionAnim::Kind::Name, "Shock"});
  EXPECT_EQ(general.infantry_electrocuted, std::optional<std::string>("Shock"));
}

// Angles at or below pi/8 become pi/4 and those at or above 3pi/8 become 3pi/8. What lies between
// passes unchanged, even 0.4, which is above pi/8 but still below pi/4, so the lower limit and its
// replacement are two different numbers.
TEST(OnyxGlobalControls, DropPodAngleIsLimited) {
  struct Case {
    NativeF64Bits read;
    NativeF64Bits expected;
  };
  const NativeF64Bits eighth = f64(0.39269908169872414);
  const NativeF64Bits quarter = f64(0.7853981633974483);
  const NativeF64Bits three_eighths = f64(1.1780972450961724);
  const Case cases[] = {
      {f64(2.0), three_eighths}, {three_eighths, three_eighths}, {f64(1.0), f64(1.0)},
      {eighth, quarter},         {f64(-3.0), quarter},           {f64(0.4), f64(0.4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DropPodLocomotorRules::clamp_angle(c.read).bits(), c.expected.bits()) << c.read.bits();
  }
  OnyxGlobalControls controls;
  controls.read_drop_pod_flight(ini("[General]\nDropPodHeight=900\n").section_or_empty("General"));
  EXPECT_EQ(controls.drop_pod.locomotor.height, 900);
  EXPECT_EQ(controls.drop_pod.locomotor.speed, 40);
  EXPECT_EQ(controls.drop_pod.locomotor.angle.bits(), three_eighths.bits());  // the default pi/2, limited
  controls.read_tree_flammability(ini("[General]\nTreeFlammability=0.5\n").section_or_empty("General"));
  EXPECT_EQ(controls.forest_fire.tree_flammability.bits(), f64(0.5).bits());
}

TEST(OnyxGlobalControls, GeneralReferencesFeedTheDropPod) {
  OnyxWay way(rules::onyx_switch::kOnyxWay);
  RulesPassProcessor p = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(true), false);
  // One call fills two places: the pod's weapon, animations and speed, and the flammability of the
  // forest fire rules.
  p.allocate_general_references(
      ini("[General]\nDropPodWeapon=PodGun\nDropPod=Pod1,Pod2\nTreeFlammability=0.25\n"
          "DropPodSpeed=12\n"));
  const auto& controls = p.registry.onyx_global_controls;
  EXPECT_EQ(controls.drop_pod.locomotor.weapon, std::optional<std::string>("PodGun"));
  EXPECT_EQ(controls.drop_pod.locomotor.anims, (std::vector<std::string>{"Pod1", "Pod2"}));
  EXPECT_EQ(controls.drop_pod.locomotor.speed, 12);
  EXPECT_EQ(controls.forest_fire.tree_flammability.bits(), f64(0.25).bits());
  p.allocate_general_references(ini("[General]\nDropPodWeapon=none\n"));
  EXPECT_FALSE(p.registry.onyx_global_controls.drop_pod.locomotor.weapon);
}

TEST(OnyxGlobalControls, SavedFormRoundTripsAndOlderLayoutsGiveTheDefaults) {
  OnyxGlobalControls controls;
  controls.phase = 2;
  controls.hunter_seeker_buildings = {"Lab"};
  controls.allow_bypass_build_limit = {true, false, true};
  controls.emp_ai_recover_mission = rules::mission_data::MissionType::Deliberate;
  // 50 differs from the default 900, which lets the older-layout check below tell a filled-in
  // default from a saved value.
  controls.random_crate_money = 50;
  controls.general.infantry_electrocuted = "Zap";
  controls.general.hunter_seeker = {1, 2, 3, 4, 5};
  controls.drop_pod.locomotor.anims = {"Pod"};
  controls.forest_fire.tree_fire = {"Fire"};
  const auto bytes = saved_test::bytes_of(controls);
  auto read = sc::deserialize<OnyxGlobalControls>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, controls);
  EXPECT_FALSE(sc::deserialize<OnyxGlobalControls>(std::span(bytes).first(bytes.size() - 3)));
  auto text = sc::to_json_text(controls);
  ASSERT_TRUE(text);
  auto json = sc::from_json_text<OnyxGlobalControls>(*text);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, controls);

  // The fields that the older layout does without; each has a matching entry in absent that
  // supplies its bytes.
  static constexpr std::string_view kMissing[] = {"random_crate_money", "repair_stop_on_insufficient_funds", "general"};
  static constexpr sc::FieldList kLacking[] = {{"OnyxGlobalControls", kMissing}};
  auto older = sc::serialize_older(controls, kLacking);
  ASSERT_TRUE(older);
  // Writes the default as four bytes, lowest first: 900 is 0x0384, which gives 84 03 00 00. The
  // upper two bytes are fixed at zero, so this holds for defaults from 0 to 65535.
  static constexpr auto kMoney = [] {
    constexpr std::int32_t money = OnyxGlobalControls::default_random_crate_money();
    return std::array<std::uint8_t, 4>{money & 0xFF, (money >> 8) & 0xFF, 0, 0};
  }();
  static constexpr std::uint8_t kRepair[] = {OnyxGlobalControls::default_repair_stop_on_insufficient_funds()};
  // Made at run time by saving a default record, so it follows the layout of OnyxGeneralRules by
  // itself.
  static const auto kGeneral = saved_test::bytes_of(OnyxGeneralRules{});
  const sc::AbsentBytes absent[] = {{"OnyxGlobalControls", "random_crate_money", kMoney},
                                    {"OnyxGlobalControls", "repair_stop_on_insufficient_funds", kRepair},
                                    {"OnyxGlobalControls", "general", kGeneral}};
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto old_read = sc::deserialize_previous_with_removals<OnyxGlobalControls>(
      *older, {.lacking_fields = kLacking, .absent_bytes = absent}, insertions, removals);
  ASSERT_TRUE(old_read) << old_read.error().message();
  EXPECT_EQ(old_read->value.random_crate_money, 900);
  EXPECT_TRUE(old_read->value.repair_stop_on_insufficient_funds);
  EXPECT_EQ(old_read->value.general, OnyxGeneralRules{});
  // This field was in the older layout, so it keeps the saved Fire.
  EXPECT_EQ(old_read->value.forest_fire, controls.forest_fire);
}

TEST(WarheadGlobalRules, EachKeyOnlyWhereItsSectionIs) {
  using rules::native_processing::onyx_rules_ext::WarheadGlobalRules;
  WarheadGlobalRules rules;
  EXPECT_FALSE(rules.damage_air_consider_bridges);
  EXPECT_TRUE(rules.iron_curtain_flash);
  const auto reads = rules::onyx_switch::record([&] {
    rules.read_before_type_data(ini("[General]\nDamageAirConsiderBridges=yes\n[AudioVisual]\nIronCurtainFlash=no\n"));
  });
  // The first member is the bridges rule, the second the flash; both start the other way round.
  EXPECT_EQ(rules, (WarheadGlobalRules{true, false}));
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "General", "DamageAirConsiderBridges"));
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "AudioVisual", "IronCurtainFlash"));

  // A file without [General] leaves the bridges rule; bad values keep theirs.
  rules.read_before_type_data(ini("[AudioVisual]\nIronCurtainFlash=yes\n"));
  EXPECT_EQ(rules, (WarheadGlobalRules{true, true}));
  rules.read_before_type_data(ini("[General]\nDamageAirConsiderBridges=maybe\n[AudioVisual]\nIronCurtainFlash=\n"));
  EXPECT_EQ(rules, (WarheadGlobalRules{true, true}));

  const WarheadGlobalRules saved{true, false};
  auto read = sc::deserialize<WarheadGlobalRules>(saved_test::bytes_of(saved));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, saved);
  // A saved bool is one byte of 0 or 1, so 2 is refused.
  const std::uint8_t not_a_bool[] = {2, 0};
  EXPECT_FALSE(sc::deserialize<WarheadGlobalRules>(not_a_bool));
}

// --- Base defence values -----------------------------------------------------

struct Defense {
  // A registry with one warhead, one projectile, one weapon and one building, joined so that the
  // building can be given base defence values; tests bend single parts before they call derive().
  RulesPassProcessor p = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);

  Defense(std::int32_t damage, std::string_view rof, std::string_view projectile_keys) {
    auto& f = p.registry.families;
    f[RulesTypeFamily::Warhead].emplace_back(std::string("Boom"));
    f[RulesTypeFamily::Projectile].emplace_back(std::string("Shell"));
    const IniFile keys = ini("[Shell]\n" + std::string(projectile_keys));
    for (const auto& [key, value] : keys.section_or_empty("Shell").raw_entries())
      f[RulesTypeFamily::Projectile][0].body.set(key, value);
    ProcessedType& weapon = f[RulesTypeFamily::Weapon].emplace_back(std::string("Gun"));
    weapon.weapon.damage = damage;
    // Projectile and warhead are indexes into their families, and 0 is the one entry added above.
    weapon.weapon.projectile = 0;
    weapon.weapon.warhead = 0;
    // An empty text leaves the key out altogether, which is how a test gets a rate of zero.
    if (!rof.empty()) weapon.body.set("ROF", rof);
    ProcessedType& tower = f[RulesTypeFamily::Building].emplace_back(std::string("Tower"));
    tower.body.set("IsBaseDefense", "yes");
    // The slot holds a name, not an index, and gun finds the weapon Gun, so the lookup ignores
    // letter case.
    tower.weapon_slots.base[0] = "gun";
    // -7 marks a value that the derivation did not write; a computed 0 can thus be told from an
    // untouched element.
    tower.du2_base_defense = {-7, -7, -7};
  }
  std::array<std::int32_t, 3> derive() {
    // Works on the registry in place, so changes to p must be made before this call.
    rules::native_processing::onyx_globals::derive_du2_base_defense_values(p);
    return p.registry.families.at(RulesTypeFamily::Building)[0].du2_base_defense;
  }
};

TEST(BaseDefenseValues, DamagePerRateCappedAgainstThreeArmours) {
  using Values = std::array<std::int32_t, 3>;
  // 100 / (40 x 0.025) = 100, which the default cap brings down to 60.
  EXPECT_EQ(Defense(100, "40", "AA=yes\n").derive(), (Values{60, 60, 60}));
  // The first value needs a projectile with AA; the other two need AG, which counts as on when it
  // is not given and which the next line switches off.
  EXPECT_EQ(Defense(100, "40", "AA=no\n").derive(), (Values{-7, 60, 60}));
  EXPECT_EQ(Defense(100, "40", "AA=yes\nAG=no\n").derive(), (Values{60, -7, -7}));
  Defense verses(100, "40", "AA=yes\n");
  auto& boom = verses.p.registry.families[RulesTypeFamily::Warhead][0].warhead_verses;
  boom[3] = f64(0.3);   // light
  boom[4] = f64(0.25);  // medium
  // This entry feeds the third value: 100 x 0.599 = 59.9, cut to 59.
  boom[0] = f64(0.599);
  // 100 x 0.3 chops to just below 30 (round-to-nearest would give 30).
  EXPECT_EQ(verses.derive(), (Values{29, 25, 59}));
  // The cap comes from the merged INI.
  Defense capped(100, "40", "AA=yes\n");
  capped.p.merged_ini = ini("[AI]\nMaximumBaseDefenseValue=200\n");
  EXPECT_EQ(capped.derive(), (Values{100, 100, 100}));
  // 90 / (30 * 0.025) = 120, truncated after the division.
  EXPECT_EQ(Defense(90, "30", "").derive()[2], 60);
  Defense small(7, "30", "");
  small.p.merged_ini = ini("[AI]\nMaximumBaseDefenseValue=200\n");
  // 7 / (30 x 0.025) = 9.33, cut to 9; with no AA key the first value stays untouched.
  EXPECT_EQ(small.derive(), (Values{-7, 9, 9}));
  // A zero rate divides by zero; the truncating conversion gives 0.
  EXPECT_EQ(Defense(100, "", "").derive(), (Values{-7, 0, 0}));
}

// Each of the first three cases breaks one condition, the IsBaseDefense flag, the warhead or the
// weapon's name, and expects all three values to stay as they were.
TEST(BaseDefenseValues, OnlyArmedBaseDefensesQualify) {
  Defense not_defense(100, "40", "");
  not_defense.p.registry.families[RulesTypeFamily::Building][0].body.set("IsBaseDefense", "no");
  EXPECT_EQ(not_defense.derive(), (std::array<std::int32_t, 3>{-7, -7, -7}));
  Defense no_warhead(100, "40", "");
  no_warhead.p.registry.families[RulesTypeFamily::Weapon][0].weapon.warhead.reset();
  EXPECT_EQ(no_warhead.derive(), (std::array<std::int32_t, 3>{-7, -7, -7}));
  Defense unknown_weapon(100, "40", "");
  unknown_weapon.p.registry.families[RulesTypeFamily::Building][0].weapon_slots.base[0] = "Missing";
  EXPECT_EQ(unknown_weapon.derive(), (std::array<std::int32_t, 3>{-7, -7, -7}));
  // Without buildings the family is created empty.
  RulesPassProcessor empty = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);
  rules::native_processing::onyx_globals::derive_du2_base_defense_values(empty);
  EXPECT_TRUE(empty.registry.families.at(RulesTypeFamily::Building).empty());
}

}  // namespace

namespace {

TEST(OnyxGlobalControls, HunterSeekerBuildingsAfterTheTypeData) {
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::kOnyxWay);
  RulesPassProcessor p = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(true), false);
  p.registry.families[RulesTypeFamily::Building].emplace_back(std::string("GAWEAP"));
  p.registry.families[RulesTypeFamily::Building].emplace_back(std::string("NAWEAP"));
  const auto& buildings = p.registry.onyx_global_controls.hunter_seeker_buildings;
  // Each call is one pass of a later layer over the same registry, and it returns the reads it
  // recorded.
  const auto read = [&p](std::string_view text) {
    return rules::onyx_switch::record(
        [&] { rules::native_processing::onyx_globals::read_after_type_data(p, ini(text), false); });
  };
  // Only existing buildings are kept, in the order given.
  const auto reads = read("[SpecialWeapons]\nHSBuilding=naweap,Nope,GAWEAP\n");
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "SpecialWeapons", "HSBuilding"));
  // naweap finds NAWEAP and is stored in the registry's spelling; Nope drops out without spoiling
  // the rest.
  EXPECT_EQ(buildings, (std::vector<std::string>{"NAWEAP", "GAWEAP"}));
  // A pass without the key keeps the list; one that names no building empties it.
  read("[SpecialWeapons]\nOther=1\n");
  EXPECT_EQ(buildings, (std::vector<std::string>{"NAWEAP", "GAWEAP"}));
  read("[SpecialWeapons]\nHSBuilding=Nope\n");
  EXPECT_TRUE(buildings.empty());
}

TEST(OnyxDropPodGlobalRules, GeneralKeysAfterTheTypeData) {
  using rules::native_processing::onyx_rules_ext::OnyxDropPodGlobalRules;
  using rules::superweapon_type::TechnoTypeReference;
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::kOnyxWay);
  RulesPassProcessor p = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(true), false);
  p.registry.families[RulesTypeFamily::Animation].emplace_back(std::string("Trail"));
  const auto& pod = p.registry.onyx_global_controls.drop_pod;
  const auto reads = rules::onyx_switch::record([&] {
    rules::native_processing::onyx_globals::read_after_type_data(
        p, ini("[General]\nDropPodTrailer=trail\nDropPodMinimum=2\nDropPodMaximum=many\n"), false);
  });
  EXPECT_TRUE(reads.contains(ReadKind::Onyx, "General", "DropPodMinimum"));
  // The outer optional tells whether a trailer was ever given, the inner one holds its name or
  // none.
  EXPECT_EQ(pod.trailer, std::optional<std::optional<std::string>>("Trail"));
  EXPECT_EQ(pod.minimum, 2);
  // many does not parse, so the maximum keeps its starting 0.
  EXPECT_EQ(pod.maximum, 0);

  // A later pass: none unsets the trailer, a name of no type keeps it.
  rules::native_processing::onyx_globals::read_after_type_data(p, ini("[General]\nDropPodTrailer=none\n"), false);
  EXPECT_EQ(pod.trailer, std::optional<std::optional<std::string>>(std::optional<std::string>()));
  rules::native_processing::onyx_globals::read_after_type_data(p, ini("[General]\nDropPodTrailer=Nope\n"), false);
  // An unknown trailer name keeps the old state, while an unknown name in HSBuilding above counts
  // as an empty list.
  EXPECT_EQ(pod.trailer, std::optional<std::optional<std::string>>(std::optional<std::string>()));

  OnyxDropPodGlobalRules rules;
  // The types come in as a ready list beside the first two arguments, so they are stored even when
  // those are null and empty.
  rules.read_pass(nullptr, std::nullopt,
                  std::vector<TechnoTypeReference>{{rules::object_type::ObjectCategory::Infantry, "GI"}});
  EXPECT_EQ(rules.types, (std::vector<TechnoTypeReference>{{rules::object_type::ObjectCategory::Infantry, "GI"}}));
  EXPECT_FALSE(rules.trailer);
}

}  // namespace
