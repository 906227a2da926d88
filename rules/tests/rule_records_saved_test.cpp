// The saved, JSON and text forms of the small rule records: byte layouts,
// round trips, older layouts and refusals.

#include <gtest/gtest.h>

#include <bit>

#include "rules/airstrike.h"
#include "rules/building_light.h"
#include "rules/building_upgrade.h"
#include "rules/digital_display.h"
#include "rules/gunner_turrets.h"
#include "rules/insignia_type.h"
#include "rules/missile_spawn.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/particle_system_type.h"
#include "rules/particle_type.h"
#include "rules/powerups.h"
#include "rules/recoil.h"
#include "rules/secret_lab.h"
#include "saved_bytes.h"
#include "sim/snapshot/saved_ids.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using Bytes = std::vector<std::uint8_t>;
using saved_test::bytes_of;

// Little-endian bytes of v, lowest first, so u32(5) is 5, 0, 0, 0. The enum tests use it to spell
// out a variant index as the codec stores it.
Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Also requires that the read used up the input, so leftover bytes fail the test. A failed read is
// reported and yields a default T, which lets the calling test go on to its comparison; T must
// therefore be default constructible.
template <class T>
T read_back(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  EXPECT_TRUE(read) << read.error().message();
  if (!read) return T{};
  EXPECT_TRUE(read->rest.empty());
  return std::move(read->value);
}

// Gives an empty string when the read succeeds, so a value accepted by mistake shows up as a
// mismatch with the expected message.
template <class T>
std::string read_error(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  return read ? std::string() : read.error().message();
}

TEST(RuleRecordsSaved, RecoilWritesBothPartsInPlace) {
  rules::recoil::RecoilConfig config;
  config.enabled = true;
  config.turret = {3, 2, 4, 1};
  config.barrel = {-1, 0, 0, 7};
  const Bytes written = bytes_of(config);
  // One byte for enabled, then two parts of four 32-bit numbers each: 1 + 2 x 16 = 33. The first
  // five bytes are the flag and turret.travel, low byte first.
  ASSERT_EQ(written.size(), 33u);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 5), (Bytes{1, 3, 0, 0, 0}));
  EXPECT_EQ(read_back<rules::recoil::RecoilConfig>(written), config);
  EXPECT_EQ(sc::to_json_text(config.turret).value(),
            R"({"travel":3,"compress_frames":2,"recover_frames":4,"hold_frames":1})");
}

TEST(RuleRecordsSaved, AirstrikeWithoutTypes) {
  rules::airstrike::AirstrikeSettings settings;
  settings.normal_count = 2;
  const Bytes written = bytes_of(settings);
  // An absent type name takes a single 0 byte and nothing more. The two lie at bytes 8 and 9,
  // which leaves 16 bytes for the other fields.
  EXPECT_EQ(written.size(), 18u);
  EXPECT_EQ(written[8], 0);
  EXPECT_EQ(written[9], 0);
  EXPECT_EQ(read_back<rules::airstrike::AirstrikeSettings>(written), settings);
  const std::string json = sc::to_json_text(settings).value();
  EXPECT_NE(json.find(R"("normal_type":null,"elite_type":null)"), std::string::npos) << json;
  EXPECT_TRUE(sim::snapshot::saved_ids::walk(settings, 0));
}

TEST(RuleRecordsSaved, MissileParamsKeepFloatBitsAndDropAbsentFields) {
  rules::missile_spawn::MissileSpawnParams params;
  // Negative zero and a NaN with extra bits set. Compared as floats, the first would equal plain
  // zero and the second would not even equal itself, so the round trip below has to carry and
  // compare raw bits.
  params.pitch_initial = util::native_x87::NativeF32Bits::from_bits(0x80000000u);
  params.turn_rate = util::native_x87::NativeF32Bits::from_bits(0x7FC01234u);
  params.lazy_curve = true;
  params.warhead = "WW";
  const Bytes written = bytes_of(params);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 8), Bytes(8, 0));
  EXPECT_EQ(read_back<rules::missile_spawn::MissileSpawnParams>(written), params);

  static constexpr std::string_view kLazy[] = {"lazy_curve"};
  // Pairs a record's name with the fields an older layout lacks. Leaving out lazy_curve, a
  // one-byte bool, makes the older form one byte shorter and moves what follows down by one.
  const sc::FieldList lacking[] = {{"MissileSpawnParams", kLazy}};
  const auto older = sc::serialize_older(params, lacking);
  ASSERT_TRUE(older);
  EXPECT_EQ(older->size() + 1, written.size());
  // body_length (bytes 48 to 51) is followed by lazy_curve, then the
  // warhead's length 2; the older form goes to the length at once.
  EXPECT_EQ(written[52], 1);
  EXPECT_EQ(written[53], 2);
  EXPECT_EQ((*older)[52], 2);
}

TEST(RuleRecordsSaved, FixedTablesHaveNoCounts) {
  EXPECT_EQ(bytes_of(rules::powerups::PowerupTable{}).size(), 323u);
  rules::gunner_turrets::GunnerTurrets turrets;
  turrets.turrets[17] = 5;
  turrets.extra_turrets = {9};
  turrets.ui_names = {std::nullopt, std::string("Gun")};
  const Bytes written = bytes_of(turrets);
  // In order: two single bytes, 18 turret numbers of 4 bytes without a count, an 8-byte count and
  // one number for extra_turrets, then an 8-byte count for ui_names. The absent name is one byte;
  // the present one is a byte, an 8-byte length and three letters.
  EXPECT_EQ(written.size(), 2u + 72u + 8u + 4u + 8u + 1u + 1u + 8u + 3u);
  EXPECT_EQ(written[2 + 68], 5);
  EXPECT_EQ(read_back<rules::gunner_turrets::GunnerTurrets>(written), turrets);
  EXPECT_EQ(bytes_of(rules::secret_lab::SecretLabRules{}).size(), 4u);
  rules::building_upgrade::BuildingUpgradeRules upgrade;
  upgrade.slots = 1;
  EXPECT_EQ(bytes_of(upgrade.power_up_art[0]).size(), 32u);
  // All three art entries are written although slots is 1, so the size does not depend on how many
  // are in use.
  EXPECT_EQ(bytes_of(upgrade).size(), 8u + 4u + 4u + 3u * 32u);
  rules::building_light::BuildingLightRules light{
      .visibility_leptons = 1, .intensity_units = 2, .tint_units = {3, 4, 5}};
  EXPECT_EQ(bytes_of(light).size(), 20u);
  EXPECT_EQ(read_back<rules::building_light::BuildingLightRules>(bytes_of(light)), light);
}

TEST(RuleRecordsSaved, BehaviourEnumsShareNamesButNotOrder) {
  using rules::particle_system_type::ParticleSystemBehavesLike;
  using rules::particle_type::ParticleBehavesLike;
  EXPECT_EQ(bytes_of(ParticleBehavesLike::Gas), u32(0));
  EXPECT_EQ(bytes_of(ParticleSystemBehavesLike::Gas), u32(1));
  // The saved number is the variant's position, not its C++ value: position 5 is Unknown, and
  // position 6 is Web, whose value is 5. Casting a saved index straight to the enum would mix the
  // two up.
  EXPECT_EQ(read_back<ParticleBehavesLike>(u32(5)), ParticleBehavesLike::Unknown);
  EXPECT_EQ(static_cast<int>(read_back<ParticleSystemBehavesLike>(u32(5))), -1);
  EXPECT_EQ(static_cast<int>(read_back<ParticleBehavesLike>(u32(6))), 5);
  EXPECT_EQ(read_error<ParticleBehavesLike>(u32(7)), "invalid value: integer `7`, expected variant index 0 <= i < 7");
  EXPECT_EQ(read_error<ParticleSystemBehavesLike>(u32(7)),
            "invalid value: integer `7`, expected variant index 0 <= i < 7");
  EXPECT_EQ(read_error<ParticleBehavesLike>(Bytes{0, 0}), "unexpected end of input");
  EXPECT_EQ(rules::particle_system_type::name(ParticleSystemBehavesLike::Unknown), "Unknown");
  EXPECT_EQ(rules::particle_system_type::name(ParticleSystemBehavesLike::Web), "Web");
  EXPECT_EQ(rules::particle_type::ParticleTypeId{12}.debug(), "ParticleTypeId(12)");

  rules::particle_type::ParticleReadState state;
  state.behaves_like = ParticleBehavesLike::Web;
  state.end_state_ai = 3;
  state.color_list = {{1, 2, 3}};
  const Bytes written = bytes_of(state);
  // Web is position 6 in four bytes. The colour list has an 8-byte count of 1, but the colour
  // itself is three plain bytes with no count of its own.
  EXPECT_EQ(written, (Bytes{6, 0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}));
  EXPECT_EQ(read_back<rules::particle_type::ParticleReadState>(written), state);
}

TEST(RuleRecordsSaved, SmallEnumsRefuseIndexesPastTheEnd) {
  using rules::digital_display::BuildingSelectBracketPosition;
  using rules::missile_spawn::MissileFamily;
  EXPECT_EQ(bytes_of(BuildingSelectBracketPosition::RightTop), u32(5));
  EXPECT_EQ(read_error<BuildingSelectBracketPosition>(u32(6)),
            "invalid value: integer `6`, expected variant index 0 <= i < 6");
  EXPECT_EQ(bytes_of(MissileFamily::CMisl), u32(2));
  EXPECT_EQ(read_error<MissileFamily>(u32(3)), "invalid value: integer `3`, expected variant index 0 <= i < 3");
  EXPECT_EQ(sc::to_json_text(MissileFamily::DMisl).value(), R"("DMisl")");
  EXPECT_EQ(sc::to_json_text(std::optional<MissileFamily>{}).value(), "null");
}

TEST(RuleRecordsSaved, InsigniaCatalogAndForestFire) {
  using rules::insignia_type::InsigniaType;
  using rules::insignia_type::InsigniaTypeCatalog;
  InsigniaTypeCatalog catalog;
  catalog.types.push_back(InsigniaType{.name = "Star", .images = {{{"a"}, {}, {"b", "c"}}}, .frames = {1, 2, 3}});
  EXPECT_EQ(read_back<InsigniaTypeCatalog>(bytes_of(catalog)), catalog);
  // An array is accepted in place of an object, its elements filling the fields in order, so the
  // empty one is refused for its missing element and not for its type.
  auto short_json = sc::from_json_text<InsigniaTypeCatalog>("[]");
  ASSERT_FALSE(short_json);
  EXPECT_NE(short_json.error().message().find("struct InsigniaTypeCatalog with 1 element"), std::string::npos)
      << short_json.error().message();

  rules::native_processing::onyx_rules_ext::ForestFireRules fire;
  fire.tree_fire = {"FIRE1"};
  fire.tree_flammability = util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(0.25));
  const Bytes written = bytes_of(fire);
  // The 8-byte count of tree_fire, the 8-byte length and five letters of FIRE1, then the 8 bytes
  // of the flammability.
  EXPECT_EQ(written.size(), 8u + 8u + 5u + 8u);
  EXPECT_EQ(read_back<rules::native_processing::onyx_rules_ext::ForestFireRules>(written), fire);
}

}  // namespace
