// Mission types: values, text form, saved form and JSON form.

#include "rules/mission_data.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::mission_data::from_id;
using rules::mission_data::MissionType;
using rules::mission_data::name;
using Bytes = std::vector<std::uint8_t>;

// Spells out the four index bytes, lowest first, without using the codec, so the expected bytes
// are independent of the code under test. 33 becomes 21 00 00 00 in hex.
Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Each mission has two numbers: its own value, which starts at -1 for None, and its saved index,
// which is one higher. None is saved as 0, Sleep as 1 and SpyplaneOverfly as 32.
TEST(MissionType, TheThirtyThreeValuesWithTheirNamesAndSavedIndexes) {
  struct Case {
    MissionType mission;
    // Signed, because None is -1.
    std::int8_t value;
    std::string_view text;
  };
  const Case cases[] = {
      {MissionType::None, -1, "None"},
      {MissionType::Sleep, 0, "Sleep"},
      {MissionType::Attack, 1, "Attack"},
      {MissionType::Move, 2, "Move"},
      {MissionType::QMove, 3, "QMove"},
      {MissionType::Retreat, 4, "Retreat"},
      {MissionType::Guard, 5, "Guard"},
      {MissionType::Sticky, 6, "Sticky"},
      {MissionType::Enter, 7, "Enter"},
      {MissionType::Capture, 8, "Capture"},
      {MissionType::Eaten, 9, "Eaten"},
      {MissionType::Harvest, 10, "Harvest"},
      {MissionType::AreaGuard, 11, "AreaGuard"},
      {MissionType::Return, 12, "Return"},
      {MissionType::Stop, 13, "Stop"},
      {MissionType::Ambush, 14, "Ambush"},
      {MissionType::Hunt, 15, "Hunt"},
      {MissionType::Unload, 16, "Unload"},
      {MissionType::Sabotage, 17, "Sabotage"},
      {MissionType::Construction, 18, "Construction"},
      {MissionType::Selling, 19, "Selling"},
      {MissionType::Repair, 20, "Repair"},
      {MissionType::Rescue, 21, "Rescue"},
      {MissionType::Missile, 22, "Missile"},
      {MissionType::Harmless, 23, "Harmless"},
      {MissionType::Open, 24, "Open"},
      {MissionType::Patrol, 25, "Patrol"},
      {MissionType::ParadropApproach, 26, "ParadropApproach"},
      {MissionType::ParadropOverfly, 27, "ParadropOverfly"},
      {MissionType::Deliberate, 28, "Deliberate"},
      {MissionType::AttackMove, 29, "AttackMove"},
      {MissionType::SpyplaneApproach, 30, "SpyplaneApproach"},
      {MissionType::SpyplaneOverfly, 31, "SpyplaneOverfly"},
  };
  // Stops the build when a mission is added or removed without a matching row here, so the loop
  // below cannot silently skip one.
  static_assert(std::size(cases) == rules::mission_data::kMissionTypeCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_cast<std::int8_t>(c.mission), c.value);
    EXPECT_EQ(name(c.mission), c.text);
    const Bytes bytes = saved_test::bytes_of(c.mission);
    // The sum is done in int, so None gives -1 + 1 = 0 before the cast to unsigned.
    EXPECT_EQ(bytes, u32(static_cast<std::uint32_t>(c.value + 1)));
    auto back = sc::deserialize<MissionType>(bytes);
    // A failed ASSERT leaves the whole test, not just this round of the loop; the trace above
    // tells which mission it was.
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->value, c.mission);
    auto json = sc::to_json_text(c.mission);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, "\"" + std::string(c.text) + "\"");
    auto from_json = sc::from_json_text<MissionType>(*json);
    ASSERT_TRUE(from_json) << from_json.error().message();
    EXPECT_EQ(*from_json, c.mission);
    // from_id takes an unsigned byte and -1 does not fit in one, so None is left out here and
    // reached through the out-of-range ids after the loop.
    if (c.value >= 0) {
      EXPECT_EQ(from_id(static_cast<std::uint8_t>(c.value)), c.mission);
    }
  }
  // 32 is the first id past SpyplaneOverfly, and 255 is what -1 becomes as a byte. Both give None
  // instead of an error.
  EXPECT_EQ(from_id(32), MissionType::None);
  EXPECT_EQ(from_id(255), MissionType::None);
}

TEST(MissionType, SavedFormRefusesBadIndexesAndShortInput) {
  // Valid indexes run from 0 to 32, so 33 is the first one past the end. Unlike from_id, the saved
  // form must refuse it and not turn it into None.
  auto refused = sc::deserialize<MissionType>(u32(33));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 33"), std::string::npos)
      << refused.error().message();
  // Three of the four index bytes. The read must fail and not fill the last byte with zero, which
  // would give a valid index of 1.
  auto short_input = sc::deserialize<MissionType>(Bytes{1, 0, 0});
  ASSERT_FALSE(short_input);
  EXPECT_NE(short_input.error().message().find("unexpected end of input"), std::string::npos);

  auto description = sc::layout::describe<MissionType>();
  ASSERT_TRUE(description) << description.error().message();
  // The names stand in saved index order. Moving one would change what the indexes in existing
  // saves mean, so a reordering has to fail here.
  EXPECT_NE(description->find("MissionType enum{None,Sleep,Attack,Move,QMove,Retreat,Guard,Sticky,Enter,Capture,Eaten,"
                              "Harvest,AreaGuard,Return,Stop,Ambush,Hunt,Unload,Sabotage,Construction,Selling,Repair,"
                              "Rescue,Missile,Harmless,Open,Patrol,ParadropApproach,ParadropOverfly,Deliberate,"
                              "AttackMove,SpyplaneApproach,SpyplaneOverfly}"),
            std::string::npos)
      << *description;
}

TEST(MissionType, JsonReadingIsExact) {
  // Besides the plain string, a name may come as the single key of an object whose value is null.
  // The next checks mark the limits of that form: exactly one key, and no value but null.
  EXPECT_EQ(sc::from_json_text<MissionType>("{\"Guard\":null}"), MissionType::Guard);
  // Case counts in JSON, unlike in the map names tested below.
  EXPECT_FALSE(sc::from_json_text<MissionType>("\"areaguard\""));
  EXPECT_FALSE(sc::from_json_text<MissionType>("{\"Guard\":null,\"Move\":null}"));
  EXPECT_FALSE(sc::from_json_text<MissionType>("{}"));
  EXPECT_FALSE(sc::from_json_text<MissionType>("{\"Guard\":1}"));
  // A bare number is refused, even though 5 is the value of Guard.
  EXPECT_FALSE(sc::from_json_text<MissionType>("5"));
  auto unknown = sc::from_json_text<MissionType>("\"Dance\"");
  ASSERT_FALSE(unknown);
  // The refusal lists the accepted names.
  EXPECT_NE(unknown.error().message().find("SpyplaneOverfly"), std::string::npos) << unknown.error().message();
  EXPECT_NE(unknown.error().message().find("`None`"), std::string::npos) << unknown.error().message();
}

TEST(MissionType, MapNamesAreTrimmedAndCaseFolded) {
  using rules::mission_data::from_map_name;
  EXPECT_EQ(from_map_name("Sleep"), MissionType::Sleep);
  // Map files use spellings of their own: blanks around the name are dropped and case is ignored,
  // but the space inside "area guard" is part of the name.
  EXPECT_EQ(from_map_name("  area guard "), MissionType::AreaGuard);
  // The map word for Deliberate is "wait".
  EXPECT_EQ(from_map_name("WAIT"), MissionType::Deliberate);
  EXPECT_EQ(from_map_name("Spyplane Overfly"), MissionType::SpyplaneOverfly);
  // The enum's own spelling does not help where the map spelling differs, as with AreaGuard and
  // Deliberate. "Sleepy" shows that the whole word has to match and not just its start.
  for (std::string_view text : {"", "   ", "AreaGuard", "Deliberate", "None", "Sleepy"}) {
    EXPECT_EQ(from_map_name(text), MissionType::None) << text;
  }
}

TEST(MissionControl, SectionsOverTheDefaults) {
  using rules::mission_data::MissionControl;
  using rules::mission_data::MissionControlEntry;
  const auto ini = rules::ini_parser::IniFile::load_plain(
      "[Guard]\nRate=0.02\n[Hunt]\nAARate=0.01\n[Wait]\nZombie=yes\nRecruitable=no\nRate=1\nAARate=0.1\n"
      "[Area Guard]\nScatter=no\nNoThreat=yes\n[Deliberate]\nZombie=yes\n");
  // Keys are laid over the defaults, and sections go by map names: [Wait] feeds Deliberate and
  // [Area Guard] feeds AreaGuard.
  const MissionControl control = MissionControl::from_ini(ini);
  struct Case {
    MissionType mission;
    MissionControlEntry entry;
  };
  // The first two numbers are the rates times 900: 0.02 gives 18, 0.01 gives 9, 1 gives 900 and
  // 0.1 gives 90. Guard sets only Rate, and its second number follows to 18; Hunt sets only
  // AARate, so its first stays at the default 14. Sleep and SpyplaneOverfly have no section and
  // show the plain defaults.
  const Case cases[] = {
      {MissionType::Sleep, {14, 14, false, false, true, false, true, true}},
      {MissionType::Guard, {18, 18, false, false, true, false, true, true}},
      {MissionType::Hunt, {14, 9, false, false, true, false, true, true}},
      {MissionType::Deliberate, {900, 90, false, true, false, false, true, true}},
      {MissionType::AreaGuard, {14, 14, true, false, true, false, true, false}},
      {MissionType::SpyplaneOverfly, {14, 14, false, false, true, false, true, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(control.entry(c.mission), c.entry) << name(c.mission);
  EXPECT_EQ(MissionControl::from_ini(rules::ini_parser::IniFile()), MissionControl{});
  // None has no entry, so asking for it ends the process with this message. The cast to void drops
  // the result, which is of no use here.
  EXPECT_DEATH(static_cast<void>(control.entry(MissionType::None)), "only for real missions");
}

}  // namespace
