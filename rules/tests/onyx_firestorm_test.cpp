/*
 * Checks the global Firestorm settings on two levels: first the rules object alone, fed with names
 * already resolved, then the whole path in which the pass processor looks the names up in its
 * registry. Each layer is read over the one before. Stock names take part at the root layer; later
 * layers change what they name and keep the rest, so the layers must be read in order.
 */
#include "rules/onyx_firestorm.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "rules/native_processing/onyx_globals.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::native_processing::pass_processor::RulesPassProcessor;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::onyx_firestorm::FirestormGlobalRules;
using rules::onyx_firestorm::FirestormInputs;
using rules::onyx_firestorm::Real64;
using rules::onyx_switch::ReadKind;
using Text = std::optional<std::string>;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }
Real64 f64(double value) { return Real64::from_bits(std::bit_cast<std::uint64_t>(value)); }

// Non-finite reals read back bit for bit: the bytes written again are the
// bytes read.
template <class T>
void expect_kept(const T& value) {
  const auto bytes = saved_test::bytes_of(value);
  auto read = sc::deserialize<T>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(saved_test::bytes_of(read->value), bytes);
}

TEST(FirestormGlobalRules, ResolvedValuesThenTheCoefficient) {
  FirestormGlobalRules rules;
  // Until a layer decides the warhead, the name passed in comes back as the fallback.
  EXPECT_EQ(rules.warhead("FSWH"), Text("FSWH"));
  EXPECT_EQ(rules.damage_coefficient(), f64(0.0));

  FirestormInputs root;
  // The four names stand for the active, idle, low victim and high victim animation, in that
  // order; the third is left out.
  root.stock = {Text("GAFSDF_A"), Text("FSIDLE"), std::nullopt, Text("FSAIR")};
  root.anims[0] = Text("Blaze");
  // The outer optional is set and the inner one empty: an explicit none, which also shuts out the
  // fallback passed to warhead().
  root.warhead = Text();
  const auto reads = rules::onyx_switch::record(
      [&] { rules.read_after_type_data(ini("[General]\nDamageToFirestormDamageCoefficient=50%\n"), root); });
  EXPECT_TRUE(reads.contains(ReadKind::Plain, "General", "DamageToFirestormDamageCoefficient"));
  EXPECT_EQ(rules.active_anim(), Text("Blaze"));
  EXPECT_EQ(rules.idle_anim(), Text("FSIDLE"));
  EXPECT_EQ(rules.victim_anim(99), std::nullopt);
  // The argument picks the animation: 99 still gives the low one, 100 already gives the high one.
  EXPECT_EQ(rules.victim_anim(100), Text("FSAIR"));
  EXPECT_EQ(rules.warhead("FSWH"), std::nullopt);
  EXPECT_EQ(rules.damage_coefficient(), f64(0.5));

  // A later layer: none unsets only its own animation.
  const FirestormGlobalRules before = rules;
  FirestormInputs later;
  later.anims[1] = Text();
  rules.read_after_type_data(ini("[General]\nDamageToFirestormDamageCoefficient=x\n"), later);
  FirestormGlobalRules expected = before;
  // The unreadable x leaves the coefficient at 0.5, so the idle animation is the sole difference.
  expected.idle_anim_.reset();
  EXPECT_EQ(rules, expected);

  auto read = sc::deserialize<FirestormGlobalRules>(saved_test::bytes_of(rules));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, rules);
  rules.damage_coefficient_ = Real64::from_bits(0x7FF0000000000001ull);
  expect_kept<FirestormGlobalRules>(rules);
}

TEST(FirestormGlobalRules, TheProcessorResolvesStockAnimationsOnlyAtTheRoot) {
  // A named local lives to the end of the test; a temporary would be gone after this statement.
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::kOnyxWay);
  RulesPassProcessor p = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(true), false);
  for (std::string_view anim : {"GAFSDF_A", "FSIDLE", "FSGRND", "FSAIR", "Blaze"}) {
    p.registry.families[RulesTypeFamily::Animation].emplace_back(std::string(anim));
  }
  p.registry.families[RulesTypeFamily::Warhead].emplace_back(std::string("Scorch"));
  const auto& firestorm = p.registry.onyx_global_controls.firestorm;
  rules::native_processing::onyx_globals::read_after_type_data(p, ini("[AudioVisual]\nFirestormAirAnim=Nope\n"), true);
  // The file names no active animation, so the root layer takes the stock name.
  EXPECT_EQ(firestorm.active_anim(), Text("GAFSDF_A"));
  EXPECT_EQ(firestorm.victim_anim(0), Text("FSGRND"));
  EXPECT_EQ(firestorm.victim_anim(500), Text("FSAIR"));
  EXPECT_EQ(firestorm.warhead("FSWH"), Text("FSWH"));

  rules::native_processing::onyx_globals::read_after_type_data(
      p,
      ini("[AudioVisual]\nFirestormIdleAnim=<none>\nFirestormGroundAnim=blaze\n[CombatDamage]\nFirestormWarhead="
          "Scorch\n"),
      false);
  EXPECT_EQ(firestorm.active_anim(), Text("GAFSDF_A"));
  EXPECT_EQ(firestorm.idle_anim(), std::nullopt);
  // The lookup ignores letter case and stores the registry's spelling.
  EXPECT_EQ(firestorm.victim_anim(0), Text("Blaze"));
  EXPECT_EQ(firestorm.warhead("FSWH"), Text("Scorch"));
}

}  // namespace
