// Animation sequence sets of infantry, buildings and SHP vehicles, and the
// catalog the rule set keeps of them.

#include "rules/animation_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules/art_data.h"
#include "rules/ini_parser.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/ruleset/rule_set.h"
#include "rules/shp_vehicle_sequence.h"

namespace {

using rules::animation_sequence::SequenceDef;
using rules::animation_sequence::SequenceFollow;
using rules::animation_sequence::SequenceLayout;
using rules::animation_sequence::SequenceSet;
using rules::animation_sequence::ShpVehicleDeathFrames;
using rules::animation_sequence::ShpVehicleFireFrames;
using rules::infantry_sequence::FacingHint;
using rules::infantry_sequence::InfantrySequenceBank;
using rules::infantry_sequence::InfantrySequenceEntry;
using rules::infantry_sequence::kKindCount;
using rules::infantry_sequence::SequenceKind;
using rules::ruleset::RuleSet;
using rules::shp_vehicle_sequence::UnitShpReadState;
using K = SequenceKind;

// These are positions in the bank's record array, not SequenceKind values. The Ready record, for
// one, becomes K::Stand, and the Guard record becomes no sequence. infantry_action() takes the
// same positions.
constexpr std::size_t kReady = 0;
constexpr std::size_t kGuard = 1;
constexpr std::size_t kDown = 5;
constexpr std::size_t kIdle1 = 9;
constexpr std::size_t kDie1 = 11;

// The step comes before the facing count here, but after it in the struct, and both are small
// integers, so a swapped pair would compile. No completion facing is set; a test that expects one
// adds it afterwards.
SequenceDef infantry_def(std::uint16_t start, std::uint16_t count, std::uint16_t step, std::uint8_t facing_count,
                         std::uint16_t rate, bool scaled, SequenceFollow then) {
  return SequenceDef{.start = start,
                     .count = count,
                     .facing_count = facing_count,
                     .step = step,
                     .rate = rate,
                     .speed_scaled_rate = scaled,
                     .completion_facing = std::nullopt,
                     .then = then,
                     .layout = SequenceLayout::Infantry};
}

// A vehicle sequence differs from an infantry one in its layout, and its rate is not scaled by
// speed. Most vehicle sequences loop, so that is the default follow.
SequenceDef vehicle_def(std::uint16_t start, std::uint16_t count, std::uint16_t step, std::uint8_t facings,
                        std::uint16_t rate, SequenceFollow then = SequenceFollow::loop()) {
  SequenceDef def = infantry_def(start, count, step, facings, rate, false, then);
  def.layout = SequenceLayout::ShpVehicle;
  return def;
}

TEST(InfantrySequenceSet, BanksWithoutFramesGetTheDefaults) {
  // A bank with no record filled in counts as unread and gets the default set: 42 action records
  // but just six sequences.
  const SequenceSet set = InfantrySequenceBank{}.sequence_set();
  EXPECT_EQ(set, rules::animation_sequence::default_infantry_sequences());
  ASSERT_TRUE(set.infantry_actions);
  EXPECT_EQ(set.infantry_actions->size(), 42u);
  EXPECT_EQ(set.sequences.size(), 6u);
  EXPECT_EQ(*set.get(K::Stand), infantry_def(0, 1, 1, 8, 1, false, SequenceFollow::loop()));
  // Default idles run once and return to standing: 15 images from 71, so 71 to 85, at a
  // speed-scaled rate of 3.
  EXPECT_EQ(*set.get(K::Idle2), infantry_def(71, 15, 0, 1, 3, true, SequenceFollow::then(K::Stand)));
  // A death ends in hold, so the last image stays instead of looping or returning to standing.
  EXPECT_EQ(*set.get(K::Die2), infantry_def(101, 15, 0, 1, 1, false, SequenceFollow::hold()));
  // A kind without a sequence gives null, so callers must check before reading through the
  // pointer.
  EXPECT_EQ(set.get(K::Prone), nullptr);
  EXPECT_FALSE(set.shp_vehicle_cadence || set.shp_vehicle_death || set.shp_vehicle_fire || set.shp_vehicle_turret);
}

TEST(InfantrySequenceSet, RecordsBecomeSequencesWithTheirKindsRules) {
  InfantrySequenceBank bank;
  // The fields are start, count, step and facing hint. One filled record is enough to turn the
  // defaults off for the whole bank, so the records left empty below become empty sequences.
  bank.records[kReady] = {0, 1, 1, std::nullopt};
  // Guard is filled in with numbers found nowhere else in the bank, so they would show up if the
  // record were turned into a sequence.
  bank.records[kGuard] = {400, 9, 9, std::nullopt};
  bank.records[kDown] = {10, 2, 0, FacingHint::E};
  // 70000 is more than the 65535 a sequence's 16-bit start can hold, though the record itself has
  // room for it.
  bank.records[kIdle1] = {70000, 5, 0, std::nullopt};
  bank.records[kDie1] = {30, 4, 0, std::nullopt};
  const SequenceSet set = bank.sequence_set();

  // Empty records still make sequences; Guard never does.
  EXPECT_EQ(set.sequences.size(), kKindCount - 1);
  // A read Ready record gives a stand rate of 0, where the default set has 1. Its step of 1 goes
  // with eight facings; the records with step 0 below have one.
  EXPECT_EQ(*set.get(K::Stand), infantry_def(0, 1, 1, 8, 0, false, SequenceFollow::loop()));
  SequenceDef down = infantry_def(10, 2, 0, 1, 1, false, SequenceFollow::then(K::Prone));
  // The record's hint E becomes a completion facing of 64. Going down then continues with lying
  // prone.
  down.completion_facing = 64;
  EXPECT_EQ(*set.get(K::Down), down);
  EXPECT_EQ(*set.get(K::Die1), infantry_def(30, 4, 0, 1, 1, false, SequenceFollow::hold()));
  // Start, count and step come from the record, here all 0, while rate, scaling and follow come
  // from the kind. An empty Cheer still has rate 3, scaled, and returns to standing.
  EXPECT_EQ(*set.get(K::Cheer), infantry_def(0, 0, 0, 1, 3, true, SequenceFollow::then(K::Stand)));
  EXPECT_EQ(*set.get(K::Hover), infantry_def(0, 0, 0, 1, 2, true, SequenceFollow::loop()));
  // Idling in water returns to swimming; going back to Stand would put the figure on land images.
  EXPECT_EQ(*set.get(K::WetIdle1), infantry_def(0, 0, 0, 1, 3, true, SequenceFollow::then(K::Swim)));
  EXPECT_EQ(set.get(K::DeployedFire)->then, SequenceFollow::then(K::Deployed));
  EXPECT_EQ(set.get(K::FireFly)->then, SequenceFollow::then(K::Fly));
  // Despite its name, this kind is followed by Stand and not by Prone.
  EXPECT_EQ(set.get(K::SecondaryProne)->then, SequenceFollow::then(K::Stand));
  // A start frame beyond 16 bits leaves the sequence out, not the record.
  EXPECT_EQ(set.get(K::Idle1), nullptr);
  // The action list is looked up by record position and keeps the wide start frame, so the record
  // is still usable where the sequence was left out.
  ASSERT_NE(set.infantry_action(static_cast<std::int32_t>(kIdle1)), nullptr);
  EXPECT_EQ(set.infantry_action(static_cast<std::int32_t>(kIdle1))->start_frame, 70000);
  // Without a struggle record the valid positions are 0 to 41. Positions outside the list,
  // negative ones included, give null.
  EXPECT_EQ(set.infantry_action(42), nullptr);
  EXPECT_EQ(set.infantry_action(-1), nullptr);
}

TEST(InfantrySequenceSet, AStruggleRecordAloneIsAFortyThirdEntry) {
  InfantrySequenceBank bank;
  // The other 42 records stay empty, so this one alone has to mark the bank as read.
  bank.struggle = {5, 0, 0, std::nullopt};
  const SequenceSet set = bank.sequence_set();
  ASSERT_TRUE(set.infantry_actions);
  EXPECT_EQ(set.infantry_actions->size(), 43u);
  // Nothing overflows here, so the full number of kinds is present, compared with one fewer in the
  // test above.
  EXPECT_EQ(set.sequences.size(), kKindCount);
  // A count of 0 shows that the defaults were not used, as their Stand has one image.
  EXPECT_EQ(set.get(K::Stand)->count, 0);
  // The struggle record goes behind the regular ones, at position 42.
  EXPECT_EQ(set.infantry_action(42)->start_frame, 5);
}

TEST(InfantrySequenceSetDeathTest, OtherRecordCountsAreRefused) {
  const std::vector<InfantrySequenceEntry> records(41);
  // The pattern is a regular expression, so the bar is escaped. Unescaped it would mean "42 " or "
  // 43" and match messages it should not.
  EXPECT_DEATH(rules::animation_sequence::build_sequence_set_from_records(records), "42 \\| 43");
}

// The keys go through the same read pass as real art. section_or_empty() lets an empty body give a
// state as well, should the loader drop the section.
UnitShpReadState read_state(std::string_view body, bool turret = false) {
  const auto ini = rules::ini_parser::IniFile::load_plain("[ART]\n" + std::string(body));
  UnitShpReadState state;
  UnitShpReadState::read_pass(state, ini.section_or_empty("ART"), turret);
  return state;
}

rules::art_data::ArtEntry entry_of(std::string_view body) {
  auto art = rules::art_data::ArtRegistry::from_ini(
      rules::ini_parser::IniFile::from_str("[ART]\n" + std::string(body)).value());
  const rules::art_data::ArtEntry* entry = art ? art->get("ART") : nullptr;
  EXPECT_NE(entry, nullptr);
  // The entry is returned as a copy, because the registry that owns it ends with this function.
  return entry != nullptr ? *entry : rules::art_data::ArtEntry{};
}

TEST(ShpVehicleSequences, FromTheReadState) {
  // The entry stays empty, so the numbers expected below can come only from the read state or the
  // arguments.
  const rules::art_data::ArtEntry entry;
  const UnitShpReadState walker = read_state("WalkFrames=6\nFiringFrames=0\nStandingFrames=0\nFacings=8\n");
  // The two numbers after the entry are passed through as the cadence pair.
  SequenceSet set = rules::shp_vehicle_sequence::build_shp_vehicle_sequences(entry, 4, 9, &walker, false);
  EXPECT_EQ(set.shp_vehicle_cadence, std::pair(4, 9));
  EXPECT_EQ(set.sequences.size(), 2u);
  // With no standing images the stand borrows from the walk: one image at start 0 with the walk's
  // step of 6, so facing 2 shows image 12, the first of its own walk run.
  EXPECT_EQ(*set.get(K::Stand), vehicle_def(0, 1, 6, 8, 1));
  EXPECT_EQ(*set.get(K::Walk), vehicle_def(0, 6, 6, 8, 1));
  // The fire frames are present even for a vehicle that does not fire, as zeros, and the death
  // frames are present with start -1 and count 0.
  EXPECT_EQ(set.shp_vehicle_fire, (ShpVehicleFireFrames{0, 0}));
  EXPECT_EQ(set.shp_vehicle_death, (ShpVehicleDeathFrames{-1, 0, 1}));
  EXPECT_FALSE(set.shp_vehicle_turret);

  // Standing 1 (from the firing frames), 8 facings: walk 0, stand 48,
  // firing 56, death 8 x (6 + 2) + 8 = 72.
  const UnitShpReadState gunner =
      read_state("WalkFrames=6\nFiringFrames=2\nDeathFrames=5\nDeathFrameRate=0\n", /*turret=*/true);
  set = rules::shp_vehicle_sequence::build_shp_vehicle_sequences(entry, 1, 0, &gunner, true);
  EXPECT_EQ(*set.get(K::Stand), vehicle_def(48, 1, 1, 8, 1));
  // Firing returns to standing. Its rate is 2 when the set comes from a read state; the sets built
  // from an art entry below have 1.
  EXPECT_EQ(*set.get(K::Attack), vehicle_def(56, 2, 2, 8, 2, SequenceFollow::then(K::Stand)));
  // A death frame rate of 0 is raised to 1.
  EXPECT_EQ(set.shp_vehicle_death, (ShpVehicleDeathFrames{72, 5, 1}));
  EXPECT_EQ(set.shp_vehicle_turret, std::pair(std::uint16_t{48}, std::uint16_t{32}));

  // 200 walk frames are -56 in frame arithmetic: cadence and death only.
  const UnitShpReadState wrapped = read_state("WalkFrames=200\nFacings=8\n");
  set = rules::shp_vehicle_sequence::build_shp_vehicle_sequences(entry, 1, 0, &wrapped, true);
  EXPECT_TRUE(set.sequences.empty());
  EXPECT_TRUE(set.shp_vehicle_cadence && set.shp_vehicle_death);
  EXPECT_FALSE(set.shp_vehicle_fire || set.shp_vehicle_turret);
}

TEST(ShpVehicleSequences, FromTheArtEntryWithoutAReadState) {
  using rules::shp_vehicle_sequence::build_shp_vehicle_sequences;
  // Without a read state the numbers come from the art entry. The facings of 0 are raised to 1, so
  // the blocks lie one after another: walk 0 to 3, stand 4, attack 5 to 7.
  SequenceSet set =
      build_shp_vehicle_sequences(entry_of("WalkFrames=4\nFiringFrames=3\nFacings=0\n"), 1, 0, nullptr, false);
  // One facing at least; standing 1 because it fires.
  EXPECT_EQ(*set.get(K::Walk), vehicle_def(0, 4, 4, 1, 1));
  EXPECT_EQ(*set.get(K::Stand), vehicle_def(4, 1, 1, 1, 1));
  EXPECT_EQ(*set.get(K::Attack), vehicle_def(5, 3, 3, 1, 1, SequenceFollow::then(K::Stand)));
  EXPECT_EQ(set.shp_vehicle_fire, (ShpVehicleFireFrames{5, 3}));
  // Death frames come from a read state only, so this set has none.
  EXPECT_FALSE(set.shp_vehicle_death);

  // 12 walk frames by default; 40000 standing frames overflow the firing
  // start: the cadence alone is kept.
  set = build_shp_vehicle_sequences(entry_of("FiringFrames=1\nStandingFrames=40000\n"), 1, 0, nullptr, false);
  // The set is not kept in part: one start that does not fit also drops the walk, which begins at
  // 0 and would fit by itself.
  EXPECT_TRUE(set.sequences.empty());
  EXPECT_TRUE(set.shp_vehicle_cadence);
  EXPECT_FALSE(set.shp_vehicle_fire);
}

TEST(ShpVehicleSequences, DeathAndFireImages) {
  // The fields are start, count and frame rate. The image is start + time / rate, held to the last
  // one: time 7 gives 100 + 2 = 102, and time 50 would give 116 but stops at 103.
  const ShpVehicleDeathFrames death{100, 4, 3};
  EXPECT_EQ(death.image(0), 100);
  EXPECT_EQ(death.image(7), 102);
  EXPECT_EQ(death.image(50), 103);
  // The end is one past the last image, so 100 with four images gives 100 and 104.
  EXPECT_EQ(death.images(), std::pair(100, 104));
  // A negative count gives an empty range instead of an end before its start.
  EXPECT_EQ((ShpVehicleDeathFrames{5, -2, 1}.images()), std::pair(5, 5));
  // Start plus count would overflow 32 bits here, so the end stops at the largest value.
  EXPECT_EQ((ShpVehicleDeathFrames{0x7FFFFFF0, 100, 1}.images()), std::pair(0x7FFFFFF0, 0x7FFFFFFF));
  const ShpVehicleFireFrames fire{40, 3};
  // Facing 2 begins at 40 + 2 x 3 = 46, and the second argument of 5 adds 2 more.
  EXPECT_EQ(fire.image(2, 5), 48);
  // A negative second argument is not raised to zero: the result lies one image before the start
  // of 40.
  EXPECT_EQ(fire.image(0, -3), 39);
}

// The parsed text is placed straight into the processed layers, so a test can name its types
// without going through the rules processing.
RuleSet rules_of(std::string_view text) {
  rules::native_processing::processed_layers::ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  return RuleSet::from_projected_ini(layers, {});
}

rules::art_data::ArtRegistry art_of(std::string_view text) {
  auto art = rules::art_data::ArtRegistry::from_ini(rules::ini_parser::IniFile::from_str(text).value());
  EXPECT_TRUE(art.has_value());
  return std::move(*art);
}

TEST(AnimationSequenceCatalog, InstallationBuildsTheCatalogAndTheIndex) {
  // The types cover the different outcomes: infantry with a bank, vehicles with, without and with
  // an unset read state, a voxel and a shape aircraft, and a building.
  RuleSet rules = rules_of(
      "[InfantryTypes]\n1=Scout\n[VehicleTypes]\n1=Tank\n2=Crawler\n3=Bare\n[AircraftTypes]\n1=Jet\n2=Kite\n"
      "[BuildingTypes]\n1=Depot\n"
      "[Scout]\nStrength=1\n[Tank]\nStrength=1\n[Crawler]\nStrength=1\n[Bare]\nStrength=1\n"
      "[Jet]\nStrength=1\n[Kite]\nStrength=1\n[Depot]\nStrength=1\n");
  // Infantry and buildings have their sets before any art is installed.
  EXPECT_EQ(rules.animation_sequences().size(), 2u);
  ASSERT_NE(rules.animation_sequence("Scout"), nullptr);

  InfantrySequenceBank bank;
  bank.records[kReady] = {3, 1, 1, std::nullopt};
  // The bank is written into the object directly. The set built earlier does not see it; the
  // installation below has to rebuild Scout's set from it.
  rules.objects[rules.type_handle("Scout")->index].bound.infantry_sequence_bank = bank;
  rules.unit_shp_read_states["Tank"] = read_state("WalkFrames=6\nFacings=8\n");
  // A default state still counts as a read state, so the installation accepts Crawler although
  // nothing was read into it.
  rules.unit_shp_read_states["Crawler"] = {};
  // Tank's WalkFrames=99 disagrees with its read state on purpose, to show which of the two wins.
  // Bare has no art section at all.
  EXPECT_TRUE(rules
                  .install_art_data(art_of("[Tank]\nWalkFrames=99\nVoxel=yes\n[Crawler]\nFacings=8\n"
                                           "[Jet]\nVoxel=yes\nWalkFrames=4\n[Kite]\nFiringFrames=2\nFacings=8\n"))
                  .has_value());

  const auto& catalog = rules.animation_sequences();
  // The catalog is walked in name order. Jet is absent because it is a voxel aircraft, and Bare
  // because it has no art.
  EXPECT_EQ(std::vector<std::string>({"Crawler", "Depot", "Kite", "Scout", "Tank"}), [&] {
    std::vector<std::string> ids;
    for (const auto& [id, set] : catalog) ids.push_back(id);
    return ids;
  }());
  // The vehicle's sets come from its read state, voxel art or not; an
  // unread state's unset start frames give no sets.
  EXPECT_EQ(*catalog.at("Tank").get(K::Walk), vehicle_def(0, 6, 6, 8, 1));
  EXPECT_TRUE(catalog.at("Crawler").sequences.empty());
  // An aircraft has no read state and uses its art entry: 12 walk images by default and 1
  // standing, in 8 facings, so firing starts at 8 x 12 + 8 x 1 = 104.
  EXPECT_EQ(*catalog.at("Kite").get(K::Attack), vehicle_def(104, 2, 2, 8, 1, SequenceFollow::then(K::Stand)));
  // A building without art of its own gets a single looping image with one facing.
  EXPECT_EQ(*catalog.at("Depot").get(K::Stand), infantry_def(0, 1, 0, 1, 1, false, SequenceFollow::loop()));
  EXPECT_EQ(catalog.at("Scout").get(K::Stand)->start, 3);

  // The index follows the object types; a type without a set has none.
  EXPECT_EQ(rules.animation_sequence("SCOUT"), rules.animation_sequence_by_handle(*rules.type_handle("Scout")));
  // The index must lead to the rebuilt set. One left over from before the installation would not
  // give the bank's start of 3.
  EXPECT_EQ(rules.animation_sequence("Scout")->get(K::Stand)->start, 3);
  // The vehicle is found under category 1, again whatever the case of its name.
  EXPECT_EQ(rules.animation_sequence_in_category(1, "tank")->get(K::Walk)->count, 6);
  EXPECT_EQ(rules.animation_sequence("Bare"), nullptr);
  EXPECT_EQ(rules.animation_sequence("Jet"), nullptr);
  EXPECT_EQ(rules.animation_sequence("Nobody"), nullptr);
  ASSERT_NE(rules.unit_shp_read_state("TANK"), nullptr);
  EXPECT_EQ(rules.unit_shp_read_state("TANK")->facings, 8);
  EXPECT_EQ(rules.unit_shp_read_state("Bare"), nullptr);
}

TEST(AnimationSequenceCatalog, AVehicleWithArtButNoReadStateFailsTheInstallation) {
  RuleSet rules = rules_of("[VehicleTypes]\n1=Tank\n2=None\n[Tank]\nStrength=1\n[None]\nStrength=1\n");
  // Tank alone gets a state; the vehicle named None is left without one for the second
  // installation to trip over.
  rules.unit_shp_read_states["Tank"] = read_state("WalkFrames=6\nFacings=8\n");
  // A vehicle without an art entry needs no read state.
  ASSERT_TRUE(rules.install_art_data(art_of("[Tank]\nFacings=8\n")).has_value());
  // The sequence is copied, because a pointer into the catalog would see whatever the second
  // installation did to it and the last check would compare it with itself.
  const auto walk = *rules.animation_sequence("Tank")->get(K::Walk);

  // The new art gives None a section, which is what makes the absent read state an error.
  const auto installed = rules.install_art_data(art_of("[Tank]\nFacings=8\n[None]\nFacings=8\n"));
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error().message(),
            "art installation: vehicle type None: registered UnitType retains its constructor/ART read state");
  // The sequences built before stay.
  EXPECT_EQ(*rules.animation_sequence("Tank")->get(K::Walk), walk);
}

TEST(AnimationSequenceCatalog, HashFollowsEveryField) {
  using rules::animation_sequence::AnimationSequenceCatalog;
  const auto digest = [](const AnimationSequenceCatalog& catalog) {
    util::state_hasher::StateHasher h;
    rules::animation_sequence::hash_catalog(catalog, h);
    return h.finish();
  };
  AnimationSequenceCatalog base;
  // The two sets together hold nearly all the optional parts. The changes below write through some
  // of them, so those parts must be present in the base.
  base["E1"] = rules::animation_sequence::default_infantry_sequences();
  base["TANK"] = rules::shp_vehicle_sequence::build_shp_vehicle_sequences(entry_of("WalkFrames=2\nFiringFrames=1\n"), 1,
                                                                          0, nullptr, true);
  const std::uint64_t before = digest(base);
  // A change must write a value the base does not have, or the digests would rightly agree. Two of
  // them check presence rather than value: a completion facing of 0 against none, and death frames
  // added where there were none. The last one repeats an existing set under a new name, so names
  // and the number of sets must count as well. The lambdas capture nothing and so convert to plain
  // function pointers.
  const std::vector<void (*)(AnimationSequenceCatalog&)> changes = {
      [](AnimationSequenceCatalog& c) { c["E1"].sequences[K::Walk].rate = 4; },
      [](AnimationSequenceCatalog& c) { c["E1"].sequences[K::Walk].completion_facing = 0; },
      [](AnimationSequenceCatalog& c) { c["E1"].sequences[K::Stand].then = SequenceFollow::then(K::Walk); },
      [](AnimationSequenceCatalog& c) { c["E1"].sequences[K::Stand].layout = SequenceLayout::ShpVehicle; },
      [](AnimationSequenceCatalog& c) { (*c["E1"].infantry_actions)[3].facing_hint = FacingHint::N; },
      [](AnimationSequenceCatalog& c) { c["TANK"].shp_vehicle_cadence->second = 1; },
      [](AnimationSequenceCatalog& c) { c["TANK"].shp_vehicle_fire.reset(); },
      [](AnimationSequenceCatalog& c) { c["TANK"].shp_vehicle_turret->second = 8; },
      [](AnimationSequenceCatalog& c) { c["TANK"].shp_vehicle_death = ShpVehicleDeathFrames{}; },
      [](AnimationSequenceCatalog& c) { c["TANK2"] = c["TANK"]; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Each change starts from a fresh copy, so that a field the hash misses cannot hide behind an
    // earlier change.
    AnimationSequenceCatalog changed = base;
    changes[i](changed);
    EXPECT_NE(digest(changed), before) << i;
  }
}

}  // namespace
