// Airstrike settings and targets, jumpjet parameters, mind-control rules and
// the aircraft trailer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/aircraft_trailer.h"
#include "rules/airstrike.h"
#include "rules/airstrike_targets.h"
#include "rules/ini_parser.h"
#include "rules/jumpjet_params.h"
#include "rules/mind_control_rules.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::airstrike::AirstrikeSettings;
using rules::airstrike_targets::AirstrikeKind;
using rules::airstrike_targets::AirstrikeTargets;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::jumpjet_params::JumpjetOverride;
using rules::jumpjet_params::JumpjetParams;
using rules::mind_control_rules::MindControlRules;
using util::native_x87::NativeF32Bits;
namespace sc = util::save_codec;

// An empty body gives a section without keys, which the jumpjet test uses to get the defaults.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

// Resolves every name to itself upper-cased, "none" to nothing, and counts calls.
struct Resolver {
  int calls = 0;
  // The returned function keeps a pointer to this object, so the Resolver must outlive it and must
  // not be moved while it is in use.
  rules::airstrike::AircraftResolver fn() {
    return [this](std::string_view name) -> std::optional<std::string> {
      ++calls;
      if (name == "none" || name == "<none>") return std::nullopt;
      // The added mark shows in a stored type that the name went through the resolver and was not
      // copied straight from the text.
      return std::string(name) + "!";
    };
  }
};

TEST(AirstrikeSettings, EliteValuesFollowTheNormalOnesOfThePass) {
  Resolver resolver;
  AirstrikeSettings s;
  s.apply_pass(section("AirstrikeTeam=2\nAirstrikeTeamType=PLANE\nAirstrikeRechargeTime=300\n"), resolver.fn());
  // The fields run normal then elite for count, type and recharge time. The pass gives no elite
  // keys, so each elite value is a copy: 2, "PLANE!" and 300.
  EXPECT_EQ(s, (AirstrikeSettings{2, 2, "PLANE!", "PLANE!", 300, 300}));

  // A later pass that gives only the elite keys keeps the normal ones.
  s.apply_pass(section("EliteAirstrikeTeam=5\nEliteAirstrikeTeamType=JET\nEliteAirstrikeRechargeTime=9\n"),
               resolver.fn());
  EXPECT_EQ(s, (AirstrikeSettings{2, 5, "PLANE!", "JET!", 300, 9}));
  // One call for PLANE and one for JET. Copying the normal type to the elite one does not resolve
  // it again.
  EXPECT_EQ(resolver.calls, 2);

  // A pass without either type key copies the normal type to the elite one;
  // none clears a type.
  s.apply_pass(section("AirstrikeTeamType=none\n"), resolver.fn());
  EXPECT_EQ(s.normal_type, std::nullopt);
  EXPECT_EQ(s.elite_type, std::nullopt);
  // This pass gives no elite count, so the 5 from the pass before is replaced by the normal 2.
  // Elite values do not carry over from pass to pass by themselves.
  EXPECT_EQ(s.elite_count, 2);

  auto read = sc::deserialize<AirstrikeSettings>(saved_test::bytes_of(s));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, s);
}

TEST(AirstrikeTargets, ParseAndAllow) {
  struct Case {
    std::string_view text;
    std::optional<std::uint8_t> bits;
  };
  // Words are matched in any case and with spaces around them; two kinds give two bits, 16 + 8 =
  // 24. One unknown word or empty piece makes the whole text fail, while "none" succeeds with no
  // bits set.
  for (const Case& c : std::vector<Case>{{"Infantry, Units", 24},
                                         {"infantry,tanks", std::nullopt},
                                         {"", std::nullopt},
                                         {"land,,water", std::nullopt},
                                         {" ALL ", 255},
                                         {"none", 0}}) {
    const auto parsed = AirstrikeTargets::parse(c.text);
    // Mapped to an optional so that a failed parse and a valid 0 stay apart.
    EXPECT_EQ(parsed ? std::optional<std::uint8_t>(parsed->bits) : std::nullopt, c.bits) << c.text;
  }
  EXPECT_EQ(AirstrikeTargets{}.bits, AirstrikeTargets::kBuildings);
  const AirstrikeTargets land{AirstrikeTargets::kLand};
  // The land bit alone allows each of the kinds 0 to 3.
  for (std::uint8_t kind = 0; kind < 4; ++kind) EXPECT_TRUE(land.allows(kind));
  EXPECT_FALSE(AirstrikeTargets{AirstrikeTargets::kNone}.allows(0));
  const AirstrikeTargets buildings{};
  EXPECT_FALSE(buildings.allows(0));
  // The flag passed to for_building gives a different kind: the default buildings bit allows the
  // one for false and refuses the one for true.
  EXPECT_TRUE(buildings.allows(AirstrikeKind::for_building(false)));
  EXPECT_FALSE(buildings.allows(AirstrikeKind::for_building(true)));
  // Aircraft are matched by the units bit, not the aircraft bit.
  EXPECT_TRUE(AirstrikeTargets{AirstrikeTargets::kUnits}.allows(2));
  EXPECT_FALSE(AirstrikeTargets{AirstrikeTargets::kAircraft}.allows(2));
}

TEST(JumpjetParams, DefaultsSpeedAndOverrides) {
  const JumpjetParams defaults = JumpjetParams::from_ini_section(section(""));
  EXPECT_EQ(defaults, JumpjetParams{});
  // Speeds are held in fixed point with 16 fraction bits, so this is 14 * 65536.
  EXPECT_EQ(defaults.speed, 917504);
  EXPECT_EQ(defaults.wobbles.bits(), 0x3E19999Au);

  const JumpjetParams read = JumpjetParams::from_ini_section(
      section("JumpjetSpeed=40000\nJumpjetClimb=0.3\nJumpjetNoWobbles=yes\nJumpjetHeight=bad\n"));
  // 40000 * 65536 is 2621440000, more than a 32-bit integer holds, so the speed stops at the
  // largest value and does not wrap to a negative one.
  EXPECT_EQ(read.speed, 2147483647);
  EXPECT_EQ(read.climb.bits(), 0x3E99999Au);  // the single the number reader gives
  EXPECT_TRUE(read.no_wobbles);
  // A key given with a word instead of a number reads as 0.
  EXPECT_EQ(read.height, 0);

  // -32768 * 65536 is exactly the smallest 32-bit integer, so -32769 is the first speed to be
  // clamped at that end. 32767 still fits at the other end.
  for (const auto& [speed, fixed] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {0, 0}, {-1, -65536}, {-32768, INT32_MIN}, {-32769, INT32_MIN}, {32767, 32767 * 65536}}) {
    EXPECT_EQ(rules::jumpjet_params::fixed_speed(speed), fixed) << speed;
  }

  JumpjetParams params;
  JumpjetOverride over;
  over.speed = 2;
  over.deviation = 7;
  // Only the fields that were set are written. The speed goes through the same fixed-point step, 2
  // * 65536 = 131072, and turn_rate keeps its default.
  over.apply_to(params);
  EXPECT_EQ(params.speed, 131072);
  EXPECT_EQ(params.deviation, 7);
  EXPECT_EQ(params.turn_rate, 4);
}

TEST(MindControlRules, ListsAndMarks) {
  const IniFile rules = IniFile::load_plain(
      "[CombatDamage]\nOverloadCount=1,,2, 3x\nOverloadFrames=\n[General]\nAICaptureNormal=4,5\n"
      "AICaptureLowMoneyMark=100\nAICaptureWoundedMark=0.3\n");
  const MindControlRules r = MindControlRules::from_ini(rules, 9);
  // The empty piece is dropped, and " 3x" reads as 3: the leading space is skipped and the number
  // ends at the letter.
  EXPECT_EQ(r.overload_count, (std::vector<std::int32_t>{1, 2, 3}));
  // A missing key and, on the next line, a key with an empty value both give an empty list.
  EXPECT_TRUE(r.overload_damage.empty());
  EXPECT_TRUE(r.overload_frames.empty());
  // Table 3 is the one filled by AICaptureNormal. A table whose key is not given is empty.
  EXPECT_EQ(r.ai_capture_table(3), (std::vector<std::int32_t>{4, 5}));
  EXPECT_TRUE(r.ai_capture_table(0).empty());
  EXPECT_EQ(r.ai_capture_low_money_mark, 100);
  EXPECT_EQ(r.ai_capture_wounded_mark.bits(), 0x3E99999Au);
  // The 9 comes from the second argument and the 15 below from the record itself; neither is in
  // the text.
  EXPECT_EQ(r.passed_in, 9u);
  EXPECT_EQ(r.fixed_number, 15);

  const MindControlRules empty = MindControlRules::from_ini(IniFile::load_plain(""), 0);
  EXPECT_TRUE(empty.ai_capture_table(1).empty());
  // A missing mark has the bits of a default-built value, so it can be compared without any
  // rounding.
  EXPECT_EQ(empty.ai_capture_wounded_mark, NativeF32Bits{});
}

TEST(AircraftTrailer, AccessorsAndSavedForm) {
  rules::aircraft_trailer::AircraftTrailer trailer;
  EXPECT_EQ(trailer.animation_name(), std::nullopt);
  // A new trailer already has a delay of 3 frames, even though it has no animation yet.
  EXPECT_EQ(trailer.spawn_delay_frames(), 3);
  trailer.animation = "SMOKE";
  EXPECT_EQ(trailer.animation_name(), "SMOKE");
  EXPECT_NE(trailer, rules::aircraft_trailer::AircraftTrailer{});
  std::vector<std::uint8_t> bytes = saved_test::bytes_of(trailer);
  auto read = sc::deserialize<rules::aircraft_trailer::AircraftTrailer>(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, trailer);
  // Cutting two bytes off the end must make the read fail, not fill the last field from what is
  // left.
  bytes.resize(bytes.size() - 2);
  EXPECT_FALSE(sc::deserialize<rules::aircraft_trailer::AircraftTrailer>(bytes));
}

}  // namespace
