// The rocket families' spawn parameters: defaults, General and Onyx reads,
// warheads and lookups.

#include <gtest/gtest.h>

#include <string>

#include "rules/ini_parser.h"
#include "rules/missile_spawn.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::missile_spawn::MissileFamily;
using rules::missile_spawn::MissileSpawnRules;
using rules::missile_spawn::WarheadResolution;

// Puts the lines under a [General] header, since load_plain parses a whole file text, and returns
// the parsed section by value. Callers pass only `Key=value` lines.
rules::ini_parser::IniSection section(std::string_view body) {
  return IniFile::load_plain("[General]\n" + std::string(body)).section_or_empty("General");
}

TEST(MissileSpawnRules, Defaults) {
  const MissileSpawnRules r;
  EXPECT_EQ(r.v3.pause_frames, 0);
  EXPECT_EQ(r.cmisl.tilt_frames, 30);
  // Floats are compared by bit pattern, so a default that is one rounding step off fails.
  // 0x3F800000 is 1.0, 0x3D4CCCCD is the single nearest to 0.05 and 0x3F19999A the one nearest to
  // 0.6.
  EXPECT_EQ(r.cmisl.pitch_initial.bits(), 0x3F800000u);
  EXPECT_EQ(r.dmisl.turn_rate.bits(), 0x3D4CCCCDu);
  EXPECT_EQ(r.cmisl.acceleration.bits(), 0x3F19999Au);
  EXPECT_EQ(r.v3.body_length, 256);
  EXPECT_EQ(r.cmisl.elite_damage, 500);
  EXPECT_TRUE(r.v3.lazy_curve);
  EXPECT_FALSE(r.dmisl.lazy_curve);
  EXPECT_TRUE(r.v3.type_name.empty() && r.v3.warhead.empty());
  auto read = util::save_codec::deserialize<MissileSpawnRules>(saved_test::bytes_of(r));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, r);
}

TEST(MissileSpawnRules, GeneralPassAndTheSharedAcceleration) {
  MissileSpawnRules r;
  r.read_general(section("DMislAcceleration=0.75\nV3RocketRaiseRate=2.9\nCMislDamage=7\nV3RocketLazyCurve=no\n"));
  EXPECT_EQ(r.dmisl.acceleration.bits(), 0x3F400000u);
  EXPECT_EQ(r.cmisl.acceleration.bits(), 0x3F400000u);  // CMisl takes the DMisl value
  EXPECT_EQ(r.v3.acceleration.bits(), 0x3ECCCCCDu);
  // The text 2.9 gives 2: the fraction is dropped, not rounded up to 3.
  EXPECT_EQ(r.v3.raise_rate, 2);
  EXPECT_EQ(r.cmisl.damage, 7);
  EXPECT_EQ(r.cmisl.elite_damage, 500);
  EXPECT_FALSE(r.v3.lazy_curve);
  // A second pass changes only the keys it holds. CMisl damage stays 7 from the first pass and
  // does not fall back to its default.
  r.read_general(section("V3RocketAltitude=9\n"));
  EXPECT_EQ(r.cmisl.damage, 7);
  EXPECT_EQ(r.v3.altitude, 9);
}

TEST(MissileSpawnRules, WarheadsFollowTheNormalOneWhenAbsent) {
  MissileSpawnRules r;
  // Stands in for the warhead lookup with three kinds of answer: a name, an explicit None, and the
  // default result for a key that is absent.
  const auto resolve = [](std::string_view key) -> WarheadResolution {
    if (key == "V3Warhead") return {WarheadResolution::Kind::Name, "BLAST"};
    if (key == "DMislWarhead") return {WarheadResolution::Kind::Name, "HE"};
    if (key == "DMislEliteWarhead") return {WarheadResolution::Kind::None, {}};
    return {};
  };
  r.read_warheads(resolve);
  EXPECT_EQ(r.v3.warhead, "BLAST");
  // V3EliteWarhead is absent, so the elite slot copies BLAST. DMislEliteWarhead is an explicit
  // None, so it ends up empty and does not copy HE.
  EXPECT_EQ(r.v3.elite_warhead, "BLAST");
  EXPECT_EQ(r.dmisl.warhead, "HE");
  EXPECT_EQ(r.dmisl.elite_warhead, "");
  EXPECT_EQ(r.v3.warhead_for(true), "BLAST");
  EXPECT_EQ(r.cmisl.damage_for(true), 500);
}

TEST(MissileSpawnRules, LookupsAndOnyxKeys) {
  MissileSpawnRules r;
  r.dmisl.type_name = "DROCKET";
  EXPECT_EQ(r.family_of("drocket"), MissileFamily::DMisl);
  EXPECT_EQ(r.family_of("other"), std::nullopt);
  // Addresses are compared because params() must hand out the member itself. Index 1 is DMisl, and
  // a number as high as 7 still lands on CMisl.
  EXPECT_EQ(&r.params(7), &r.cmisl);
  EXPECT_EQ(&r.params(1), &r.dmisl);

  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(true));
  auto params = r.v3;
  // The lambda changes `params` by reference and returns 0 just to fill the first half of the
  // pair; the second half holds the reads noted while it ran.
  auto [unused, reads] = rules::onyx_switch::record([&] {
    params.read_onyx(section("Missile.RaiseRate=2.9\nMissile.Damage=40\n"), "Missile");
    return 0;
  });
  EXPECT_EQ(params.raise_rate, 2);
  EXPECT_EQ(params.damage, 40);
  EXPECT_EQ(params.tilt_frames, 60);
  EXPECT_FALSE(reads.onyx_only().empty());
  params.read_onyx(section("Missile.PauseFrames=3\n"), "Missile");
  EXPECT_EQ(params.raise_rate, 2);
}

}  // namespace
