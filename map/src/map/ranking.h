#pragma once

// A map's [Ranking] section: the par times of the three difficulty levels
// and the string-table labels the score screen shows under or over par.

#include <cstdint>
#include <string>
#include <string_view>

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::ranking {

struct RankingSection {
  std::int32_t par_time_easy_ticks = 3600;
  std::int32_t par_time_medium_ticks = 3600;
  std::int32_t par_time_hard_ticks = 3600;
  std::string under_par_title = "GUI:NoUnderParTitle";
  std::string under_par_message = "GUI:NoUnderParMessage";
  std::string over_par_title = "GUI:NoOverParTitle";
  std::string over_par_message = "GUI:NoOverParMessage";

  // Medium for 1, hard for 2, easy for any other value.
  std::int32_t par_time_for_difficulty(std::int32_t difficulty) const;

  friend bool operator==(const RankingSection&, const RankingSection&) = default;

  static constexpr std::string_view kSavedName = "RankingSection";
  template <class V>
  void fields(V& v) {
    v.field("par_time_easy_ticks", par_time_easy_ticks);
    v.field("par_time_medium_ticks", par_time_medium_ticks);
    v.field("par_time_hard_ticks", par_time_hard_ticks);
    v.field("under_par_title", under_par_title);
    v.field("under_par_message", under_par_message);
    v.field("over_par_title", over_par_title);
    v.field("over_par_message", over_par_message);
  }
};

// The defaults without a [Ranking] section.
RankingSection parse_ranking_section(const rules::ini_parser::IniFile& ini);

}  // namespace map::ranking
