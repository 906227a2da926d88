// The radiation types: the catalog pass, the values a radiation resolves to
// and the saved form.

#include "rules/helios_radiation.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/ruleset/sections.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::helios_radiation;
using rules::ini_parser::IniFile;
using rules::ruleset::sections::RadiationRules;
using rules::saved_real::Real64;
using util::native_x87::NativeF64Bits;
namespace sc = util::save_codec;

// Builds radiation type catalogs from INI texts and checks which types get declared, how later
// passes change them, what values a radiation finally uses, and how types are saved and hashed.
// built() starts from the default catalog and applies its texts in the order given, so that order
// is part of each case. A type holds optional values, and effective() fills the gaps from the
// global RadiationRules.
RadiationTypeCatalog built(std::initializer_list<std::string_view> passes) {
  RadiationTypeCatalog catalog = RadiationTypeCatalog::with_default();
  for (std::string_view text : passes) catalog.apply_pass(IniFile::load_plain(text));
  return catalog;
}

std::vector<std::string> names(const RadiationTypeCatalog& catalog) {
  std::vector<std::string> out;
  for (const auto& type : catalog.types) out.push_back(type.name);
  return out;
}

Real64 real(std::uint64_t bits) { return Real64::from_bits(bits); }

TEST(HeliosRadiation, ListsAndWeaponsDeclareTypes) {
  // Even a text that declares nothing leaves one type, since the catalog starts with "Radiation".
  EXPECT_EQ(names(built({"[General]\nName=x\n"})), (std::vector<std::string>{"Radiation"}));
  // Listed types first, repeats and empty entries skipped, then the types
  // weapons name; a later pass appends only new names.
  const auto catalog = built({"[RadiationTypes]\n1=Radiation\n2=RadBlue\n3=radblue\n4=\n[Gun]\nRadType=RadGreen\n",
                              "[RadiationTypes]\n1=RADGREEN\n2=RadRed\n"});
  // radblue repeats RadBlue in another case and "4=" is empty, so both are skipped, and RadGreen
  // comes from the weapon. In the second pass RADGREEN matches the known type, which keeps its
  // first spelling and place, so only RadRed is added.
  EXPECT_EQ(names(catalog), (std::vector<std::string>{"Radiation", "RadBlue", "RadGreen", "RadRed"}));
}

TEST(HeliosRadiation, NamesAreCutTo31Characters) {
  // Two names that agree in their first 31 characters are one type, and a
  // query by either finds it.
  const std::string first = std::string(31, 'R') + "AlphaAlpha";
  const std::string second = std::string(31, 'R') + "Beta";
  const auto catalog = built({"[RadiationTypes]\n1=" + first + "\n2=" + second + "\n"});
  EXPECT_EQ(names(catalog), (std::vector<std::string>{"Radiation", std::string(31, 'R')}));
  ASSERT_NE(catalog.entry(second), nullptr);
  // The same pointer for both long names shows that entry() cuts the name it is asked for, just as
  // declaring does.
  EXPECT_EQ(catalog.entry(second), catalog.entry(first));
}

TEST(HeliosRadiation, LaterPassesChangeOnlyTheirKeys) {
  const auto catalog = built({
      "[RadiationTypes]\n1=RadBlue\n[RadBlue]\nRadLevelMax=3\nRadColor=1,2,3\nRadApplicationDelay=0\n"
      "RadLightFactor=0.5\nRadSiteWarhead=BlueWH\n",
      "[RadBlue]\nRadLevelDelay=0\nRadColor=bad\nRadHasOwner=yes\nRadSiteWarhead=\n",
      "[RadBlue]\nRadLightDelay=-4\nRadLightFactor=none\n",
  });
  // The lookup ignores case. The reference points into the catalog, which has to outlive it.
  const RadiationType& blue = *catalog.entry("radblue");
  EXPECT_EQ(blue.level_max, 3);
  EXPECT_EQ(blue.application_delay, 0);  // only the delays raise to 1
  // The 0 and the -4 given in later passes both become 1, whereas application_delay above keeps
  // its 0.
  EXPECT_EQ(blue.level_delay, 1);
  EXPECT_EQ(blue.light_delay, 1);
  EXPECT_EQ(blue.color, (Color{1, 2, 3}));  // a bad colour keeps it
  EXPECT_EQ(blue.has_owner, true);
  EXPECT_EQ(blue.site_warhead, "BlueWH");  // an empty value keeps it
  // The 0.5 from the first pass is cleared by "none" in the third; duration_multiple was never
  // given.
  EXPECT_FALSE(blue.light_factor);
  EXPECT_FALSE(blue.duration_multiple);

  // No [RadiationTypes] list is needed here, because the section names itself in its own RadType
  // key. The clearing words work in any case, as NONE and <Default> show.
  const auto reset = built({"[RadBlue]\nRadType=RadBlue\nRadColor=9,9,9\nRadSiteWarhead=W\n",
                            "[RadBlue]\nRadColor=NONE\nRadSiteWarhead=<Default>\n"});
  EXPECT_FALSE(reset.entry("RadBlue")->color);
  EXPECT_FALSE(reset.entry("RadBlue")->site_warhead);
}

TEST(HeliosRadiation, OptionalIntegerForms) {
  struct Case {
    std::string_view value;
    std::optional<std::int32_t> expected;
  };
  // Each value is read over an earlier 7, so "abc" shows that unreadable text keeps the old
  // number, while the two bracketed words clear it. A trailing h marks hexadecimal, so 10h is 16,
  // and 4294967297, which is 2^32 + 1, wraps to 1.
  for (const Case& c : {Case{"$20", 20}, Case{"10h", 16}, Case{"  -5", -5}, Case{"4294967297", 1}, Case{"abc", 7},
                        Case{"<default>", std::nullopt}, Case{"<None>", std::nullopt}}) {
    const auto catalog = built({"[Gun]\nRadType=RadGreen\n[RadGreen]\nRadLevelMax=7\n",
                                "[RadGreen]\nRadLevelMax=" + std::string(c.value) + "\n"});
    EXPECT_EQ(catalog.entry("RadGreen")->level_max, c.expected) << c.value;
  }
}

TEST(HeliosRadiation, TheRetailTypeReadsOnlyItsExtensionKeys) {
  const auto catalog =
      built({"[Radiation]\nRadLevelMax=7\nRadColor=1,1,1\nRadHasOwner=yes\n"
             "RadBuildingDamageMaxCount=4\n"});
  const RadiationType& retail = catalog.types.at(0);
  // The level and colour keys of [Radiation] are ignored by the catalog's first type, so they stay
  // unset and effective() takes them from RadiationRules.
  EXPECT_FALSE(retail.level_max);
  EXPECT_FALSE(retail.color);
  EXPECT_EQ(retail.has_owner, true);
  EXPECT_EQ(retail.building_damage_max_count, 4);
}

TEST(HeliosRadiation, EffectiveValues) {
  RadiationRules rules;
  rules.name = "RadSite";
  rules.level_max = 500;
  // The global flag is false here while the [Radiation] section below says yes, so the checks can
  // tell which of the two sources was used.
  rules.has_owner = false;
  const auto catalog =
      built({"[RadiationTypes]\n1=RadGreen\n[RadGreen]\nRadLevelMax=9\nRadLightFactor=0.5\n"
             "RadColor=0,255,0\nRadSiteWarhead=GreenWH\n",
             "[Radiation]\nRadHasOwner=yes\n"});

  const EffectiveRadiation green = catalog.effective(rules, "RADGREEN");
  EXPECT_EQ(green.level_max, 9);
  // The type's real becomes fixed point on the way out: 0.5 * 65536 = 32768.
  EXPECT_EQ(green.light_factor, 32768);
  EXPECT_EQ(green.tint_factor, rules.tint_factor);
  EXPECT_EQ(green.color, (Color{0, 255, 0}));
  EXPECT_EQ(green.site_warhead, "GreenWH");
  EXPECT_EQ(green.has_owner, false);  // unset in RadGreen: the global value
  EXPECT_EQ(green.level_factor, rules.level_factor);

  // An unlisted name and no name both resolve to "Radiation".
  for (const std::optional<std::string_view> name :
       {std::optional<std::string_view>("Nope"), std::optional<std::string_view>()}) {
    const EffectiveRadiation plain = catalog.effective(rules, name);
    EXPECT_EQ(plain.level_max, 500);
    EXPECT_EQ(plain.light_factor, rules.light_factor);
    EXPECT_EQ(plain.site_warhead, "RadSite");
    // This true comes from the "Radiation" type and wins over the false in the global rules.
    // RadGreen did not inherit it above, so "Radiation" is no fallback for the unset values of
    // other types.
    EXPECT_EQ(plain.has_owner, true);
  }
  // Without any type every value is the global one.
  const EffectiveRadiation empty = RadiationTypeCatalog{}.effective(rules, "RadGreen");
  EXPECT_EQ(empty.has_owner, false);
  EXPECT_EQ(empty.light_factor, rules.light_factor);
}

TEST(HeliosRadiation, SavedFormRoundTripsEveryReal) {
  RadiationTypeCatalog catalog =
      built({"[RadiationTypes]\n1=RadBlue\n[RadBlue]\nRadLevelMax=3\nRadColor=1,2,3\n"
             "RadLevelFactor=0.25\nRadSiteWarhead=W\nRadHasInvoker=no\n"});
  auto read = sc::deserialize<RadiationTypeCatalog>(saved_test::bytes_of(catalog));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, catalog);
  // The JSON form is checked as well as the bytes, since both must carry set and unset values
  // alike.
  auto from_json = sc::from_json_text<RadiationTypeCatalog>(*sc::to_json_text(catalog));
  ASSERT_TRUE(from_json);
  EXPECT_EQ(*from_json, catalog);

  const std::vector<std::uint8_t> bytes = saved_test::bytes_of(catalog);
  EXPECT_FALSE(sc::deserialize<RadiationTypeCatalog>(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));

  // Reals keep their bits, a NaN payload and negative zero included; the
  // fixed point of a NaN factor is 0.
  catalog.types.at(1).tint_factor = real(0x7FF8000000000001ull);
  catalog.types.at(1).light_factor = real(0x8000000000000000ull);
  auto kept = sc::deserialize<RadiationTypeCatalog>(saved_test::bytes_of(catalog));
  ASSERT_TRUE(kept) << kept.error().message();
  // The patterns are compared because a NaN never equals itself and negative zero equals zero, so
  // comparing doubles would prove nothing.
  EXPECT_EQ(kept->value.types.at(1).tint_factor->bits(), 0x7FF8000000000001ull);
  EXPECT_EQ(kept->value.types.at(1).light_factor->bits(), 0x8000000000000000ull);
  const RadiationRules globals;
  const EffectiveRadiation effective = kept->value.effective(globals, kept->value.types.at(1).name);
  EXPECT_EQ(effective.tint_factor, 0);
  // Negative zero has no counterpart in the integer fixed point and becomes plain 0.
  EXPECT_EQ(effective.light_factor, 0);
}

TEST(HeliosRadiation, TypeHashLeavesOutTheBuildingDamageCount) {
  // Each call starts a fresh hasher, so two results differ only through the types themselves.
  const auto hash = [](const RadiationType& type) {
    util::state_hasher::StateHasher h;
    type.hash_state(h);
    return h.finish();
  };
  const RadiationType base{.name = "RadBlue"};
  RadiationType counted = base;
  counted.building_damage_max_count = 4;
  // Two types that differ only in this count hash alike, so the hash cannot be used to notice a
  // change in it.
  EXPECT_EQ(hash(counted), hash(base));
  RadiationType delayed = base;
  delayed.application_delay_building = 4;
  RadiationType colored = base;
  // Black and the empty warhead name are set values, and each must hash differently from an unset
  // one. Hashing only the contents, without whether a value is present, could make them collide
  // with the base.
  colored.color = Color{0, 0, 0};
  RadiationType warhead = base;
  warhead.site_warhead = "";
  for (const RadiationType* changed : {&delayed, &colored, &warhead}) EXPECT_NE(hash(*changed), hash(base));
}

}  // namespace
