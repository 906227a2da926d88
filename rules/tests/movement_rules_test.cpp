// The movement enumerations and the land speed cost profiles: saved
// indexes, names, refusals, equality, hash order and the derived profiles.

#include <gtest/gtest.h>

#include <variant>

#include "log_capture.h"
#include "rules/locomotor_type.h"
#include "rules/terrain_rules.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using namespace rules::locomotor_type;
using namespace rules::terrain_rules;
using Bytes = std::vector<std::uint8_t>;
using saved_test::bytes_of;

// Builds the index bytes by hand, lowest first, so that the expectations do not come from the
// codec they check. 14 becomes 0E 00 00 00 in hex.
Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Gives the message of a failed read, or an empty string when the read succeeds. A read that
// wrongly succeeds therefore fails the comparison with the expected message.
template <class T>
std::string read_error(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  return read ? std::string() : read.error().message();
}

// Uses EXPECT because ASSERT needs a function that returns void. After a failed read it returns a
// default T, so the caller's comparison can still run without touching a missing value.
template <class T>
T read_back(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  EXPECT_TRUE(read) << read.error().message();
  return read ? read->value : T{};
}

// Takes a raw bit pattern, not a number: f32(1) is the smallest positive single, not 1.0. Most
// tests below need only patterns that can be told apart.
NativeF32Bits f32(std::uint32_t bits) { return NativeF32Bits::from_bits(bits); }

TEST(MovementEnums, SavedIndexesNamesAndJson) {
  struct Case {
    // The variant lets the three enums share one table; std::visit below turns each entry back
    // into its own type.
    std::variant<LocomotorKind, SpeedType, MovementZone> value;
    std::uint32_t index;
    std::string_view name;
  };
  // The table holds the first and last index of each enum. Invalid comes last in SpeedType, at 8,
  // but first in MovementZone, at 0, so one rule cannot serve both. LocomotorKind ends at 9 with
  // Mech.
  const Case cases[] = {
      {LocomotorKind::Drive, 0, "Drive"},
      {LocomotorKind::Mech, 9, "Mech"},
      {SpeedType::Foot, 0, "Foot"},
      {SpeedType::FloatBeach, 7, "FloatBeach"},
      {SpeedType::Invalid, 8, "Invalid"},
      {MovementZone::Invalid, 0, "Invalid"},
      {MovementZone::Normal, 1, "Normal"},
      {MovementZone::Subterranean, 7, "Subterranean"},
      {MovementZone::CrusherAll, 13, "CrusherAll"},
  };
  for (const Case& c : cases) {
    // The lambda is compiled once for each enum. Its parameter is taken by value, so decltype
    // gives the plain enum type that read_back needs.
    std::visit(
        [&](auto value) {
          using E = decltype(value);
          EXPECT_EQ(bytes_of(value), u32(c.index)) << c.name;
          EXPECT_EQ(read_back<E>(u32(c.index)), value) << c.name;
          EXPECT_EQ(name(value), c.name);
          EXPECT_EQ(sc::to_json_text(value).value(), "\"" + std::string(c.name) + "\"");
        },
        c.value);
  }
}

TEST(MovementEnums, RefuseIndexesPastTheEndAndShortInput) {
  // Each index here is the first one past the end: 10 locomotors, 9 speed types and 14 zones, with
  // Invalid counted in the last two.
  EXPECT_EQ(read_error<LocomotorKind>(u32(10)), "invalid value: integer `10`, expected variant index 0 <= i < 10");
  EXPECT_EQ(read_error<SpeedType>(u32(9)), "invalid value: integer `9`, expected variant index 0 <= i < 9");
  EXPECT_EQ(read_error<MovementZone>(u32(14)), "invalid value: integer `14`, expected variant index 0 <= i < 14");
  EXPECT_EQ(read_error<MovementZone>(Bytes{1, 0, 0}), "unexpected end of input");
}

TEST(SpeedCostProfile, ComparesBitPatterns) {
  // Absent, +0.0 and -0.0 are three different costs. A float comparison would call the two zeros
  // equal, so equality has to look at the bits.
  SpeedCostProfile absent;
  SpeedCostProfile zero;
  zero.foot = f32(0);
  SpeedCostProfile negative_zero;
  negative_zero.foot = f32(0x80000000u);
  EXPECT_NE(absent, zero);
  EXPECT_NE(absent, negative_zero);
  EXPECT_NE(zero, negative_zero);
  SpeedCostProfile nan;
  nan.winged = f32(0x7FC00001u);
  // As floats a NaN never equals itself, which would make a profile differ from its own copy. By
  // bits it is equal.
  EXPECT_EQ(nan, nan);
}

TEST(SpeedCostProfile, LooksUpTheFieldOfTheSpeedTypesName) {
  // Every field gets its own number, so a lookup that takes the wrong field shows. Fields and enum
  // are not in the same order: float_beach is the sixth field, while FloatBeach has index 7. The
  // lookup must therefore go by name and not by position.
  SpeedCostProfile profile;
  profile.foot = f32(1);
  profile.track = f32(2);
  profile.wheel = f32(3);
  profile.float_ = f32(4);
  profile.amphibious = f32(5);
  profile.float_beach = f32(6);
  profile.hover = f32(7);
  profile.winged = f32(8);
  const std::pair<SpeedType, std::uint32_t> cases[] = {
      {SpeedType::Foot, 1},   {SpeedType::Track, 2}, {SpeedType::Wheel, 3},      {SpeedType::Hover, 7},
      {SpeedType::Winged, 8}, {SpeedType::Float, 4}, {SpeedType::Amphibious, 5}, {SpeedType::FloatBeach, 6}};
  for (const auto& [speed, bits] : cases) EXPECT_EQ(profile.cost_for_speed_type(speed), f32(bits)) << name(speed);
  // Invalid has no field, so the result is empty, not a cost of zero.
  EXPECT_FALSE(profile.cost_for_speed_type(SpeedType::Invalid));
}

// Records the writes of a hash, one entry per call.
struct WriteLog {
  // The kind of call is kept with the number, so writing the same value in another width counts as
  // a change.
  std::vector<std::string> writes;
  void write_isize(std::ptrdiff_t v) { writes.push_back("isize " + std::to_string(v)); }
  void write_usize(std::size_t v) { writes.push_back("usize " + std::to_string(v)); }
  void write_u32(std::uint32_t v) { writes.push_back("u32 " + std::to_string(v)); }
  void write_u8(std::uint8_t v) { writes.push_back("u8 " + std::to_string(v)); }
};

// Each optional cost first writes a tag, 0 when absent and 1 when present, and then its bits only
// if it is present. The tag keeps an absent cost apart from a present zero.
TEST(SpeedCostProfile, HashesTagsThenPresentBits) {
  WriteLog empty;
  SpeedCostProfile{}.hash_state(empty);
  EXPECT_EQ(empty.writes, std::vector<std::string>(8, "isize 0"));

  SpeedCostProfile profile;
  profile.track = f32(7);
  LandTypeSemantics row{.buildable = true, .ground_blocked = false, .speed_costs = profile};
  WriteLog log;
  row.hash_state(log);
  // The two flags come first, then the eight costs in field order. Only track is present, so its 7
  // follows its tag at once: 2 flags + 8 tags + 1 value = 11 writes.
  const std::vector<std::string> expected{"u8 1",    "u8 0",    "isize 0", "isize 1", "u32 7",  "isize 0",
                                          "isize 0", "isize 0", "isize 0", "isize 0", "isize 0"};
  EXPECT_EQ(log.writes, expected);

  WriteLog rules;
  TerrainRules{}.hash_state(rules);
  ASSERT_FALSE(rules.writes.empty());
  // The number of rows is written ahead of the rows.
  EXPECT_EQ(rules.writes.front(), "usize 12");
  // One count, then 12 rows with 2 flags and 16 cost writes each, 217 in all. Sixteen means eight
  // tags and eight values, so all costs are present in the default rows.
  EXPECT_EQ(rules.writes.size(), 1u + 12u * (2u + 16u));
}

TEST(SpeedCostProfile, SavedFormWritesEachFieldsPresence) {
  SpeedCostProfile profile;
  profile.winged = f32(0x3F800000u);
  // One presence byte per field, followed by four bytes of bits, lowest first, when it is set.
  // winged is the last field, so seven zeros come before its 1.
  const Bytes expected{0, 0, 0, 0, 0, 0, 0, 1, 0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(bytes_of(profile), expected);
  EXPECT_EQ(read_back<SpeedCostProfile>(expected), profile);
  // The presence byte promises four bytes but only one follows, so the read has to fail.
  EXPECT_EQ(read_error<SpeedCostProfile>(Bytes{0, 0, 0, 0, 0, 0, 0, 1, 0}), "unexpected end of input");

  TerrainRules rules;
  rules.rows[5].buildable = true;
  rules.rows[5].speed_costs.hover.reset();
  const Bytes written = bytes_of(rules);
  // A full row takes 2 flag bytes and 8 costs of 5 bytes, and 12 rows make 504. Clearing hover
  // drops its four value bytes but keeps the presence byte, leaving 500. Unlike the hash, the
  // saved form has no row count in front.
  EXPECT_EQ(written.size(), 12u * (2u + 8u * 5u) - 4u);
  EXPECT_EQ(read_back<TerrainRules>(written), rules);
}

TEST(LandSpeedProfiles, FollowTheRowsOrAreEmptyWithoutRules) {
  // A null pointer is allowed and gives profiles with all costs absent.
  for (const SpeedCostProfile& profile : land_speed_cost_profiles(nullptr)) EXPECT_EQ(profile, SpeedCostProfile{});
  TerrainRules rules;
  // Each row's foot cost carries the row's own index, so a shifted or swapped row shows at once:
  // profile 2 must hold 2 and profile 11 must hold 11.
  for (std::size_t i = 0; i < kLandTypeCount; ++i) rules.rows[i].speed_costs.foot = f32(static_cast<std::uint32_t>(i));
  const auto profiles = land_speed_cost_profiles(&rules);
  EXPECT_EQ(profiles[2], rules.row(LandType::Water).speed_costs);
  EXPECT_EQ(profiles[2].foot, f32(2));
  EXPECT_EQ(profiles[11].foot, f32(11));
}

TEST(LandType, NamesMatchWithoutCase) {
  EXPECT_EQ(name(LandType::Railroad), "Railroad");
  EXPECT_EQ(land_type_from_name("wEEDS"), LandType::Weeds);
  EXPECT_EQ(land_type_from_name("Clear"), LandType::Clear);
  EXPECT_FALSE(land_type_from_name("Lava"));
}

TEST(TerrainRules, DebugTextNamesTheFields) {
  SpeedCostProfile profile;
  profile.foot = f32(0x3F800000u);
  // Costs print as hexadecimal bits, which keeps zeros and NaNs distinct. The member float_ prints
  // as "float", since the bare word is a C++ keyword.
  EXPECT_EQ(profile.debug(),
            "SpeedCostProfile { foot: Some(3F800000), track: None, wheel: None, float: None, amphibious: None, "
            "float_beach: None, hover: None, winged: None }");
  // rfind with position 0 can match only at the very start, so this checks a prefix without
  // spelling out all twelve rows.
  EXPECT_EQ(TerrainRules{}.debug().rfind("TerrainRules { rows: [LandTypeSemantics { buildable: false", 0), 0u);
}

TEST(MovementZoneFromIni, SpellingsAndWarnings) {
  struct Case {
    std::string_view text;
    std::optional<MovementZone> zone;
    // The second reader has a narrower list: CrusherAll is known to the first but gives an empty
    // result here.
    std::optional<MovementZone> du2_zone;
    std::vector<std::string> warnings;
  };
  // The tail shared by the warnings. The name in front of it is quoted as it was given, so " Swim"
  // keeps its leading blank even though blanks are trimmed for the match.
  const std::string unknown = "', preserving binary invalid row -1";
  const Case cases[] = {
      {" Subterannean ", MovementZone::Subterranean, MovementZone::Subterranean, {}},
      {"SUBTERRANEAN", MovementZone::Subterranean, MovementZone::Subterranean, {}},
      {"AmphibiousCrusher", MovementZone::AmphibiousCrusher, MovementZone::AmphibiousCrusher, {}},
      {"CrusherAll", MovementZone::CrusherAll, std::nullopt, {"Unknown DU2 MovementZone 'CrusherAll" + unknown}},
      {"", std::nullopt, std::nullopt, {"Unknown MovementZone '" + unknown, "Unknown MovementZone '" + unknown}},
      {" Swim",
       std::nullopt,
       std::nullopt,
       {"Unknown MovementZone ' Swim" + unknown, "Unknown MovementZone ' Swim" + unknown}},
  };
  for (const Case& c : cases) {
    // The log is shared by the whole process, so it is emptied first; otherwise lines from earlier
    // cases or tests would be counted here. Both readers then add to one list, which is why a text
    // unknown to both expects two warnings.
    rules_test::capture_logs().take();
    EXPECT_EQ(movement_zone_from_ini(c.text), c.zone) << c.text;
    EXPECT_EQ(movement_zone_from_du2_ini(c.text), c.du2_zone) << c.text;
    EXPECT_EQ(rules_test::capture_logs().take_messages(), c.warnings) << c.text;
  }
}

TEST(MovementZone, RowsAndBridges) {
  // The row is the saved index minus one: Normal goes from 1 to 0 and CrusherAll from 13 to 12.
  // Invalid would be -1, so it has no row.
  EXPECT_EQ(matrix_row(MovementZone::Invalid), std::nullopt);
  EXPECT_EQ(matrix_row(MovementZone::CrusherAll), 12);
  EXPECT_EQ(matrix_row(MovementZone::Normal), 0);
  for (MovementZone zone : all_ground()) {
    // Within the list, only Fly, Water and WaterBeach are kept off bridges. Invalid is not in the
    // list and is checked on its own after the loop.
    const bool crosses = zone != MovementZone::Fly && zone != MovementZone::Water && zone != MovementZone::WaterBeach;
    EXPECT_EQ(can_use_bridges(zone), crosses) << name(zone);
  }
  EXPECT_FALSE(can_use_bridges(MovementZone::Invalid));
  EXPECT_EQ(all_ground().front(), MovementZone::Normal);
  EXPECT_EQ(all_ground().back(), MovementZone::CrusherAll);
}

TEST(SpeedTypeFromIni, NamesAndTheOverlayCycle) {
  EXPECT_EQ(speed_type_from_ini("FLOATBEACH"), SpeedType::FloatBeach);
  EXPECT_EQ(speed_type_from_ini("floatBeach"), SpeedType::FloatBeach);
  // Case is ignored but blanks are not: a space inside or in front makes the name Invalid, whereas
  // the movement zones above are trimmed.
  EXPECT_EQ(speed_type_from_ini("Float Beach"), SpeedType::Invalid);
  EXPECT_EQ(speed_type_from_ini(" foot"), SpeedType::Invalid);
  EXPECT_EQ(speed_type_from_ini(""), SpeedType::Invalid);
  // Winged and Invalid are left out of the cycle. The modulo below closes the ring, so FloatBeach
  // at 6 leads to (6 + 1) % 7 = 0, which is Foot.
  const std::vector<SpeedType> cycle = {SpeedType::Foot,  SpeedType::Track,      SpeedType::Wheel,     SpeedType::Hover,
                                        SpeedType::Float, SpeedType::Amphibious, SpeedType::FloatBeach};
  for (std::size_t i = 0; i < cycle.size(); ++i) {
    EXPECT_EQ(cycle_next(cycle[i]), cycle[(i + 1) % cycle.size()]) << name(cycle[i]);
    EXPECT_EQ(cycle_prev(cycle[(i + 1) % cycle.size()]), cycle[i]) << name(cycle[i]);
  }
  // A type outside the ring is treated as if it were Foot: the next is Track and the previous is
  // FloatBeach.
  for (SpeedType outside : {SpeedType::Winged, SpeedType::Invalid}) {
    EXPECT_EQ(cycle_next(outside), SpeedType::Track);
    EXPECT_EQ(cycle_prev(outside), SpeedType::FloatBeach);
  }
}

TEST(LocomotorKind, ClassIdentifiers) {
  struct Case {
    std::string_view text;
    std::optional<LocomotorKind> kind;
  };
  // An identifier may come with or without braces, in either case and with blanks around it. An
  // opening brace without its closing one is refused, as are empty braces and the plain kind name.
  for (const Case& c : {Case{"92612c46-f71f-11d1-ac9f-006008055bb5", LocomotorKind::Jumpjet},
                        Case{" {4A582741-9839-11D1-B709-00A024DDAFD1} ", LocomotorKind::Drive},
                        Case{"{55D141B8-DB94-11D1-AC98-006008055BB5}", LocomotorKind::Mech},
                        Case{"{92612C46-F71F-11D1-AC9F-006008055BB5", std::nullopt}, Case{"{}", std::nullopt},
                        Case{"Drive", std::nullopt}}) {
    EXPECT_EQ(kind_from_clsid(c.text), c.kind) << c.text;
  }
}

}  // namespace
