/*
 * Checks how veteran and elite ability lists are read from INI text, answered for a given
 * veterancy and carried through the saved form. A test fills a PromotionAbilities either by
 * running read_pass over a small section or by setting its two tiers directly, then compares whole
 * tiers or asks the query methods. Several passes run over one object on purpose, because each
 * pass starts from what the previous one left.
 */
#include "rules/onyx_abilities.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_abilities::PromotionAbilities;
using rules::onyx_abilities::Tier;
using util::native_x87::NativeF32Bits;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

NativeF32Bits f32(float value) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(value)); }

// empimmune, radimmune, protected_driver, unwarpable, poisonimmune,
// psionicsimmune, psionicweaponimmune.
constexpr Tier tier(std::initializer_list<std::size_t> set) {
  // Value-initialised, so each flag starts false and tier({}) is the empty tier. The numbers are
  // positions in the order listed above: tier({0, 1}) is empimmune and radimmune.
  Tier out{};
  for (std::size_t a : set) out[a] = true;
  return out;
}

TEST(PromotionAbilities, APresentKeyReplacesItsWholeTier) {
  PromotionAbilities abilities;
  const auto reads = rules::onyx_switch::record([&] {
    // Names match in any letter case. The empty item and "bogus" set nothing, and they do not undo
    // the two names before them.
    PromotionAbilities::read_pass(abilities, section("VeteranAbilities=EMPIMMUNE,RadImmune,,bogus, unwarpable\n"
                                                     "EliteAbilities=psionicweaponimmune,protected_driver\n"));
  });
  EXPECT_EQ(abilities.veteran, tier({0, 1}));  // " unwarpable" keeps its space and names nothing
  EXPECT_EQ(abilities.elite, tier({2, 6}));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "VeteranAbilities"));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "EliteAbilities"));

  // A later pass: only its key changes, and a blank value changes nothing.
  PromotionAbilities::read_pass(abilities, section("VeteranAbilities=unwarpable\nEliteAbilities=\n"));
  // Index 3 alone shows that flags 0 and 1 from the first pass were cleared, not merged with the
  // new name.
  EXPECT_EQ(abilities.veteran, tier({3}));
  EXPECT_EQ(abilities.elite, tier({2, 6}));

  // Names match whole: a prefix or a longer word sets nothing.
  PromotionAbilities::read_pass(abilities, section("VeteranAbilities=empimmun,radimmunee\n"));
  // The value is not blank, so the tier is still replaced although no name matches: unwarpable
  // from the pass before is gone.
  EXPECT_EQ(abilities.veteran, tier({}));
}

TEST(PromotionAbilities, RealVeterancyQueries) {
  PromotionAbilities veteran_only;
  // Index 0 is left out because EMP immunity is asked with an integer counter and has its own test
  // below.
  veteran_only.veteran = tier({1, 2, 3, 4, 5, 6});
  PromotionAbilities elite_only;
  elite_only.elite = tier({1, 2, 3, 4, 5, 6});
  struct Case {
    NativeF32Bits veterancy;
    bool veteran_tier;
    bool elite_tier;
  };
  // A veteran flag counts from 1.0 and keeps counting at elite rank; an elite flag counts from
  // 2.0. A negative veterancy and NaN reach neither tier.
  const Case cases[] = {
      {f32(0.9f), false, false},
      {f32(1.0f), true, false},
      {f32(1.5f), true, false},
      {f32(2.0f), true, true},
      {f32(2.5f), true, true},
      {f32(-3.0f), false, false},
      {NativeF32Bits::from_bits(0x7FC00000u), false, false},  // NaN
  };
  using Query = bool (PromotionAbilities::*)(NativeF32Bits) const;
  for (Query query : {&PromotionAbilities::rad_immune, &PromotionAbilities::unwarpable,
                      &PromotionAbilities::poison_immune, &PromotionAbilities::psionics_immune,
                      &PromotionAbilities::driver_protected, &PromotionAbilities::psionic_weapon_immune}) {
    for (const Case& c : cases) {
      EXPECT_EQ((veteran_only.*query)(c.veterancy), c.veteran_tier) << c.veterancy.bits();
      EXPECT_EQ((elite_only.*query)(c.veterancy), c.elite_tier) << c.veterancy.bits();
    }
  }
  // Each query reads its own flag.
  PromotionAbilities rad;
  rad.veteran = tier({1});
  EXPECT_TRUE(rad.rad_immune(f32(1.0f)));
  EXPECT_FALSE(rad.unwarpable(f32(1.0f)));
  // 3.0 is high enough for both tiers, so the false answer comes from the flag being unset, not
  // from the rank.
  EXPECT_FALSE(rad.driver_protected(f32(3.0f)));
}

TEST(PromotionAbilities, EmpImmunityByTheCounter) {
  PromotionAbilities veteran_only;
  veteran_only.veteran = tier({0});
  PromotionAbilities elite_only;
  elite_only.elite = tier({0});
  // The counter runs in hundredths of a rank: 100 opens the veteran tier and 200 the elite one as
  // well. The sign matters, so -200 opens neither.
  for (const auto& [value, veteran, elite] : std::vector<std::tuple<std::int16_t, bool, bool>>{
           {99, false, false}, {100, true, false}, {199, true, false}, {200, true, true}, {-200, false, false}}) {
    EXPECT_EQ(veteran_only.emp_immune(value), veteran) << value;
    EXPECT_EQ(elite_only.emp_immune(value), elite) << value;
  }
}

TEST(PromotionAbilities, SavedFormRoundTrips) {
  PromotionAbilities abilities;
  abilities.veteran = tier({0, 6});
  abilities.elite = tier({3});
  auto read = util::save_codec::deserialize<PromotionAbilities>(saved_test::bytes_of(abilities));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, abilities);
  std::vector<std::uint8_t> bytes = saved_test::bytes_of(abilities);
  // With one byte missing the read has to fail as a whole instead of returning a partly filled
  // record.
  bytes.pop_back();
  EXPECT_FALSE(util::save_codec::deserialize<PromotionAbilities>(bytes));
}

}  // namespace
