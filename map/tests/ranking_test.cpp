/*
 * Checks how a map's [Ranking] section becomes par times in ticks and text labels. A helper loads
 * INI text and parses it, and the tests compare the record with known values, where a key missing
 * from the text must leave its field at the default. Other tests pick a par time by difficulty and
 * pass a record through its binary saved form.
 */
#include "map/ranking.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/ini_parser/file.h"
#include "util/save_codec/save_codec.h"

namespace {

using map::ranking::RankingSection;
using rules::ini_parser::IniFile;

RankingSection ranking_of(std::string_view text) {
  return map::ranking::parse_ranking_section(IniFile::load_plain(text));
}

TEST(RankingSection, DefaultsWithoutTheSection) {
  EXPECT_EQ(ranking_of("[Basic]\nName=x\n"), RankingSection{});
  const RankingSection defaults;
  EXPECT_EQ(defaults.par_time_easy_ticks, 3600);
  EXPECT_EQ(defaults.under_par_title, "GUI:NoUnderParTitle");
  EXPECT_EQ(defaults.over_par_message, "GUI:NoOverParMessage");
}

TEST(RankingSection, ParTimes) {
  const RankingSection hard_only = ranking_of("[Ranking]\nParTimeHard=0:30:00\n");
  // Half an hour is 1800 seconds, and 60 ticks a second make 1800 * 60 = 108000.
  EXPECT_EQ(hard_only.par_time_hard_ticks, 108000);
  EXPECT_EQ(hard_only.par_time_easy_ticks, 3600);
  EXPECT_EQ(hard_only.par_time_medium_ticks, 3600);
  struct Case {
    std::string value;
    std::int32_t ticks;
  };
  // One hour is 3600 * 60 = 216000 ticks. The 100-hour value comes out as ten hours, 2160000
  // ticks.
  const Case cases[] = {{"1:00:00", 216000}, {"0:01", 3600}, {"100:00:00", 10 * 3600 * 60}};
  for (const Case& c : cases) {
    EXPECT_EQ(ranking_of("[Ranking]\nParTimeEasy=" + c.value + "\n").par_time_easy_ticks, c.ticks) << c.value;
  }
}

TEST(RankingSection, LabelsAreCutToThirtyBytes) {
  const RankingSection ranking =
      ranking_of("[Ranking]\nOverParTitle=" + std::string(40, 'L') + "\nUnderParMessage= GUI:Done \n");
  // Forty letters are cut to 30, the spaces around GUI:Done are dropped, and the label without a
  // key keeps its default.
  EXPECT_EQ(ranking.over_par_title, std::string(30, 'L'));
  EXPECT_EQ(ranking.under_par_message, "GUI:Done");
  EXPECT_EQ(ranking.under_par_title, "GUI:NoUnderParTitle");

  // The text loader drops empty values; other INI sources keep them.
  rules::ini_parser::IniSection section("Ranking");
  section.set("UnderParTitle", "");
  // A key that is present but empty replaces the default, unlike a missing key.
  EXPECT_EQ(map::ranking::parse_ranking_section(IniFile::from_sections({section})).under_par_title, "");
}

TEST(RankingSection, ParTimeForDifficulty) {
  RankingSection ranking;
  ranking.par_time_easy_ticks = 1;
  ranking.par_time_medium_ticks = 2;
  ranking.par_time_hard_ticks = 3;
  // Values 0, 1 and 2 pick easy, medium and hard; values outside that range, here 5 and -1, fall
  // back to easy.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1}, {1, 2}, {2, 3}, {5, 1}, {-1, 1}};
  for (auto [difficulty, ticks] : cases) EXPECT_EQ(ranking.par_time_for_difficulty(difficulty), ticks);
}

TEST(RankingSection, SavedFormRoundTripsAndRefusesShortInput) {
  const RankingSection ranking = ranking_of("[Ranking]\nParTimeEasy=0:10:00\nOverParTitle=GUI:Slow\n");
  const auto written = util::save_codec::serialize(ranking);
  ASSERT_TRUE(written);
  auto read = util::save_codec::deserialize<RankingSection>(*written);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, ranking);
  // Dropping only the last byte must already make the read fail.
  EXPECT_FALSE(
      util::save_codec::deserialize<RankingSection>(std::vector<std::uint8_t>(written->begin(), written->end() - 1)));
}

}  // namespace
