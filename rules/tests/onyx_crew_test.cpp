/*
 * Checks crew settings read from INI text into a record over several passes, and then saved as
 * bytes and as JSON. Pilot counts, chances by rank and pilots by side each have their own rule for
 * what a later pass keeps, so two of the tests reuse one record and depend on the order of the
 * passes. Side pilots do not come from the section text here: the caller hands them in as a list
 * with one entry per side.
 */
#include "rules/onyx_crew.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_crew::CrewTypeRules;
using rules::onyx_crew::RankedChances;
using rules::onyx_crew::SidePilot;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

// A side pilot is an optional inside an optional. An empty outer one leaves the side's entry as it
// was, while a set outer one with an empty inner one clears it.
const SidePilot kNotGiven = std::nullopt;
const SidePilot kNone = std::optional<std::string>();
SidePilot pilot(std::string key) { return std::optional<std::string>(std::move(key)); }

TEST(CrewTypeRules, PilotCountIsCappedAndNegativeMeansTheDefault) {
  struct Case {
    std::string_view value;
    std::int32_t stored;
    std::int32_t count;  // with a default of 2
  };
  for (const Case& c :
       std::vector<Case>{{"1000", 256, 256}, {"256", 256, 256}, {"0", 0, 0}, {"-5", -5, 2}, {"many", -1, 2}}) {
    // A fresh record for each case lets the unreadable "many" show the starting value -1, which
    // pilot_count turns into the default 2 just as it does -5.
    CrewTypeRules crew;
    CrewTypeRules::read_pass(crew, section("Survivor.Pilots=" + std::string(c.value) + "\n"), {});
    EXPECT_EQ(static_cast<std::int32_t>(crew.pilots), c.stored) << c.value;
    EXPECT_EQ(crew.pilot_count(2), c.count) << c.value;
  }
}

TEST(CrewTypeRules, RankedChancesBaseThenRank) {
  CrewTypeRules crew;
  const auto reads = rules::onyx_switch::record([&] {
    CrewTypeRules::read_pass(crew,
                             section("Survivor.PilotChance=40\nSurvivor.ElitePilotChance=100\n"
                                     "Survivor.VeteranPassengerChance=7\nCrew.EngineerChance=5\n"),
                             {});
  });
  // The base 40 goes into all three ranks first, then the elite key replaces the last one with
  // 100.
  EXPECT_EQ(crew.pilot_chances, (RankedChances{40, 40, 100}));
  EXPECT_EQ(crew.passenger_chances, (RankedChances{-1, 7, -1}));
  EXPECT_EQ(crew.engineer_chance, 5);
  EXPECT_EQ(crew.technician_chance, std::nullopt);
  for (std::string_view key : {"Survivor.PilotChance", "Survivor.ElitePilotChance", "Crew.EngineerChance"}) {
    EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", key)) << key;
  }

  // A later pass: a rank key alone changes only its rank; a base key sets
  // all three before the rank keys; a bad value changes nothing.
  CrewTypeRules::read_pass(crew, section("Survivor.RookiePilotChance=10\nSurvivor.PassengerChance=oops\n"), {});
  EXPECT_EQ(crew.pilot_chances, (RankedChances{10, 40, 100}));
  EXPECT_EQ(crew.passenger_chances, (RankedChances{-1, 7, -1}));
  CrewTypeRules::read_pass(crew, section("Survivor.PilotChance=60\nSurvivor.VeteranPilotChance=61\n"), {});
  // The base key wipes the elite 100 of the earlier passes, so the last rank ends at 60.
  EXPECT_EQ(crew.pilot_chances, (RankedChances{60, 61, 60}));
  EXPECT_EQ(crew.engineer_chance, 5);
}

TEST(CrewTypeRules, SidePilotsFollowThePassSides) {
  CrewTypeRules crew;
  CrewTypeRules::read_pass(crew, section(""), {kNotGiven, pilot("CREW1"), kNotGiven});
  EXPECT_EQ(crew.side_pilots, (std::vector<std::optional<std::string>>{std::nullopt, "CREW1", std::nullopt}));

  // Four sides: a fourth unset entry; none unsets; a key replaces.
  CrewTypeRules::read_pass(crew, section(""), {pilot("CREW0"), kNone, kNotGiven, kNotGiven});
  // Side 0 is filled, side 1 loses CREW1, and the list grows from three entries to four.
  EXPECT_EQ(crew.side_pilots,
            (std::vector<std::optional<std::string>>{"CREW0", std::nullopt, std::nullopt, std::nullopt}));

  for (const auto& [side, expected] : std::vector<std::pair<std::int32_t, std::optional<std::string>>>{
           {-1, std::nullopt}, {0, "CREW0"}, {1, std::nullopt}, {4, std::nullopt}, {1 << 30, std::nullopt}}) {
    // A side below zero or past the end gives no pilot, the same answer as side 1, which is in
    // range but unset.
    EXPECT_EQ(crew.pilot_for_side(side), expected) << side;
  }

  // Fewer sides drop the surplus entries.
  CrewTypeRules::read_pass(crew, section(""), {kNotGiven});
  EXPECT_EQ(crew.side_pilots, (std::vector<std::optional<std::string>>{"CREW0"}));
}

TEST(CrewTypeRules, SavedFormRoundTrips) {
  CrewTypeRules crew;
  crew.pilot_chances = {1, 2, 3};
  crew.side_pilots = {std::nullopt, "CREW1"};
  crew.technician_chance = 9;
  auto read = sc::deserialize<CrewTypeRules>(saved_test::bytes_of(crew));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, crew);
  const auto json = sc::to_json_text(crew);
  ASSERT_TRUE(json);
  EXPECT_NE(json->find(R"("pilots":-1)"), std::string::npos) << *json;
  EXPECT_EQ(*sc::from_json_text<CrewTypeRules>(*json), crew);
  std::vector<std::uint8_t> bytes = saved_test::bytes_of(crew);
  // Two bytes short, the record must be refused, not filled up with defaults.
  bytes.resize(bytes.size() - 2);
  EXPECT_FALSE(sc::deserialize<CrewTypeRules>(bytes));
}

}  // namespace
