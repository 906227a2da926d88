// Particle types: the behaviour words and their saved indices, the read
// state of the rules passes and the type record.

#include "rules/particle_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::particle_type::ParticleBehavesLike;
using rules::particle_type::ParticleReadState;
using rules::particle_type::ParticleType;
using rules::particle_type::ParticleTypeId;
using Bytes = std::vector<std::uint8_t>;

IniSection section(std::string_view name, std::string_view body) {
  return IniFile::load_plain("[" + std::string(name) + "]\n" + std::string(body)).section_or_empty(name);
}
IniSection section(std::string_view body) { return section("Spark", body); }

// Lowest byte first, the order of the saved form: 6 gives 6, 0, 0, 0.
Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

TEST(ParticleBehavesLike, WordsValuesAndSavedIndices) {
  struct Case {
    std::string_view word;
    std::optional<ParticleBehavesLike> parsed;
  };
  // Letter case doesn't matter, but the match covers the whole text: the trailing space in "Smoke
  // " defeats it. "Unknown" isn't a word either, although the enum has that value.
  for (const Case& c : {Case{"smoke", ParticleBehavesLike::Smoke}, Case{"GAS", ParticleBehavesLike::Gas},
                        Case{"Web", ParticleBehavesLike::Web}, Case{"Unknown", std::nullopt},
                        Case{"Smoke ", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(rules::particle_type::parse_behaves_like(c.word), c.parsed) << c.word;
  }
  EXPECT_EQ(static_cast<int>(ParticleBehavesLike::Smoke), 1);
  // The enum's numbers aren't its saved indices. Unknown is -1 but saved as 5, and Web is 5 but
  // saved as 6, so casting a saved index straight to the enum would turn Unknown into Web.
  EXPECT_EQ(static_cast<int>(ParticleBehavesLike::Unknown), -1);
  EXPECT_EQ(static_cast<int>(ParticleBehavesLike::Web), 5);
  EXPECT_EQ(saved_test::bytes_of(ParticleBehavesLike::Unknown), u32(5));
  EXPECT_EQ(saved_test::bytes_of(ParticleBehavesLike::Web), u32(6));
  auto back = util::save_codec::deserialize<ParticleBehavesLike>(u32(6));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, ParticleBehavesLike::Web);
  auto bad = util::save_codec::deserialize<ParticleBehavesLike>(u32(7));
  ASSERT_FALSE(bad);
  EXPECT_NE(std::string(bad.error().message()).find("variant index 0 <= i < 7"), std::string::npos);
}

TEST(ParticleReadState, PassesFollowTheRetailDefaults) {
  ParticleReadState state;
  ParticleReadState::apply_pass(state, section("ColorList=(1,2,3),(4,5,6)\nFinalDamageState=7\nBehavesLike=fire\n"));
  EXPECT_EQ(state.final_damage_state, 7);
  EXPECT_EQ(state.behaves_like, ParticleBehavesLike::Fire);
  EXPECT_EQ(state.color_list.size(), 2u);
  // The final damage state defaults to the end state just read; an absent
  // colour list and behaviour give an empty list and Unknown.
  ParticleReadState::apply_pass(state, section("EndStateAI=3\n"));
  EXPECT_EQ(state.end_state_ai, 3);
  // The 7 from the pass before isn't carried over, though this pass gives no FinalDamageState.
  EXPECT_EQ(state.final_damage_state, 3);
  EXPECT_TRUE(state.color_list.empty());
  EXPECT_EQ(state.behaves_like, ParticleBehavesLike::Unknown);
  ParticleReadState::apply_pass(state, section("EndStateAI=200\nBehavesLike=Sparkle\n"));
  // The value is kept in a signed byte: 200 - 256 = -56.
  EXPECT_EQ(state.end_state_ai, -56);
  EXPECT_EQ(state.behaves_like, ParticleBehavesLike::Unknown);
}

TEST(ParticleReadState, SavedFormRoundTripsAndRefusesBadInput) {
  const ParticleReadState state{ParticleBehavesLike::Web, -2, 9, {{1, 2, 3}}};
  const Bytes bytes = saved_test::bytes_of(state);
  auto back = util::save_codec::deserialize<ParticleReadState>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, state);
  // One byte short has to fail as a whole instead of giving a partly filled state.
  EXPECT_FALSE(util::save_codec::deserialize<ParticleReadState>(Bytes(bytes.begin(), bytes.end() - 1)));
  Bytes bad = bytes;
  const Bytes web = u32(6);
  // Finds the behaviour by its saved bytes, 6, 0, 0, 0, so the test doesn't depend on where the
  // field lies; no other field of the state holds a 6. The assertion comes before the write, since
  // the end iterator must not be written through.
  const auto at = std::search(bad.begin(), bad.end(), web.begin(), web.end());
  ASSERT_NE(at, bad.end());
  *at = 9;
  EXPECT_FALSE(util::save_codec::deserialize<ParticleReadState>(bad));
}

TEST(ParticleType, EmptySectionGivesRetailDefaults) {
  const ParticleType p =
      rules::particle_type::from_read_state("Spark", section(""), ParticleReadState{}, std::nullopt, std::nullopt);
  EXPECT_EQ(p.name, "Spark");
  EXPECT_EQ(p.image, "Spark");
  EXPECT_TRUE(p.alpha_image.empty());
  EXPECT_FALSE(p.next || p.warhead);
  // The behaviour comes from the default ParticleReadState passed in, not from the empty section.
  EXPECT_EQ(p.behaves_like, ParticleBehavesLike::Unknown);
  EXPECT_EQ(p.max_ec, 1);
  EXPECT_EQ(p.num_loop_frames, 1);
  EXPECT_EQ(p.state_ai_advance, 4);
  EXPECT_EQ(p.translucent25_state, 255);
  EXPECT_EQ(p.translucent50_state, 255);
  EXPECT_EQ(p.x_velocity, 1);
  EXPECT_EQ(p.y_velocity, 1);
  EXPECT_EQ(p.min_z_velocity, 0);
  EXPECT_EQ(p.z_velocity_range, 1);
  EXPECT_EQ(p.velocity.bits(), 0u);
  EXPECT_EQ(p.damage_range.bits(), 0u);
  EXPECT_EQ(p.next_particle_offset, (std::array<std::int32_t, 3>{0, 0, 0}));
}

TEST(ParticleType, KeysReadStateAndQuirks) {
  // The behaviour, end state, final damage state and colours are handed over in the read state.
  // The section below names none of them, so the values checked at the end can only come from
  // here.
  const ParticleReadState read{ParticleBehavesLike::Gas, 2, 5, {{9, 8, 7}}};
  const IniSection body = section(
      "Translucency=300\nVelocity=33%\nDamage=12\nNextParticleOffset=1,-2\nStartColor1=10,20,30\n"
      "StateAIAdvance=-1\nDamageRange=1.5\nAlphaImage=GlowingDotsThatGoOnAndOnForever\n");
  // record runs the call and gives back its result together with the keys read during it, which
  // lets the test see that DamageRange is read as an Onyx key.
  const auto [p, reads] = rules::onyx_switch::record(
      [&] { return rules::particle_type::from_read_state("Spark", body, read, 4, std::string("Sparks")); });
  // Kept in one byte: 300 - 256 = 44. The -1 of StateAIAdvance becomes 255 the same way.
  EXPECT_EQ(p.translucency, 44);
  EXPECT_EQ(p.velocity.bits(), 0x3EA8F5C2u);  // the double 0.33 rounded toward zero
  EXPECT_EQ(p.damage, 12);
  EXPECT_EQ(p.next_particle_offset, (std::array<std::int32_t, 3>{1, -2, 0}));
  EXPECT_EQ(p.start_color1, (rules::ini_value::Rgb{10, 20, 30}));
  EXPECT_EQ(p.state_ai_advance, 255);
  EXPECT_EQ(p.damage_range.bits(), 0x3FF8000000000000ull);
  // Cut to the first 24 characters.
  EXPECT_EQ(p.alpha_image, "GlowingDotsThatGoOnAndOn");
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "Spark", "DamageRange"));
  EXPECT_EQ(p.next, ParticleTypeId{4});
  EXPECT_EQ(p.warhead, "Sparks");
  EXPECT_EQ(p.behaves_like, ParticleBehavesLike::Gas);
  EXPECT_EQ(p.end_state_ai, 2);
  EXPECT_EQ(p.final_damage_state, 5);
  EXPECT_EQ(p.color_list, read.color_list);
}

TEST(ParticleType, ImageIsCutOnlyWhenGiven) {
  const std::string long_name = "AVeryLongParticleTypeNameIndeed";
  const ParticleType unnamed = rules::particle_type::from_read_state(long_name, section(long_name, ""),
                                                                     ParticleReadState{}, std::nullopt, std::nullopt);
  // The 31-character type name serves as the image uncut when the key is absent; the same text
  // given through Image is cut to 24.
  EXPECT_EQ(unnamed.image, long_name);
  const ParticleType named = rules::particle_type::from_read_state(
      long_name, section(long_name, "Image=" + long_name + "\n"), ParticleReadState{}, std::nullopt, std::nullopt);
  EXPECT_EQ(named.image, long_name.substr(0, 24));
}

}  // namespace
