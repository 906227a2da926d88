#pragma once

// The maps the skirmish and multiplayer setup screens offer: one record per
// map with what its menu entry shows, where it was listed from, the game
// modes it declares and its player limits, and the rules by which a record
// is offered with a game mode. A catalog is a plain list of records.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/preview.h"
#include "map/scenario_menu.h"
#include "map/waypoints.h"
#include "skirmish_modes/game_mode.h"

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::skirmish_scenarios {

// Where a record was listed from; `text` is carried by LoosePkt, LooseMdo,
// LooseMap and Online and empty otherwise.
struct ScenarioRecordSource {
  enum class Kind : std::uint8_t {
    ArchivedCatalog,
    LoosePkt,
    LooseMdo,
    LooseMap,
    ArchivedMap,
    ClientMap,
    BuiltInMap,
    Online,
  };
  Kind kind = Kind::ArchivedCatalog;
  std::string text;

  friend bool operator==(const ScenarioRecordSource&, const ScenarioRecordSource&) = default;
};

// What a PKT catalog entry sets on its record.
struct PktEntryFields {
  std::string display_name;
  std::vector<std::string> game_modes;
  std::optional<std::uint8_t> min_players;
  std::optional<std::uint8_t> max_players;
};

// The file name of the random-map entry.
inline constexpr std::string_view kRandomMapFileName = "RandMap.Sed";

struct SkirmishScenarioRecord {
  std::optional<ScenarioRecordSource> source;
  std::string file_name;
  std::string display_name;
  std::optional<std::string> author;
  std::optional<preview::DecodedPreview> preview;
  std::vector<waypoints::Waypoint> multiplayer_start_waypoints;
  std::int32_t player_capacity = 0;
  std::optional<preview::PreviewSourceBounds> preview_source_bounds;
  std::vector<std::string> game_modes;  // empty: "standard" only
  std::optional<std::string> description_key;
  std::size_t catalog_index = 0;
  std::optional<std::uint8_t> min_players;
  std::optional<std::uint8_t> max_players;
  bool official = false;
  bool random_map = false;

  static SkirmishScenarioRecord concrete_from_ini(std::size_t catalog_index, std::optional<ScenarioRecordSource> source,
                                                  std::string_view file_name, const rules::ini_parser::IniFile& ini);
  // A PKT entry's record: its name and modes, limits 2 and 4 unless it
  // gives them, always official.
  static SkirmishScenarioRecord pkt_from_ini(std::size_t catalog_index, std::optional<ScenarioRecordSource> source,
                                             std::string_view file_name, const rules::ini_parser::IniFile& ini,
                                             PktEntryFields fields);
  // The source follows the file name's extension (pkt, mdo, map/mdm/mpr).
  static SkirmishScenarioRecord from_map_menu_entry(std::size_t catalog_index, scenario_menu::MapMenuEntry entry);
  scenario_menu::MapMenuEntry to_map_menu_entry() const;
  bool is_online() const { return source && source->kind == ScenarioRecordSource::Kind::Online; }

  friend bool operator==(const SkirmishScenarioRecord&, const SkirmishScenarioRecord&) = default;
};

bool record_matches_mode(const SkirmishScenarioRecord& record, const skirmish_modes::game_mode::SkirmishGameMode& mode);
// With `official_only`, unofficial records are refused.
bool is_valid_map(const SkirmishScenarioRecord& record, const skirmish_modes::game_mode::SkirmishGameMode& mode,
                  bool official_only);
// The positions of the records offered with the mode, in list order.
std::vector<std::size_t> filter_records_for_mode(const std::vector<SkirmishScenarioRecord>& records,
                                                 const skirmish_modes::game_mode::SkirmishGameMode& mode,
                                                 bool official_only);
// Updates the first random-map entry, or appends one; returns its position.
std::size_t upsert_random_map_sentinel(std::vector<SkirmishScenarioRecord>& records, std::string_view display_name,
                                       std::int32_t player_capacity);

}  // namespace map::skirmish_scenarios
