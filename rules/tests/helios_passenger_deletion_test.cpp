// The passenger deletion settings of a transport.

#include "rules/helios_passenger_deletion.h"

#include <gtest/gtest.h>

#include "rules/ini_parser.h"

namespace {

using namespace rules::helios_passenger_deletion;
using rules::ini_parser::IniFile;
using rules::saved_real::Real64;

// Reads the passenger deletion settings of a made-up [T] section and checks when they exist at
// all, what they default to and how odd values are taken. The reader returns an optional, so a
// test must know that settings are present before it looks inside. The last case merges two rule
// passes to see which value survives.
std::optional<PassengerDeletionSettings> read(std::string_view body) {
  return PassengerDeletionSettings::from_section(
      IniFile::load_plain("[T]\n" + std::string(body)).section_or_empty("T"));
}

TEST(HeliosPassengerDeletion, PresentOnlyWithARate) {
  EXPECT_FALSE(read(""));
  // A rate of 0 counts as no rate, and other keys do not make the settings exist. UseCostAsRate
  // does so without a rate.
  EXPECT_FALSE(read("PassengerDeletion.Rate=0\nPassengerDeletion.Soylent=yes\n"));
  EXPECT_TRUE(read("PassengerDeletion.UseCostAsRate=yes\n"));
  const auto defaults = read("PassengerDeletion.Rate=1\n");
  ASSERT_TRUE(defaults);
  EXPECT_TRUE(defaults->rate_size_multiply);
  EXPECT_EQ(defaults->allowed_houses.bits, 15);
  EXPECT_EQ(defaults->soylent_allowed_houses.bits, 4);
  EXPECT_EQ(defaults->cost_multiplier, Real64::from_bits(0x3FF0000000000000ull));
  EXPECT_FALSE(defaults->report_sound);
}

TEST(HeliosPassengerDeletion, Keys) {
  const auto p = read(
      "PassengerDeletion.Rate=30\nPassengerDeletion.CostMultiplier=50%\nPassengerDeletion.SoylentMultiplier=bad\n"
      "PassengerDeletion.ReportSound=none\nPassengerDeletion.DisplaySoylentOffset=4\nPassengerDeletion.Anim=A,B\n"
      "PassengerDeletion.AllowedHouses=owner,allies\n");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->rate, 30);
  // 50% is read as the fraction 0.5, while the unreadable soylent multiplier keeps its default of
  // 1.0.
  EXPECT_EQ(p->cost_multiplier, Real64::from_bits(std::bit_cast<std::uint64_t>(static_cast<double>(0.5f))));
  EXPECT_EQ(p->soylent_multiplier, Real64::from_bits(0x3FF0000000000000ull));
  // For this sound "none" is kept as ordinary text and does not clear the setting.
  EXPECT_EQ(p->report_sound, "none");
  // A single number fills the first part of the offset and the second stays 0.
  EXPECT_EQ(p->display_soylent_offset, (std::array<std::int32_t, 2>{4, 0}));
  EXPECT_EQ(p->anim, (std::vector<std::string>{"A", "B"}));
  // Each house word adds its bits, so owner and allies together make 3.
  EXPECT_EQ(p->allowed_houses.bits, 3);

  // A cap of 5 from the rules and none from the map stays 5.
  rules::ini_parser::IniFile projection;
  for (std::string_view cap : {"5", "none"}) {
    rules::ini_parser::IniSection pass("S");
    // The rate is set in both passes because without one from_section returns an empty optional,
    // which the arrow in the final check must not meet.
    pass.set("PassengerDeletion.Rate", "1");
    pass.set("PassengerDeletion.CostRateCap", cap);
    projection.merge_rules_projection(rules::ini_parser::IniFile::from_sections({pass}));
  }
  EXPECT_EQ(PassengerDeletionSettings::from_section(projection.section_or_empty("S"))->cost_rate_cap, 5);
}

}  // namespace
