// Voxel animation types: defaults, the keys of a rules section, the angle
// conversion, the spawn count bound and the sound names.

#include "rules/voxel_anim_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "rules/ini_parser.h"

namespace {

using rules::ini_parser::IniFile;
using rules::voxel_anim_type::VoxelAnimType;

// Puts the body under a [Debris] header and parses it as a whole rules file, so key lookup and
// trimming take the normal path. If the parser reports no such section, an empty one of the same
// name stands in and the test still gets an object.
VoxelAnimType read(std::string_view body) {
  const IniFile rules = IniFile::load_plain("[Debris]\n" + std::string(body));
  const rules::ini_parser::IniSection* section = rules.section("Debris");
  return VoxelAnimType::from_ini_section("Debris",
                                         section != nullptr ? *section : rules::ini_parser::IniSection("Debris"));
}

// Doubles are compared by bit pattern, so a result that is off in the last place fails; a
// tolerance would hide it.
std::uint64_t bits(util::native_x87::NativeF64Bits value) { return value.bits(); }

// Both constants use 3.1415 / 180 = 0.0174527777..., not pi / 180 = 0.0174532925. A conversion
// written with full pi would miss these bits.
constexpr std::uint64_t kMinusOneDegree = 0xBF91DF24171EA105ull;  // -0.01745277777777778
constexpr std::uint64_t kTenDegrees = 0x3FC656ED1CE64946ull;      // 0.17452777777777778

TEST(VoxelAnimType, DefaultsAndAnEmptySection) {
  const VoxelAnimType defaults = VoxelAnimType::with_defaults("Debris");
  EXPECT_EQ(defaults.name, "Debris");
  EXPECT_EQ(defaults.image, "Debris");
  EXPECT_EQ(defaults.duration, 30);
  // 0.8 held in single precision and then widened, which is why the low 29 bits are zero. A plain
  // double 0.8 has other bits.
  EXPECT_EQ(bits(defaults.elasticity), 0x3FE99999A0000000ull);  // 0.800000011920929
  EXPECT_EQ(bits(defaults.angular_velocities[0]), 0u);
  EXPECT_EQ(bits(defaults.angular_velocities[1]), kTenDegrees);
  // The three velocity patterns are 3.5, 5.0 and 15.0.
  EXPECT_EQ(bits(defaults.min_z_vel), 0x400C000000000000ull);
  EXPECT_EQ(bits(defaults.max_z_vel), 0x4014000000000000ull);
  EXPECT_EQ(bits(defaults.max_xy_vel), 0x402E000000000000ull);
  EXPECT_FALSE(defaults.start_sound);

  // Only the angular velocities differ: a missing key reads as -1 degree.
  VoxelAnimType read_empty = read("");
  EXPECT_EQ(bits(read_empty.angular_velocities[0]), kMinusOneDegree);
  EXPECT_EQ(bits(read_empty.angular_velocities[1]), kMinusOneDegree);
  read_empty.angular_velocities = defaults.angular_velocities;
  EXPECT_EQ(bits(read_empty.elasticity), bits(defaults.elasticity));
  EXPECT_EQ(read_empty.duration, defaults.duration);
  EXPECT_EQ(read_empty.image, defaults.image);
}

TEST(VoxelAnimType, AngularVelocitiesConvertDegreesWithTheEnginesFactor) {
  struct Case {
    const char* body;
    std::uint64_t min, max;
  };
  // A maximum of 0 comes back as ten degrees, while a missing maximum stays at -1 degree, so zero
  // and missing are different cases. The last row leaves out the minimum and gives 180 * 3.1415 /
  // 180 = 3.1415.
  for (const Case& c : {Case{"MinAngularVelocity=0\nMaxAngularVelocity=0", 0, kTenDegrees},
                        Case{"MinAngularVelocity=-1\nMaxAngularVelocity=10", kMinusOneDegree, kTenDegrees},
                        Case{"MaxAngularVelocity=180", kMinusOneDegree, 0x400921CAC083126Full}}) {
    const VoxelAnimType type = read(c.body);
    EXPECT_EQ(bits(type.angular_velocities[0]), c.min) << c.body;
    EXPECT_EQ(bits(type.angular_velocities[1]), c.max) << c.body;
  }
}

TEST(VoxelAnimType, KeysAreReadBoundedAndCut) {
  const VoxelAnimType type = read(
      "Image=ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\nAlphaImage=Glow\nNormalized=yes\nTranslucent=true\nIsTiberium=1\n"
      "IsMeteor=yes\nVoxelIndex=3\nDuration=45\nElasticity=0.5\nMinZVel=1\nMaxZVel=2\nMaxXYVel=4\n"
      "Damage=12\nDamageRadius=64\n");
  // The image value has 30 characters and is cut to the first 24, ending at X.
  EXPECT_EQ(type.image, "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(type.alpha_image, "Glow");
  EXPECT_TRUE(type.normalized && type.translucent && type.is_tiberium && type.is_meteor);
  EXPECT_EQ(type.voxel_index, 3);
  EXPECT_EQ(bits(type.elasticity), 0x3FE0000000000000ull);
  EXPECT_EQ(bits(type.max_xy_vel), 0x4010000000000000ull);
  EXPECT_EQ(type.damage, 12);
  EXPECT_EQ(type.damage_radius, 64);
  // The count has an upper bound of 256 but no lower one: 1000 becomes 256, -5 is kept, and text
  // that is no number reads as 0.
  for (const auto& [body, expected] : {std::pair{"SpawnCount=1000", 256}, std::pair{"SpawnCount=256", 256},
                                       std::pair{"SpawnCount=-5", -5}, std::pair{"SpawnCount=x", 0}}) {
    EXPECT_EQ(read(body).spawn_count, expected) << body;
  }
}

TEST(VoxelAnimType, SoundsNamedNoneOrEmptyAreAbsent) {
  // The first pair spells out its type because the element type of the list is deduced from it;
  // the bare braces after it then convert. The last row shows that blanks around a name are
  // trimmed.
  for (const auto& [body, expected] :
       {std::pair<const char*, std::optional<std::string>>{"StartSound=NONE", std::nullopt},
        {"StartSound=<None>", std::nullopt},
        {"StartSound=", std::nullopt},
        {"StartSound=  Clank  ", "Clank"}}) {
    EXPECT_EQ(read(body).start_sound, expected) << body;
  }
  // Three different letters, so a key stored in a neighbouring field would be noticed.
  const VoxelAnimType type = read("StopSound=a\nBounceSound=b\nExpireSound=c");
  EXPECT_EQ(type.stop_sound, "a");
  EXPECT_EQ(type.bounce_sound, "b");
  EXPECT_EQ(type.expire_sound, "c");
}

}  // namespace
