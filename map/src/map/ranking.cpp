/*
 * Fills a ranking record from a map's INI, starting from the struct's defaults, and picks the par
 * time that matches a difficulty number.
 */
#include "map/ranking.h"

#include "rules/ini_parser/file.h"

namespace map::ranking {

namespace {
// The label buffers hold 30 bytes.
constexpr std::size_t kLabelBuffer = 31;
}  // namespace

std::int32_t RankingSection::par_time_for_difficulty(std::int32_t difficulty) const {
  // Values outside 1 and 2, negative ones included, fall through to the easy time, so no input is
  // rejected.
  if (difficulty == 1) return par_time_medium_ticks;
  if (difficulty == 2) return par_time_hard_ticks;
  return par_time_easy_ticks;
}

RankingSection parse_ranking_section(const rules::ini_parser::IniFile& ini) {
  RankingSection ranking;
  const rules::ini_parser::IniSection* section = ini.section("Ranking");
  // A missing section yields the member defaults, for example 3600 ticks for each par time.
  if (section == nullptr) return ranking;
  // Each read passes the field's present value as its second argument, so the defaults stay
  // defined only in the struct.
  ranking.par_time_easy_ticks = section->read_campaign_score_time("ParTimeEasy", ranking.par_time_easy_ticks);
  ranking.par_time_medium_ticks = section->read_campaign_score_time("ParTimeMedium", ranking.par_time_medium_ticks);
  ranking.par_time_hard_ticks = section->read_campaign_score_time("ParTimeHard", ranking.par_time_hard_ticks);
  ranking.under_par_title = section->read_string("UnderParTitle", ranking.under_par_title, kLabelBuffer);
  ranking.under_par_message = section->read_string("UnderParMessage", ranking.under_par_message, kLabelBuffer);
  ranking.over_par_title = section->read_string("OverParTitle", ranking.over_par_title, kLabelBuffer);
  ranking.over_par_message = section->read_string("OverParMessage", ranking.over_par_message, kLabelBuffer);
  return ranking;
}

}  // namespace map::ranking
