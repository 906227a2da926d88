// Particle system types: the behaviour words and their saved indices, and
// the type record with its defaults and clamps.

#include "rules/particle_system_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::particle_system_type::ParticleSystemBehavesLike;
using rules::particle_system_type::ParticleSystemType;
using Bytes = std::vector<std::uint8_t>;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[Trail]\n" + std::string(body)).section_or_empty("Trail");
}

// The behaviour and the held particle are passed in, not read from the section, so this helper
// fixes them at Smoke and none; a test that needs others calls from_read_state itself.
ParticleSystemType read(std::string_view body) {
  return rules::particle_system_type::from_read_state("Trail", section(body), ParticleSystemBehavesLike::Smoke,
                                                      std::nullopt);
}

TEST(ParticleSystemBehavesLike, OrderDiffersFromTheParticles) {
  EXPECT_EQ(rules::particle_system_type::parse_behaves_like("smoke"), ParticleSystemBehavesLike::Smoke);
  EXPECT_EQ(static_cast<int>(ParticleSystemBehavesLike::Smoke), 0);
  // The same word is 0 for a system and 1 for a particle, so a number of one enum can't stand in
  // for the other.
  EXPECT_EQ(static_cast<int>(rules::particle_type::parse_behaves_like("smoke").value()), 1);
  EXPECT_EQ(rules::particle_system_type::parse_behaves_like("unknown"), std::nullopt);
  EXPECT_EQ(saved_test::bytes_of(ParticleSystemBehavesLike::Gas), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(saved_test::bytes_of(ParticleSystemBehavesLike::Unknown), (Bytes{5, 0, 0, 0}));
  EXPECT_EQ(saved_test::bytes_of(ParticleSystemBehavesLike::Web), (Bytes{6, 0, 0, 0}));
  // Saved indices run from 0 to 6, in four bytes with the low one first; 7 is the first one
  // refused.
  EXPECT_FALSE(util::save_codec::deserialize<ParticleSystemBehavesLike>(Bytes{7, 0, 0, 0}));
}

TEST(ParticleSystemType, EmptySectionGivesRetailDefaults) {
  const ParticleSystemType s = read("");
  EXPECT_EQ(s.name, "Trail");
  EXPECT_EQ(s.image, "Trail");
  EXPECT_EQ(s.behaves_like, ParticleSystemBehavesLike::Smoke);
  EXPECT_FALSE(s.holds_what);
  EXPECT_FALSE(s.spawns || s.laser || s.one_frame_light);
  EXPECT_EQ(s.spawn_frames, 1);
  EXPECT_EQ(s.particle_cap, 50);
  EXPECT_EQ(s.lifetime, -1);
  // Compared by bit pattern, so that a difference in the last bit shows: the three doubles are
  // 0.1, 0.025 and 25.
  EXPECT_EQ(s.particles_per_coord.bits(), 0x3FB999999999999Aull);
  EXPECT_EQ(s.spiral_delta_per_coord.bits(), 0x3F9999999999999Aull);
  EXPECT_EQ(s.spiral_radius.bits(), 0x4039000000000000ull);
  EXPECT_EQ(s.slowdown.bits(), 0u);
  EXPECT_EQ(s.spark_spawn_frames, 0);
}

TEST(ParticleSystemType, KeysClampsAndNarrowing) {
  struct Case {
    std::string_view body;
    std::int32_t cap;
    std::int32_t spark_frames;
  };
  // The cap is limited from above and not from below: 5000 becomes 1024, 1024 stays and -3 passes
  // through. The spark frames are limited from below: -5 becomes 0 and 6 stays.
  for (const Case& c :
       {Case{"ParticleCap=5000\nSparkSpawnFrames=-5\n", 1024, 0}, Case{"ParticleCap=-3\nSparkSpawnFrames=6\n", -3, 6},
        Case{"ParticleCap=1024\nSparkSpawnFrames=0\n", 1024, 0}}) {
    const ParticleSystemType s = read(c.body);
    EXPECT_EQ(s.particle_cap, c.cap) << c.body;
    EXPECT_EQ(s.spark_spawn_frames, c.spark_frames) << c.body;
  }
  const auto held = rules::particle_system_type::from_read_state(
      "Trail",
      section("Spawns=yes\nSlowdown=33%\nSpawnDirection=1,0.5\nSpiralRadius=2\nLaserColor=1,2,3\nLightSize=9\n"),
      ParticleSystemBehavesLike::Web, 3);
  EXPECT_TRUE(held.spawns);
  // 33% becomes the double 0.33, which is cut toward zero to a float; rounding to nearest would
  // end in C3.
  EXPECT_EQ(held.slowdown.bits(), 0x3EA8F5C2u);
  EXPECT_EQ(held.spawn_direction[0].bits(), 0x3F800000u);
  EXPECT_EQ(held.spawn_direction[1].bits(), 0x3F000000u);
  // Two components were given, so the third is zero.
  EXPECT_EQ(held.spawn_direction[2].bits(), 0u);
  EXPECT_EQ(held.spiral_radius.bits(), 0x4000000000000000ull);
  EXPECT_EQ(held.laser_color, (rules::ini_value::Rgb{1, 2, 3}));
  EXPECT_EQ(held.light_size, 9);
  EXPECT_EQ(held.behaves_like, ParticleSystemBehavesLike::Web);
  // The plain index 3 passed in comes back wrapped in an id, hence the value member.
  ASSERT_TRUE(held.holds_what);
  EXPECT_EQ(held.holds_what->value, 3u);
}

}  // namespace
