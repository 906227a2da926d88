/*
 * Checks how promotion, academy and flash timer rules are layered from INI sections and then
 * saved. Each test feeds one rules object several passes, so a result depends on the passes before
 * it: a pass overwrites what it states and leaves the rest. Type references do not come from the
 * section text but are passed in already resolved, next to it. The last test sends the same
 * objects through the binary and JSON forms and compares reals by their bits.
 */
#include "rules/onyx_veterancy.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::native_processing::onyx_rules_ext::VeterancyGlobalRules;
using rules::object_type::ObjectCategory;
using rules::onyx_veterancy::AcademyTypeRules;
using rules::onyx_veterancy::kElite;
using rules::onyx_veterancy::kVeteran;
using rules::onyx_veterancy::Real64;
using rules::onyx_veterancy::ResolvedTechno;
using rules::onyx_veterancy::TechnoTypeReference;
using rules::onyx_veterancy::VeterancyTypeRules;

// Goes through the real INI parser, so the tests see values as a rules file would give them, under
// the fixed section name S.
IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

// Builds the stored real from the bits of a double, so the expected values compare exactly and no
// tolerance is needed.
Real64 f64(double value) { return Real64::from_bits(std::bit_cast<std::uint64_t>(value)); }

const TechnoTypeReference kTank{ObjectCategory::Vehicle, "TANK"};
const TechnoTypeReference kGunner{ObjectCategory::Infantry, "GUNNER"};

TEST(VeterancyTypeRules, ReadsEachKeyOverTheCurrentValue) {
  // The defaults matter to the later steps: passengers pass on experience at the full rate 1.0,
  // spawn owners get 0.0, and a flash is unset rather than 0.
  VeterancyTypeRules rules;
  EXPECT_TRUE(rules.experience_from_passengers);
  EXPECT_EQ(rules.passenger_modifier, f64(1.0));
  EXPECT_EQ(rules.spawn_owner_modifier, f64(0.0));
  EXPECT_EQ(rules.flash(kVeteran), std::nullopt);

  // The two arguments after the section are the veteran and the elite promote type. An outer
  // nullopt means nothing was stated, so the elite type stays unset here. A percentage is divided
  // by 100: 50% is stored as 0.5.
  VeterancyTypeRules::read_pass(rules,
                                section("Experience.PromotePassengers=yes\nExperience.FromPassengers=no\n"
                                        "Experience.PassengerModifier=50%\nExperience.MindControlSelfModifier=0.25\n"
                                        "Experience.SpawnModifier=2\nExperience.FromAirstrike=yes\n"
                                        "Promote.IncludePassengers=yes\nPromote.VeteranFlash=15\n"
                                        "Promote.VeteranExperience=1.5\nPromote.EliteExperience=3\n"),
                                ResolvedTechno(kTank), std::nullopt);
  VeterancyTypeRules expected;
  expected.passengers_gain_experience = true;
  expected.experience_from_passengers = false;
  expected.passenger_modifier = f64(0.5);
  expected.mind_control_self_modifier = f64(0.25);
  expected.spawn_modifier = f64(2.0);
  expected.experience_from_airstrike = true;
  expected.include_passengers = true;
  expected.flash_ = {15, std::nullopt};
  expected.promote_types = {kTank, std::nullopt};
  expected.promote_experience_ = {f64(1.5), f64(3.0)};
  EXPECT_EQ(rules, expected);

  // A later pass changes only what it states; bad values keep the old ones;
  // none clears a promote type and a type that was not found keeps it.
  VeterancyTypeRules::read_pass(
      rules, section("Promote.EliteFlash=4\nPromote.VeteranFlash=soon\nExperience.SpawnModifier=lots\n"), std::nullopt,
      ResolvedTechno(std::optional<TechnoTypeReference>()));
  // Only the elite flash moves. "soon" and "lots" are no numbers, so the veteran flash stays 15
  // and the spawn modifier stays 2.0.
  expected.flash_[kElite] = 4;
  EXPECT_EQ(rules, expected);
  VeterancyTypeRules::read_pass(rules, section(""), ResolvedTechno(std::optional<TechnoTypeReference>()),
                                ResolvedTechno(kGunner));
  // An outer value with nothing inside is an explicit none, so it removes the tank set by the
  // first pass.
  EXPECT_EQ(rules.promote_type(kVeteran), std::nullopt);
  EXPECT_EQ(rules.promote_type(kElite), kGunner);
  // The experience is kept apart from the type: replacing the elite type leaves the 3.0 read
  // earlier.
  EXPECT_EQ(rules.promote_experience(kElite), f64(3.0));
}

TEST(AcademyTypeRules, BonusesTypesAndIgnore) {
  AcademyTypeRules academy;
  EXPECT_FALSE(academy.is_academy());
  AcademyTypeRules::read_pass(academy, section("Academy.VehicleVeterancy=0.5\n"), std::nullopt, std::nullopt);
  EXPECT_TRUE(academy.is_academy());
  using Bonus = std::pair<bool, Real64>;
  // The pair says whether the type may profit and which bonus is stored for the slot asked for.
  // The slot comes from the caller, not from the category of the type.
  EXPECT_EQ(academy.bonus_for(kTank, rules::onyx_veterancy::kVehicleBonus), Bonus(true, f64(0.5)));
  // Being allowed does not require a bonus: the infantry slot was never stated and gives true with
  // 0.0.
  EXPECT_EQ(academy.bonus_for(kGunner, rules::onyx_veterancy::kInfantryBonus), Bonus(true, f64(0.0)));

  // One listed type: every other type is outside, the bonuses stay readable.
  // Membership needs the same category and the id byte for byte.
  AcademyTypeRules::read_pass(academy, section(""), std::vector<TechnoTypeReference>{kTank}, std::nullopt);
  EXPECT_EQ(academy.bonus_for(kTank, rules::onyx_veterancy::kVehicleBonus), Bonus(true, f64(0.5)));
  // Three near misses of the listed tank: another category and id, the same category with other
  // letter case, and the same id in another category.
  for (const TechnoTypeReference& other : {kGunner, TechnoTypeReference{ObjectCategory::Vehicle, "Tank"},
                                           TechnoTypeReference{ObjectCategory::Aircraft, "TANK"}}) {
    EXPECT_EQ(academy.bonus_for(other, rules::onyx_veterancy::kVehicleBonus), Bonus(false, f64(0.5))) << other.id;
  }
  // Ignore wins over types; an empty list given replaces the stored one.
  AcademyTypeRules::read_pass(academy, section(""), std::vector<TechnoTypeReference>{},
                              std::vector<TechnoTypeReference>{kTank});
  // After this pass the type list is empty and the ignore list holds the tank.
  EXPECT_FALSE(academy.bonus_for(kTank, rules::onyx_veterancy::kVehicleBonus).first);
  // An empty type list restricts nothing, so the gunner, refused while only the tank was listed,
  // is now admitted.
  EXPECT_TRUE(academy.bonus_for(kGunner, rules::onyx_veterancy::kVehicleBonus).first);

  // A later pass that zeroes every bonus ends the academy.
  AcademyTypeRules::read_pass(academy, section("Academy.VehicleVeterancy=0\nAcademy.BuildingVeterancy=-1\n"),
                              std::nullopt, std::nullopt);
  // A negative bonus is stored as written but does not make an academy: with 0 for vehicles and -1
  // for buildings no bonus is above zero.
  EXPECT_FALSE(academy.is_academy());
  EXPECT_EQ(academy.bonus[rules::onyx_veterancy::kBuildingBonus], f64(-1.0));
}

TEST(VeterancyGlobalRules, FlashTimerOfAudioVisual) {
  VeterancyGlobalRules rules;
  // The section is there but the key is not, so the timer keeps its default 0.
  rules.read_before_type_data(IniFile::load_plain("[AudioVisual]\nOther=1\n"));
  EXPECT_EQ(rules.veteran_flash_timer(), 0);
  // Negative values are taken as they are, with no clamp to zero.
  rules.read_before_type_data(IniFile::load_plain("[AudioVisual]\nVeteranFlashTimer=-3\n"));
  EXPECT_EQ(rules.veteran_flash_timer(), -3);
  // The key counts in AudioVisual alone; the same key under General is ignored and -3 stays.
  rules.read_before_type_data(IniFile::load_plain("[General]\nVeteranFlashTimer=9\n"));
  EXPECT_EQ(rules.veteran_flash_timer(), -3);
  // The recorder notes the keys looked up while the callable runs. The lookup is noted even though
  // "x" does not parse and the timer keeps -3.
  const auto reads = rules::onyx_switch::record(
      [&] { rules.read_before_type_data(IniFile::load_plain("[AudioVisual]\nVeteranFlashTimer=x\n")); });
  EXPECT_EQ(rules.veteran_flash_timer(), -3);
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "AudioVisual", "VeteranFlashTimer"));

  // Saved unsigned.
  auto read = sc::deserialize<VeterancyGlobalRules>(saved_test::bytes_of(rules));
  // The value must still be -3 after the round trip, so the sign may not be lost on the way
  // through the unsigned form.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, rules);
  EXPECT_EQ(*sc::to_json_text(rules), R"({"veteran_flash_timer":-3})");
}

TEST(VeterancySavedForms, RoundTripEveryReal) {
  VeterancyTypeRules veterancy;
  veterancy.flash_ = {3, 7};
  veterancy.promote_types = {kTank, kGunner};
  veterancy.airstrike_modifier = f64(0.75);
  auto read = sc::deserialize<VeterancyTypeRules>(saved_test::bytes_of(veterancy));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, veterancy);
  auto from_json = sc::from_json_text<VeterancyTypeRules>(*sc::to_json_text(veterancy));
  ASSERT_TRUE(from_json) << from_json.error().message();
  EXPECT_EQ(*from_json, veterancy);

  AcademyTypeRules academy;
  academy.academy = true;
  academy.types = {kTank};
  academy.bonus = {f64(0.5), f64(0), f64(1), f64(0)};
  auto academy_read = sc::deserialize<AcademyTypeRules>(saved_test::bytes_of(academy));
  ASSERT_TRUE(academy_read);
  EXPECT_EQ(academy_read->value, academy);

  // Every real reads back bit for bit, NaN payloads and negative zero
  // included, in the JSON form too; infinities are kept as well.
  academy.bonus[2] = Real64::from_bits(0x7FF8000000000042ull);
  academy.bonus[1] = Real64::from_bits(0x8000000000000000ull);
  auto kept = sc::deserialize<AcademyTypeRules>(saved_test::bytes_of(academy));
  ASSERT_TRUE(kept) << kept.error().message();
  // Compared as bits because a double comparison would not do: NaN differs from itself, and -0.0
  // equals 0.0.
  EXPECT_EQ(kept->value.bonus[2].bits(), 0x7FF8000000000042ull);
  EXPECT_EQ(kept->value.bonus[1].bits(), 0x8000000000000000ull);
  EXPECT_EQ(sc::from_json_text<AcademyTypeRules>(*sc::to_json_text(academy)).value().bonus[2].bits(),
            0x7FF8000000000042ull);
  // This is the bit pattern of positive infinity.
  academy.bonus[2] = Real64::from_bits(0x7FF0000000000000ull);
  EXPECT_TRUE(sc::deserialize<AcademyTypeRules>(saved_test::bytes_of(academy)));

  // Short input is refused.
  const std::vector<std::uint8_t> bytes = saved_test::bytes_of(veterancy);
  // One byte less than a full record must fail as a whole instead of giving a partly filled
  // object.
  EXPECT_FALSE(sc::deserialize<VeterancyTypeRules>(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));
}

}  // namespace
