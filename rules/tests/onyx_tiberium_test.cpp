// The tiberium extension records: their readers over passes, their queries
// and their saved forms.

#include "rules/onyx_tiberium.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using namespace rules::onyx_tiberium;

// WH1 is the one warhead and BLAST the one animation.
TypeReference resolve(const IniSection& section, std::string_view key, ReferenceFamily family) {
  // Follows the three-state rule of type references: a missing or unknown name leaves the field
  // alone, and none clears it. Names are compared with exact case here.
  const auto name = section.read_name(key, 2048);
  if (!name) return std::nullopt;
  // Returning a typed empty optional fills the outer level, which is how an explicit none differs
  // from nullopt.
  if (*name == "none" || *name == "<none>") return std::optional<std::string>();
  const std::string_view known = family == ReferenceFamily::Warhead ? "WH1" : "BLAST";
  if (*name == known) return std::string(known);
  return std::nullopt;
}

IniSection section_of(std::string_view body) {
  return IniFile::load_plain("[T]\n" + std::string(body)).section_or_empty("T");
}

TEST(TiberiumExtRules, DefaultsAndRetailFallbacks) {
  const TiberiumExtRules rules;
  // With no Damage key the result follows the argument: 40 gives 4 and 15 gives 1, a tenth without
  // its fraction, and -30 is raised to 1.
  EXPECT_EQ(rules.damage(15), 1);
  EXPECT_EQ(rules.damage(40), 4);
  EXPECT_EQ(rules.damage(-30), 1);
  // An unset reference yields the caller's fallback.
  EXPECT_EQ(rules.warhead("RETAIL"), "RETAIL");
  EXPECT_EQ(rules.heal_step(HealKind::Vehicle, 2), 2);
  EXPECT_EQ(rules.debris_chance, 33);
}

TEST(TiberiumExtRules, PassesChangeOnlyTheirKeys) {
  TiberiumExtRules rules;
  rules.read_pass(section_of("Damage=7\nWarhead=WH1\nHeal.IStep=3\nHeal.Delay=50%\nExplosionWarhead=WH1\n"
                             "Debris.Chance=x\n"),
                  resolve);
  rules.read_pass(section_of("Warhead=none\nExplosionWarhead=UNKNOWN\nHeal.Step=q\nExplosionDamage=90\n"), resolve);
  // The fixed Damage=7 replaces the tenth of 40.
  EXPECT_EQ(rules.damage(40), 7);
  // An explicit none is an answer in itself, so the fallback is not used.
  EXPECT_EQ(rules.warhead("RETAIL"), std::nullopt);
  // UNKNOWN in the second pass does not disturb the WH1 from the first.
  EXPECT_EQ(rules.explosion_warhead("RETAIL"), "WH1");
  // Heal.IStep covers infantry alone. Heal.Step=q is unreadable, so the other kinds still return
  // the 1 passed in.
  EXPECT_EQ(rules.heal_step(HealKind::Infantry, 1), 3);
  EXPECT_EQ(rules.heal_step(HealKind::Vehicle, 1), 1);
  EXPECT_EQ(rules.heal_step(HealKind::Other, 1), 1);
  EXPECT_EQ(rules.heal_delay(NativeF64Bits()).bits(), std::bit_cast<std::uint64_t>(0.5));
  EXPECT_EQ(rules.explosion_damage(0), 90);
  EXPECT_EQ(rules.debris_chance, 33);
}

TEST(TiberiumGlobalRules, ReadsOnlyTheSectionsThePassHas) {
  TiberiumGlobalRules rules;
  rules.read_before_type_data(IniFile::load_plain("[General]\nTiberiumDamageEnabled=yes\nOverlayExplodeThreshold=5\n"
                                                  "[CombatDamage]\nTiberiumExplosiveWarhead=WH1\n"
                                                  "[AudioVisual]\nTiberiumExplosiveAnim=BLAST\n"),
                              resolve);
  rules.read_before_type_data(IniFile::load_plain("[CombatDamage]\nTiberiumExplosiveWarhead=none\n"
                                                  "[AudioVisual]\nTiberiumExplosiveAnim=NOPE\n"),
                              resolve);
  // The second pass has no [General] section, so both values from the first one survive.
  EXPECT_TRUE(rules.damage_enabled);
  EXPECT_FALSE(rules.heal_enabled);
  // An explicit none clears the warhead, while the unknown NOPE below leaves the animation as it
  // was.
  EXPECT_FALSE(rules.explosive_warhead);
  EXPECT_EQ(rules.explosive_anim, "BLAST");
  EXPECT_FALSE(rules.overlay_explodes(4));
  // The threshold is inclusive: with 5, a value of 5 explodes and 4 does not. The default admits 0
  // and refuses -1.
  EXPECT_TRUE(rules.overlay_explodes(5));
  EXPECT_TRUE(TiberiumGlobalRules().overlay_explodes(0));
  EXPECT_FALSE(TiberiumGlobalRules().overlay_explodes(-1));
}

TEST(TiberiumTechnoRules, KeysLeptonsAndReadKinds) {
  TiberiumTechnoRules rules;
  auto [unused, reads] = rules::onyx_switch::record([&] {
    rules.read_pass(
        section_of("TiberiumProof=yes\nHarvester.LongScan=6\nHarvester.ShortScan=x\n"
                   "Harvester.KickDelay=12\nTiberiumSpill=1\n"));
    return 0;
  });
  EXPECT_TRUE(rules.tiberium_proof(false));
  EXPECT_TRUE(TiberiumTechnoRules().tiberium_proof(true));
  EXPECT_FALSE(TiberiumTechnoRules().tiberium_proof(false));
  // Scan ranges are given in cells and stored in leptons, 256 to a cell, so 6 becomes 1536.
  EXPECT_EQ(rules.harvester_long_scan(0), 1536);
  // The unreadable x leaves the range unset, and the fallback comes back unscaled.
  EXPECT_EQ(rules.harvester_short_scan(-1), -1);
  EXPECT_EQ(rules.harvester_kick_delay(0), 12);
  EXPECT_TRUE(rules.tiberium_spill);
  using rules::onyx_switch::ReadKind;
  // As in the techno-type pass, this key is a plain read although its neighbours are Onyx reads.
  EXPECT_EQ(reads.keys(ReadKind::Plain), (rules::onyx_switch::KeyPairs{{"T", "TiberiumProof"}}));
  EXPECT_TRUE(reads.keys(ReadKind::Onyx).contains({"T", "Harvester.LongScan"}));
}

TEST(TiberiumRecords, SavedFormsRoundTripAndRefuseBadInput) {
  TiberiumExtRules ext;
  ext.read_pass(section_of("Warhead=none\nExplosionWarhead=WH1\nHeal.Delay=2\nDamage=3\n"), resolve);
  const auto bytes = saved_test::bytes_of(ext);
  const auto read = sc::deserialize<TiberiumExtRules>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, ext);
  // One byte short must be refused rather than filled in with a default.
  EXPECT_FALSE(sc::deserialize<TiberiumExtRules>(std::span(bytes).first(bytes.size() - 1)));

  TiberiumGlobalRules global;
  global.explosive_anim = "BLAST";
  const auto json = sc::to_json_text(global).value();
  EXPECT_EQ(sc::from_json_text<TiberiumGlobalRules>(json).value(), global);
  // The flag holds a number and the other fields are absent; such a record is refused instead of
  // being completed from defaults.
  EXPECT_FALSE(sc::from_json_text<TiberiumGlobalRules>(R"({"damage_enabled":1})"));

  TiberiumTechnoRules techno;
  // The field is set directly in leptons, the same value that LongScan=6 would produce.
  techno.harvester_long_scan_ = 1536;
  const auto techno_bytes = saved_test::bytes_of(techno);
  EXPECT_EQ(sc::deserialize<TiberiumTechnoRules>(techno_bytes).value().value, techno);
}

}  // namespace
