#pragma once

// A map's [Basic] and [SpecialFlags] sections as plain records, the two
// resolutions the loaders apply to them, and the briefing text scanned from
// a map's raw bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rules/ini_parser/file.h"
#include "util/native_x87.h"
#include "util/save_codec/native_float_forms.h"

namespace assets::csf_file {
class CsfFile;
}  // namespace assets::csf_file

namespace map::basic {

using util::native_x87::NativeF64Bits;

// Every field is unset when its key is missing.
struct BasicSection {
  std::optional<std::string> name;
  std::optional<std::string> author;
  std::optional<std::string> intro;
  std::optional<std::string> briefing;  // the briefing movie
  std::optional<std::string> action;
  std::optional<std::string> win;
  std::optional<std::string> lose;
  std::optional<std::int32_t> home_cell;
  std::optional<std::int32_t> alt_home_cell;
  std::optional<std::string> theme;
  std::optional<std::int32_t> new_ini_format;
  std::optional<bool> tiberium_growth_enabled;
  std::optional<bool> ice_growth_enabled;
  std::optional<bool> vein_growth_enabled;
  std::optional<bool> tiberium_death_to_visceroid;
  std::optional<bool> train_crate;
  std::optional<bool> truck_crate;
  std::optional<bool> free_radar;
  std::optional<bool> fill_silos;
  std::optional<bool> ignore_global_ai_triggers;
  std::optional<bool> timer_inherit;
  std::optional<NativeF64Bits> carry_over_money;  // at most exactly 1.0
  std::optional<std::int32_t> carry_over_cap;
  std::optional<bool> skip_score;
  std::optional<bool> end_of_game;
  std::optional<bool> one_time_only;
  std::optional<bool> skip_map_select;
  std::optional<std::string> next_scenario;
  std::optional<std::string> alt_next_scenario;
  std::optional<std::string> post_score;
  std::optional<std::string> pre_map_select;

  // Unset next-scenario destinations take the retained section's.
  void resolve_retained_destinations(const BasicSection& retained);

  friend bool operator==(const BasicSection&, const BasicSection&) = default;

  static constexpr std::string_view kSavedName = "BasicSection";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("author", author);
    v.field("intro", intro);
    v.field("briefing", briefing);
    v.field("action", action);
    v.field("win", win);
    v.field("lose", lose);
    v.field("home_cell", home_cell);
    v.field("alt_home_cell", alt_home_cell);
    v.field("theme", theme);
    v.field("new_ini_format", new_ini_format);
    v.field("tiberium_growth_enabled", tiberium_growth_enabled);
    v.field("ice_growth_enabled", ice_growth_enabled);
    v.field("vein_growth_enabled", vein_growth_enabled);
    v.field("tiberium_death_to_visceroid", tiberium_death_to_visceroid);
    v.field("train_crate", train_crate);
    v.field("truck_crate", truck_crate);
    v.field("free_radar", free_radar);
    v.field("fill_silos", fill_silos);
    v.field("ignore_global_ai_triggers", ignore_global_ai_triggers);
    v.field("timer_inherit", timer_inherit);
    v.field("carry_over_money", carry_over_money);
    v.field("carry_over_cap", carry_over_cap);
    v.field("skip_score", skip_score);
    v.field("end_of_game", end_of_game);
    v.field("one_time_only", one_time_only);
    v.field("skip_map_select", skip_map_select);
    v.field("next_scenario", next_scenario);
    v.field("alt_next_scenario", alt_next_scenario);
    v.field("post_score", post_score);
    v.field("pre_map_select", pre_map_select);
  }
};

// Eight three-state scenario switches.
struct SpecialFlagsSection {
  std::optional<bool> mcv_deploy;
  std::optional<bool> initial_veteran;
  std::optional<bool> tiberium_grows;
  std::optional<bool> tiberium_spreads;
  std::optional<bool> destroyable_bridges;
  std::optional<bool> inert;
  std::optional<bool> fog_of_war;
  std::optional<bool> harvester_immune;

  // Fills the unset campaign flags from the base, or the campaign defaults.
  void resolve_campaign_defaults(const std::optional<SpecialFlagsSection>& base);
  // The game mode's setting when set, else the map's flag (unset is true).
  bool effective_destroyable_bridges(std::optional<bool> setting) const;

  friend bool operator==(const SpecialFlagsSection&, const SpecialFlagsSection&) = default;
};

BasicSection parse_basic_section(const rules::ini_parser::IniFile& ini);
SpecialFlagsSection parse_special_flags_section(const rules::ini_parser::IniFile& ini);

// The [Basic] Briefing value scanned from the raw bytes, laid out in lines
// and cut to 2,000 characters; none when there is none. A string-table label
// gives its table text, or none without a table that holds it.
std::optional<std::string> briefing_text(std::span<const std::uint8_t> bytes);
std::optional<std::string> briefing_text_with_csf(std::span<const std::uint8_t> bytes,
                                                  const assets::csf_file::CsfFile* csf);

}  // namespace map::basic
