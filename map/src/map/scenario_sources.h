#pragma once

// The skirmish scenario catalog: every map the setup screens can offer,
// listed from the map catalog in the archives, loose PKT catalogs, loose
// MDO archives with their PKT, loose map files of the game and mod folders,
// the downloaded-maps folder and the built-in maps; with an outside client
// installed, from its multiplayer catalog instead. Each record's catalog
// index is the list's length when it was built. A missing or unreadable
// catalog, map or archive is left out without a message; only a folder that
// cannot be listed or a roster that cannot be loaded fails the catalog.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/scenario_menu.h"
#include "map/skirmish_scenarios.h"
#include "rules/ini_parser/file.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
}  // namespace assets::asset_manager
namespace assets::csf_file {
class CsfFile;
}  // namespace assets::csf_file

namespace map::scenario_sources {

using skirmish_scenarios::ScenarioRecordSource;
using skirmish_scenarios::SkirmishScenarioRecord;

inline constexpr std::string_view kMissionsCatalogName = "MISSIONSMD.PKT";
inline constexpr std::string_view kMissionsArchiveName = "MISSIONS.MDO";
// The longest PKT title kept, in characters.
inline constexpr std::size_t kPktTitleLength = 43;

// The catalog. Registers the loose MDO archives it lists with the store.
util::Result<std::vector<SkirmishScenarioRecord>> list_skirmish_scenario_records_with_assets(
    const std::filesystem::path& game_folder, assets::asset_manager::AssetStore& assets,
    const assets::csf_file::CsfFile* strings);

// The game folder's map files (that of the game configuration) as menu
// entries; a configuration that cannot be loaded is an error.
util::Result<std::vector<scenario_menu::MapMenuEntry>> list_available_maps(
    const assets::asset_manager::AssetStore& assets);

// The folder's map files as menu entries, in the order the system lists them.
util::Result<std::vector<scenario_menu::MapMenuEntry>> list_available_maps_in(
    const std::filesystem::path& folder, const assets::asset_manager::AssetStore* assets);

// The record of one loose map file; none when it cannot be read, or for an
// .mpr file that is not a multiplayer map.
std::optional<SkirmishScenarioRecord> loose_map_record(const std::filesystem::path& path, std::string_view name,
                                                       std::size_t catalog_index,
                                                       const assets::asset_manager::AssetStore* assets);

// The INI of a PKT entry's map, by its file name.
using MapIniFinder = std::function<std::optional<rules::ini_parser::IniFile>(std::string_view file_name)>;

// One record per [MultiMaps] entry whose map is found and parses.
void append_pkt_records(std::vector<SkirmishScenarioRecord>& records, const rules::ini_parser::IniFile& pkt,
                        const ScenarioRecordSource& source, const assets::csf_file::CsfFile* strings,
                        const MapIniFinder& find_map_ini);

// A PKT entry's title and, when it came from a string-table key, the key.
struct PktDisplayName {
  std::string name;
  std::optional<std::string> description_key;
};
std::optional<PktDisplayName> pkt_display_name(const rules::ini_parser::IniFile& pkt, std::string_view map_name,
                                               const assets::csf_file::CsfFile* strings);

// Sets the display name: a loose MDO entry with both player limits gets
// " (min)" or " (min-max)" appended, the whole cut to kPktTitleLength.
void finish_pkt_title(SkirmishScenarioRecord& record, std::string_view title);

// The file as the store finds it, parsed as a map INI.
std::optional<rules::ini_parser::IniFile> archived_map_ini(const assets::asset_manager::AssetStore& assets,
                                                           std::string_view file_name);

// The [Basic] name unless it is empty or white space, else the file name.
std::string display_name_from_basic_or_file(const rules::ini_parser::IniFile& ini, std::string_view file_name);

// Renames the records that carry a description key, from the table (or the
// key itself when the table lacks it).
void relabel_records(std::vector<SkirmishScenarioRecord>& records, const assets::csf_file::CsfFile* strings);

// The listed game files with a UTF-8 name whose extension is one of
// `extensions` (ASCII case ignored), as (path, file name), in listing order.
std::vector<std::pair<std::filesystem::path, std::string>> loose_files_with_extensions(
    std::span<const std::filesystem::path> listing, std::span<const std::string_view> extensions);

}  // namespace map::scenario_sources
