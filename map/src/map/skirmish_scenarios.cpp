/*
 * Builds scenario records from parsed map INIs, PKT entries and menu entries, and decides which of
 * them a game mode offers. The INI and menu-entry builders share take_entry for the fields a menu
 * entry shows, and a PKT record starts as a plain INI record whose name, modes and limits are then
 * replaced. Selection runs from filter_records_for_mode through is_valid_map to
 * record_matches_mode, which reads the modes and the random-map flag the builders left on the
 * record. The random map is a single flagged record in the same list, updated in place when it
 * already exists.
 */
#include "map/skirmish_scenarios.h"

#include <algorithm>

#include "rules/ini_parser/file.h"
#include "util/ascii.h"

namespace map::skirmish_scenarios {

namespace {

using Kind = ScenarioRecordSource::Kind;

// Values outside 0 to 255 count as no limit, so the -1 read for a missing key gives none, and so
// does 300, which the cast would otherwise turn into 44.
std::optional<std::uint8_t> player_limit(std::int32_t value) {
  if (value < 0 || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// Leaves the source, modes, limits, catalog index and flags alone; each builder sets those itself.
void take_entry(SkirmishScenarioRecord& record, scenario_menu::MapMenuEntry entry) {
  record.file_name = std::move(entry.file_name);
  record.display_name = std::move(entry.display_name);
  record.author = std::move(entry.author);
  record.preview = std::move(entry.preview);
  record.multiplayer_start_waypoints = std::move(entry.multiplayer_start_waypoints);
  record.player_capacity = entry.player_capacity;
  record.preview_source_bounds = std::move(entry.preview_source_bounds);
}

// The last dot decides and case is ignored, so "a.b.MAP" is a loose map, while the returned text
// keeps the name as written. A name with no dot, or with nothing after it, has no source.
std::optional<ScenarioRecordSource> source_of_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string extension(file_name.substr(dot + 1));
  std::ranges::transform(extension, extension.begin(), util::ascii::to_lower);
  const std::string text(file_name);
  if (extension == "pkt") return ScenarioRecordSource{Kind::LoosePkt, text};
  if (extension == "mdo") return ScenarioRecordSource{Kind::LooseMdo, text};
  if (extension == "map" || extension == "mdm" || extension == "mpr") return ScenarioRecordSource{Kind::LooseMap, text};
  return std::nullopt;
}

}  // namespace

SkirmishScenarioRecord SkirmishScenarioRecord::concrete_from_ini(std::size_t catalog_index,
                                                                 std::optional<ScenarioRecordSource> source,
                                                                 std::string_view file_name,
                                                                 const rules::ini_parser::IniFile& ini) {
  SkirmishScenarioRecord record;
  take_entry(record, scenario_menu::read_map_menu_entry_from_ini(ini, file_name));
  const auto& basic = ini.section_or_empty("Basic");
  // Without the key the list stays empty, which record_matches_mode takes as "standard" only.
  if (const auto modes = basic.read_trimmed_list("GameMode", 256))
    for (std::string_view mode : *modes) record.game_modes.emplace_back(mode);
  record.min_players = player_limit(basic.read_int("MinPlayers", -1));
  record.max_players = player_limit(basic.read_int("MaxPlayers", -1));
  record.official = basic.read_bool("Official", false);
  record.catalog_index = catalog_index;
  record.source = std::move(source);
  return record;
}

SkirmishScenarioRecord SkirmishScenarioRecord::pkt_from_ini(std::size_t catalog_index,
                                                            std::optional<ScenarioRecordSource> source,
                                                            std::string_view file_name,
                                                            const rules::ini_parser::IniFile& ini,
                                                            PktEntryFields fields) {
  SkirmishScenarioRecord record = concrete_from_ini(catalog_index, std::move(source), file_name, ini);
  // The PKT entry wins over the map's own [Basic] values even where it is silent: a map with
  // MaxPlayers=8 whose entry gives no limit ends at 4, and an entry with no modes leaves the
  // record with none.
  record.display_name = std::move(fields.display_name);
  record.game_modes = std::move(fields.game_modes);
  record.min_players = fields.min_players.value_or(2);
  record.max_players = fields.max_players.value_or(4);
  record.official = true;
  return record;
}

SkirmishScenarioRecord SkirmishScenarioRecord::from_map_menu_entry(std::size_t catalog_index,
                                                                   scenario_menu::MapMenuEntry entry) {
  SkirmishScenarioRecord record;
  // Has to come before take_entry, which moves the file name out of the entry.
  record.source = source_of_extension(entry.file_name);
  take_entry(record, std::move(entry));
  // A menu entry carries no modes, limits or official flag, so such a record matches only the
  // "standard" filter and is refused when official_only is set.
  record.catalog_index = catalog_index;
  return record;
}

scenario_menu::MapMenuEntry SkirmishScenarioRecord::to_map_menu_entry() const {
  return {file_name,       display_name,         author, preview, multiplayer_start_waypoints,
          player_capacity, preview_source_bounds};
}

bool record_matches_mode(const SkirmishScenarioRecord& record,
                         const skirmish_modes::game_mode::SkirmishGameMode& mode) {
  // Tested first because the random-map record has no modes and would otherwise be offered as a
  // standard map.
  if (record.random_map) return mode.random_maps_allowed;
  if (record.game_modes.empty()) return mode.map_filter == "standard";
  // Client maps compare mode names without regard to case; for records of other sources the case
  // must match exactly.
  if (record.source && record.source->kind == Kind::ClientMap)
    return std::ranges::any_of(record.game_modes, [&](const std::string& name) {
      return util::ascii::equals_ignore_case(name, mode.map_filter);
    });
  return std::ranges::find(record.game_modes, mode.map_filter) != record.game_modes.end();
}

bool is_valid_map(const SkirmishScenarioRecord& record, const skirmish_modes::game_mode::SkirmishGameMode& mode,
                  bool official_only) {
  if (official_only && !record.official) return false;
  return record_matches_mode(record, mode);
}

// The results index into `records`, so they hold only until that list is reordered or shortened.
std::vector<std::size_t> filter_records_for_mode(const std::vector<SkirmishScenarioRecord>& records,
                                                 const skirmish_modes::game_mode::SkirmishGameMode& mode,
                                                 bool official_only) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (is_valid_map(records[i], mode, official_only)) out.push_back(i);
  return out;
}

std::size_t upsert_random_map_sentinel(std::vector<SkirmishScenarioRecord>& records, std::string_view display_name,
                                       std::int32_t player_capacity) {
  // Resets what a previous setup may have left, but not the author, preview, description key or
  // catalog index of an existing record.
  auto set = [&](SkirmishScenarioRecord& record) {
    record.display_name = std::string(display_name);
    record.file_name = std::string(kRandomMapFileName);
    record.source.reset();
    record.multiplayer_start_waypoints.clear();
    record.game_modes.clear();
    record.preview_source_bounds.reset();
    record.player_capacity = player_capacity;
    record.min_players = 2;
    record.max_players = 120;
    record.official = true;
  };
  const auto it = std::ranges::find_if(records, [](const SkirmishScenarioRecord& r) { return r.random_map; });
  if (it != records.end()) {
    set(*it);
    return static_cast<std::size_t>(it - records.begin());
  }
  SkirmishScenarioRecord record;
  set(record);
  // Taken before the push, so it equals the new record's position: with three records already
  // listed, both the index and the returned position are 3.
  record.catalog_index = records.size();
  record.random_map = true;
  records.push_back(std::move(record));
  return records.size() - 1;
}

}  // namespace map::skirmish_scenarios
