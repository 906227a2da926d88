// The behaviour, display, sound and detection keys of techno types:
// defaults per category, the Helios nullable values, sound names and lists,
// the water-bound default, debris lists of both ways, the cloak radius byte
// and the accessors.

#include <gtest/gtest.h>

#include "log_capture.h"
#include "object_type_groups_support.h"
#include "rules/object_type/behaviour.h"
#include "rules/onyx_switch.h"

namespace {

using namespace rules::object_type;
using group_test::section_of;
using OnyxWay = rules::onyx_switch::OnyxWay;
using Names = std::vector<std::string>;

// Each section is called Type, which is why that name appears in the expected warning and in the
// recorded reads further down. The category defaults to a vehicle, so tests of category rules pass
// their own.
ObjectBehaviourKeys read(const group_test::Entries& entries, ObjectCategory category = ObjectCategory::Vehicle) {
  return ObjectBehaviourKeys::read("Type", section_of(entries), category);
}

TEST(ObjectBehaviourKeys, DefaultsOfAnEmptySection) {
  const ObjectBehaviourKeys b = read({});
  // An optional in such a condition tells whether it is set, not what it holds. A value that
  // defaulted to false instead of staying unset would therefore fail here.
  EXPECT_FALSE(b.self_heal_gain_type || b.shield_type || b.laser_target_color || b.airstrike_line_color ||
               b.allow_airstrike || b.digital_display_health_fake_at_disguise || b.crashing_sound || b.to_tile);
  EXPECT_TRUE(b.voice_die.empty() && b.digital_display_types.empty() && b.debris_maximums.empty());
  // These four are true by default, so a section has to turn them off explicitly.
  EXPECT_TRUE(b.mobile_fire && b.legal_target && b.click_repairable && b.selectable);
  EXPECT_EQ(b.number_of_docks, 1);
  EXPECT_EQ(b.number_impassable_rows, -1);
  EXPECT_EQ(b.cloaking_speed, 7);
  EXPECT_EQ(b.cloak_radius_in_cells, 20);
  EXPECT_FALSE(b.water_bound);
}

TEST(ObjectBehaviourKeys, CategoryDefaultsAndBranches) {
  // Gives all the keys as yes to each category in turn, so a flag that stays false was ignored
  // because of the category and not for want of a key.
  const group_test::Entries entries = {{"NonVehicle", "yes"}, {"EMPulseCannon", "yes"}, {"HasStupidGuardMode", "yes"},
                                       {"TickTank", "yes"},   {"Artillary", "yes"},     {"JumpJetTurn", "yes"},
                                       {"C4", "yes"},         {"IsWebImmune", "yes"},   {"UseOwnName", "yes"}};
  for (ObjectCategory category :
       {ObjectCategory::Infantry, ObjectCategory::Vehicle, ObjectCategory::Aircraft, ObjectCategory::Building}) {
    SCOPED_TRACE(name(category));
    const bool infantry = category == ObjectCategory::Infantry;
    const bool building = category == ObjectCategory::Building;
    const ObjectBehaviourKeys empty = read({}, category);
    // The defaults follow the category: a building is not parasiteable but starts with can_c4,
    // toggle_power and the guard mode on, and the other three categories are the reverse.
    EXPECT_EQ(empty.parasiteable, !building);
    EXPECT_EQ(empty.can_c4, building);
    EXPECT_EQ(empty.toggle_power, building);
    EXPECT_EQ(empty.has_stupid_guard_mode, building);
    const ObjectBehaviourKeys set = read(entries, category);
    EXPECT_EQ(set.non_vehicle, category == ObjectCategory::Vehicle);
    EXPECT_EQ(set.emp_pulse_cannon && set.tick_tank && set.artillary, building);
    // Works as a pair with the line above: that one demands all three flags on a building, this
    // one demands that none is set elsewhere. Either line alone would let a single stray flag
    // through.
    EXPECT_EQ(set.emp_pulse_cannon || set.tick_tank || set.artillary, building);
    EXPECT_EQ(set.jump_jet_turn, infantry);
    // C4 is the reverse of the infantry keys: it is read for the other three categories and
    // ignored for infantry.
    EXPECT_EQ(set.c4, !infantry);
    EXPECT_EQ(set.is_web_immune && set.use_own_name, infantry);
    EXPECT_EQ(set.is_web_immune || set.use_own_name, infantry);
  }
  // The guard mode key counts only for buildings. A vehicle ignores yes, while a building obeys no
  // over its default of yes.
  EXPECT_FALSE(read({{"HasStupidGuardMode", "yes"}}, ObjectCategory::Vehicle).has_stupid_guard_mode);
  EXPECT_FALSE(read({{"HasStupidGuardMode", "no"}}, ObjectCategory::Building).has_stupid_guard_mode);
}

TEST(ObjectBehaviourKeys, SelfHealGainTypeWordsAndWarning) {
  struct Case {
    // One value per pass, the earliest first, so the last entry is the one that overrides.
    std::vector<std::string> layers;
    std::optional<SelfHealGainType> expected;
  };
  const Case cases[] = {
      {{"Units"}, SelfHealGainType::Units},
      {{"INFANTRY"}, SelfHealGainType::Infantry},
      {{"noheal"}, SelfHealGainType::NoHeal},
      {{"units", "<none>"}, std::nullopt},
      {{"units", "none"}, std::nullopt},
      {{"units", "<default>"}, std::nullopt},
      {{"units", "sometimes"}, SelfHealGainType::Units},
  };
  for (const Case& c : cases) {
    std::vector<group_test::Entries> passes;
    for (const std::string& layer : c.layers) passes.push_back({{"SelfHealGainType", layer}});
    EXPECT_EQ(
        ObjectBehaviourKeys::read("Type", group_test::layered_of(passes), ObjectCategory::Vehicle).self_heal_gain_type,
        c.expected)
        << c.layers.back();
  }
  // Clears what the cases above have logged, so that the exact comparison below sees just the
  // warning for Tanks.
  rules_test::capture_logs().take();
  // Here there is no earlier layer to keep, so the unknown word leaves the value unset and logs
  // the accepted words.
  EXPECT_FALSE(read({{"SelfHealGainType", "Tanks"}}).self_heal_gain_type);
  EXPECT_EQ(rules_test::capture_logs().take_messages(),
            Names{"[Type] SelfHealGainType=Tanks: expected noheal, infantry or units"});
}

TEST(ObjectBehaviourKeys, HeliosDisplayValues) {
  const ObjectBehaviourKeys b = read({{"ShieldType", "Barrier"},
                                      {"DigitalDisplayTypes", "Bar , ,Count,,Ring "},
                                      {"HealthBar.Hide", "yes"},
                                      {"HealthBar.Permanent.PipScale", "yes"},
                                      {"DigitalDisplay.Health.FakeAtDisguise", "no"},
                                      {"LaserTargetColor", "$12"},
                                      {"AirstrikeLineColor", "255,128,0"},
                                      {"AllowAirstrike", "no"}});
  EXPECT_EQ(b.shield_type, "Barrier");
  // Empty pieces are dropped before trimming. The piece holding one blank survives and becomes an
  // empty name, while the empty piece between Count and Ring disappears.
  EXPECT_EQ(b.digital_display_types, (Names{"Bar", "", "Count", "Ring"}));
  EXPECT_TRUE(b.health_bar_hide && b.health_bar_permanent_pip_scale && !b.health_bar_permanent);
  // Comparing with false proves that the value is set and false, which a plain negation could not
  // tell from unset.
  EXPECT_EQ(b.digital_display_health_fake_at_disguise, false);
  EXPECT_EQ(b.laser_target_color, 12);
  EXPECT_EQ(b.airstrike_line_color, (rules::ini_value::Rgb{255, 128, 0}));
  EXPECT_EQ(b.allow_airstrike, false);
  EXPECT_FALSE(read({{"ShieldType", "<NONE>"}}).shield_type);
  EXPECT_FALSE(read({{"ShieldType", "None"}}).shield_type);
  EXPECT_FALSE(read({{"AirstrikeLineColor", "none"}}).airstrike_line_color);
  EXPECT_FALSE(read({{"DigitalDisplay.Health.FakeAtDisguise", "<default>"}}).digital_display_health_fake_at_disguise);
}

TEST(ObjectBehaviourKeys, PassengerDeletionAndAutoDeathAreReadForEveryType) {
  const ObjectBehaviourKeys empty = read({});
  EXPECT_EQ(empty.passenger_deletion, std::nullopt);
  // Unlike passenger deletion, which is absent without its keys, the auto death settings exist for
  // each type and start at their defaults.
  EXPECT_EQ(empty.auto_death, rules::helios_auto_death::AutoDeathTypeSettings{});
  for (const ObjectCategory category :
       {ObjectCategory::Infantry, ObjectCategory::Vehicle, ObjectCategory::Aircraft, ObjectCategory::Building}) {
    const ObjectBehaviourKeys b = read(
        {{"PassengerDeletion.Rate", "30"}, {"AutoDeath.Behavior", "vanish"}, {"AutoDeath.AfterDelay", "90"}}, category);
    // Must stop the test when the value is absent, because the next line dereferences it.
    ASSERT_TRUE(b.passenger_deletion.has_value());
    EXPECT_EQ(b.passenger_deletion->rate, 30);
    EXPECT_EQ(b.auto_death.behavior, rules::helios_auto_death::AutoDeathBehavior::Vanish);
    EXPECT_EQ(b.auto_death.after_delay, 90);
  }
}

TEST(ObjectBehaviourKeys, HeliosKeysAreRecordedAsHeliosInputs) {
  using rules::onyx_switch::ReadKind;
  // NavalTargeting is the contrast: it has to be recorded as a plain read, while the other four
  // keys count as Helios reads.
  const auto section = section_of({{"HealthBar.Hide", "yes"},
                                   {"SelfHealGainType", "units"},
                                   {"LaserTargetColor", "5"},
                                   {"AllowAirstrike", "yes"},
                                   {"NavalTargeting", "2"}});
  // Runs the read under the recorder and gives back both its result and the keys it touched, so
  // one pass serves both checks.
  const auto [keys, reads] =
      rules::onyx_switch::record([&] { return ObjectBehaviourKeys::read("Type", section, ObjectCategory::Vehicle); });
  for (std::string_view key : {"HealthBar.Hide", "SelfHealGainType", "LaserTargetColor", "AllowAirstrike"}) {
    EXPECT_TRUE(reads.contains(ReadKind::Helios, "Type", key)) << key;
    // A key noted under both kinds would pass the check above, so its absence among the plain
    // reads is checked too.
    EXPECT_FALSE(reads.contains(ReadKind::Plain, "Type", key)) << key;
  }
  EXPECT_TRUE(reads.contains(ReadKind::Plain, "Type", "NavalTargeting"));
  EXPECT_EQ(keys.naval_targeting, 2);
}

TEST(ObjectBehaviourKeys, SoundNamesAndLists) {
  // The same text goes to two keys on purpose: VoiceDie is a list and splits into Scream and
  // Groan, while CrashingSound is a single name and keeps its comma.
  const ObjectBehaviourKeys b = read({{"VoiceDie", "Scream,Groan"},
                                      {"DieSound", ",Thud,,"},
                                      {"CrashingSound", "Scream,Groan"},
                                      {"AuxSound2", " Hum "},
                                      {"ChronoOutSound", "  "}});
  EXPECT_EQ(b.voice_die, (Names{"Scream", "Groan"}));
  // Empty pieces before and after a name are dropped, so no empty sound name gets into the list.
  EXPECT_EQ(b.die_sound, (Names{"Thud"}));
  EXPECT_EQ(b.crashing_sound, "Scream,Groan");
  EXPECT_EQ(b.aux_sound2, "Hum");
  // A value of blanks alone leaves the sound unset and does not give an empty name.
  EXPECT_FALSE(b.chrono_out_sound);
}

TEST(ObjectBehaviourKeys, WaterBoundFollowsTheSpeedType) {
  EXPECT_TRUE(read({{"SpeedType", "float"}}).water_bound);
  // The speed type must be Float as a whole word, in any case of letters. A longer name that
  // begins with it does not count.
  EXPECT_FALSE(read({{"SpeedType", "FloatBeach"}}).water_bound);
  EXPECT_FALSE(read({}).water_bound);
  // An explicit WaterBound beats the default taken from the speed type, and in the next check it
  // works without any speed type.
  EXPECT_FALSE(read({{"SpeedType", "Float"}, {"WaterBound", "no"}}).water_bound);
  EXPECT_TRUE(read({{"WaterBound", "yes"}}).water_bound);
}

TEST(ObjectBehaviourKeys, DebrisMaximumsAndCloakRadius) {
  {
    // The braces end this object before the next one selects the other way, so the two never
    // overlap.
    OnyxWay stock(rules::onyx_switch::kStockWay);
    // The stock way turns a word that is not a number into 0 and so keeps the positions: 5 stays
    // third.
    EXPECT_EQ(read({{"DebrisMaximums", "3,x,5"}}).debris_maximums, (std::vector<std::int32_t>{3, 0, 5}));
  }
  {
    OnyxWay onyx(rules::onyx_switch::kOnyxWay);
    // The Onyx way drops the bad entry, and the later ones move up: 5 is now second.
    EXPECT_EQ(read({{"DebrisMaximums", "3,x,5"}}).debris_maximums, (std::vector<std::int32_t>{3, 5}));
  }
  // Only the low byte is kept, here without a sign: 300 becomes 300 - 256 = 44 and -1 becomes 255.
  // The sensor range accessor reads the cloak radius as a signed byte instead.
  EXPECT_EQ(read({{"CloakRadiusInCells", "300"}}).cloak_radius_in_cells, 44);
  EXPECT_EQ(read({{"CloakRadiusInCells", "-1"}}).cloak_radius_in_cells, 255);
  EXPECT_EQ(read({{"NaturalParticleLocation", "1,2,3"}}).natural_particle_location,
            (ObjectBehaviourKeys::Coord3{1, 2, 3}));
}

TEST(ObjectBehaviourKeys, Accessors) {
  struct Dock {
    std::int32_t docks;
    std::int32_t capacity;
  };
  // The capacity is the number of docks held between 1 and 256: 0 and -3 rise to 1, 4 stays and
  // 1000 drops to 256.
  for (const Dock& d : {Dock{0, 1}, Dock{-3, 1}, Dock{4, 4}, Dock{1000, 256}}) {
    ObjectBehaviourKeys b;
    b.number_of_docks = d.docks;
    EXPECT_EQ(b.dock_contact_capacity(), d.capacity) << d.docks;
  }
  struct Airstrike {
    std::optional<bool> allow;
    bool can_c4;
    bool flag;
    bool expected;
  };
  // A set allow value is the answer whatever the flag says. When it is unset, the flag has to
  // equal can_c4, so false with false passes.
  const Airstrike cases[] = {
      {true, false, true, true},          {false, true, false, false},        {std::nullopt, true, true, true},
      {std::nullopt, false, true, false}, {std::nullopt, false, false, true},
  };
  for (const Airstrike& c : cases) {
    // Built directly and not read from a section, so no category default for can_c4 plays a part.
    ObjectBehaviourKeys b;
    b.allow_airstrike = c.allow;
    b.can_c4 = c.can_c4;
    EXPECT_EQ(b.allows_airstrike(c.flag), c.expected);
  }
}

}  // namespace
