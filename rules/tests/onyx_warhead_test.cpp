// The ion cannon and attach-effect settings of a warhead.

#include "rules/onyx_warhead.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::onyx_warhead;
using rules::ini_parser::IniFile;

IonCannonRules ion_cannon(std::string_view text, const ResolvedName& warhead = ResolvedName::keep()) {
  const IniFile file = IniFile::load_plain(text);
  IonCannonRules rules;
  rules.read_pass(file.section_or_empty("Ion"), ResolvedName::keep(), ResolvedName::keep(), warhead);
  return rules;
}

TEST(IonCannonRules, RippleAndBlast) {
  struct Case {
    std::string_view text;
    std::optional<std::int32_t> ripple;
    bool raises_blast;
    std::int32_t lifetime;
  };
  const Case cases[] = {
      {"[Ion]\nRipple.Radius=3\nIonCannon.Ripple=5\n", 5, true, 6},
      {"[Ion]\nIonCannon.Ripple=5\nRipple.Radius=3\n", 5, true, 6},
      {"[Ion]\nRipple.Radius=3\n", 3, true, 4},
      {"[Ion]\nIonCannon=yes\n", std::nullopt, true, 79},
      {"[Ion]\nIonCannon=no\n", std::nullopt, false, 1},
      {"[Ion]\nRipple.Radius=78\n", 78, true, 79},
      {"[Ion]\nRipple.Radius=2147483647\n", 2147483647, true, 79},
      {"[Ion]\nRipple.Radius=-4\n", -4, false, -3},
      {"[Ion]\nRipple.Radius=x\n", std::nullopt, false, 1},
  };
  for (const Case& c : cases) {
    const IonCannonRules rules = ion_cannon(c.text);
    EXPECT_EQ(rules.ripple_radius, c.ripple) << c.text;
    EXPECT_EQ(rules.raises_blast(), c.raises_blast) << c.text;
    EXPECT_EQ(rules.blast_lifetime(), c.lifetime) << c.text;
  }
}

TEST(IonCannonRules, ReferencesAndDamage) {
  const IonCannonRules unset = ion_cannon("[Ion]\nIonCannon.Rock=no\n");
  EXPECT_FALSE(unset.rock);
  EXPECT_EQ(unset.warhead_or("Blast"), std::optional<std::string>("Blast"));
  EXPECT_EQ(unset.damage_or(70), 70);
  const IonCannonRules none = ion_cannon("[Ion]\nIonCannon.Damage=250\n", ResolvedName::none());
  EXPECT_EQ(none.warhead_or("Blast"), std::nullopt);
  EXPECT_EQ(none.damage_or(70), 250);
  // A later pass that resolves nothing keeps what the earlier one stored.
  IonCannonRules named = ion_cannon("[Ion]\n", ResolvedName::of("IonWH"));
  const IniFile later = IniFile::load_plain("[Ion]\nIonCannon.Damage=\n");
  named.read_pass(later.section_or_empty("Ion"), ResolvedName::of("IonBlast"), ResolvedName::none(),
                  ResolvedName::keep());
  EXPECT_EQ(named.warhead_or("Blast"), std::optional<std::string>("IonWH"));
  EXPECT_EQ(named.blast_or("x"), std::optional<std::string>("IonBlast"));
  EXPECT_EQ(named.beam_or("x"), std::nullopt);
  EXPECT_EQ(named.damage, std::nullopt);

  // Unset, none and a name stay apart in the saved form.
  auto read = util::save_codec::deserialize<IonCannonRules>(saved_test::bytes_of(named));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, named);
  EXPECT_EQ(saved_test::bytes_of(IonCannonRules{}),
            (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 0}));  // flags, then five absent optionals
}

TEST(AttachEffectRules, KeysAreOnyxReads) {
  const IniFile file = IniFile::load_plain(
      "[Hit]\nAttachEffect.Duration=300\nAttachEffect.ArmorMultiplier=50%\nAttachEffect.ROFMultiplier=2\n"
      "AttachEffect.TemporalHidesAnim=yes\nAttachEffect.Cloakable=true\nAttachEffect.InitialDelay=x\n"
      "AttachEffect.Delay=15\n");
  AttachEffectRules rules;
  rules.initial_delay = 4;
  auto reads =
      rules::onyx_switch::record([&] { rules.read_pass(file.section_or_empty("Hit"), ResolvedName::of("Sparks")); });
  EXPECT_EQ(rules.duration, 300);
  EXPECT_EQ(rules.armor.bits(), 0x3FE0000000000000ull);
  EXPECT_EQ(rules.rof.bits(), 0x4000000000000000ull);
  EXPECT_EQ(rules.firepower.bits(), 0x3FF0000000000000ull);
  EXPECT_TRUE(rules.cloakable);
  EXPECT_FALSE(rules.visual_combat_path());
  EXPECT_EQ(rules.delay, 15);
  EXPECT_EQ(rules.initial_delay, 4);
  EXPECT_EQ(rules.animation, std::optional<std::string>("Sparks"));
  EXPECT_TRUE(reads.keys(rules::onyx_switch::ReadKind::Plain).empty());
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "Hit", "AttachEffect.ArmorMultiplier"));
  rules.read_pass(rules::ini_parser::IniSection::empty(), ResolvedName::none());
  EXPECT_EQ(rules.animation, std::nullopt);
}

}  // namespace
