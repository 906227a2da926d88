/*
 * Builds the list of skirmish maps a player can choose from. The main function appends to one
 * record vector in a fixed order: the archived catalog, loose PKT files, loose MDO archives, loose
 * map files and, for the stock game, a fallback. The order matters, because the loose map step
 * skips file names that are already listed. A mod with a client install is listed from that
 * install instead. Titles of PKT entries pass through finish_pkt_title, and relabel_records
 * repeats that step from the stored string key when the string table changes.
 */
#include "map/scenario_sources.h"

#include <algorithm>
#include <map>
#include <set>

#include "assets/asset_manager/asset_store.h"
#include "assets/asset_manager/loose_assets.h"
#include "assets/csf_file.h"
#include "map/installed.h"
#include "map/map_file.h"
#include "map/map_lookup.h"
#include "skirmish_modes/roster.h"
#include "util/ascii.h"
#include "util/case_insensitive_path.h"
#include "util/config.h"
#include "util/du2_launch.h"
#include "util/log.h"
#include "util/native_string.h"
#include "util/safe_path.h"
#include "util/utf8.h"

namespace map::scenario_sources {

namespace {

constexpr std::string_view kTarget = "map::scenario_sources";

using assets::asset_manager::AssetStore;
using rules::ini_parser::IniFile;
using Kind = ScenarioRecordSource::Kind;

// The INI roots in force: a bound room pack's, else the store's own.
util::ini_roots::IniRoots roots_in_force(const AssetStore& assets) {
  // A room pack that has no gameplay roots of its own leaves the store's in force.
  if (const auto& room = assets.room_inis())
    if (auto roots = room->gameplay_roots()) return std::move(*roots);
  return assets.ini_roots();
}

// The names end up as text in records, so a file whose name is not valid UTF-8 gives nothing and
// the listings skip it.
std::optional<std::string> utf8_file_name(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  if (name.empty() || !util::utf8::is_valid(name)) return std::nullopt;
  return name;
}

// The result has no dot: "Map.MPR" gives "mpr". A name such as ".mpr" has no extension by the
// rules of std::filesystem.
std::optional<std::string> lowercase_extension(std::string_view name) {
  const std::filesystem::path path(name);
  if (!path.has_extension()) return std::nullopt;
  return util::ascii::lowercase(path.extension().native().substr(1));
}

std::optional<IniFile> parse_bytes(std::span<const std::uint8_t> bytes) {
  auto ini = IniFile::from_bytes(bytes);
  if (!ini) return std::nullopt;
  return std::move(*ini);
}

// The first `count` characters of UTF-8 text (bytes when it is not UTF-8).
std::string first_characters(std::string_view text, std::size_t count) {
  if (!util::utf8::is_valid(text)) return std::string(text.substr(0, std::min(count, text.size())));
  std::size_t at = 0;
  // Each round takes one lead byte and then its continuation bytes, those of the form 10xxxxxx, so
  // a character is never split. Two characters of "né" are three bytes.
  for (std::size_t taken = 0; at < text.size() && taken < count; ++taken) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

// A value outside 0 to 255 becomes no limit rather than wrapping: 300 gives nothing, not 44. The
// title suffix, which needs both limits, is then left out too.
std::optional<std::uint8_t> byte_limit(std::int32_t value) {
  if (value < 0 || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// Compares the spelling of the paths without asking the file system, so "maps" and "./maps" count
// as different folders.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) { return a.compare(b) == 0; }

// A PKT entry's map, looked for as a loose file of the mod or game folder
// first.
MapIniFinder loose_then_archived(const std::filesystem::path& game_folder, const AssetStore& assets) {
  // The finder holds references to the folder and the store, so it must not outlive either. It is
  // meant to be passed straight into append_pkt_records.
  return [&game_folder, &assets](std::string_view file_name) -> std::optional<IniFile> {
    // The name comes from the catalog: it names a file of these folders only.
    if (!util::safe_path::is_safe_component(file_name)) return archived_map_ini(assets, file_name);
    // When the lookup finds no file, the plain path in the game folder is still tried; a file that
    // cannot be read leads on to the archives.
    const auto path = map_lookup::game_folder_file_in(map_lookup::store_mod_folder(assets), game_folder, file_name)
                          .value_or(game_folder / file_name);
    if (auto ini = map_lookup::read_map_ini_for_metadata(path)) return ini;
    return archived_map_ini(assets, file_name);
  };
}

// For catalogs that come out of an archive: their maps are sought in the store and not among loose
// files. The store is held by reference here as well.
MapIniFinder archived_only(const AssetStore& assets) {
  return [&assets](std::string_view file_name) { return archived_map_ini(assets, file_name); };
}

// The order is a ranking: append_loose_maps uses the index as priority, so the mod folder at 1
// beats the game folder at 0.
std::vector<std::filesystem::path> listed_folders(const std::filesystem::path& game_folder, const AssetStore& assets) {
  std::vector<std::filesystem::path> folders = {game_folder};
  if (auto mod = map_lookup::store_mod_folder(assets)) folders.push_back(std::move(*mod));
  return folders;
}

util::Result<std::vector<std::filesystem::path>> list_folders(std::span<const std::filesystem::path> folders) {
  auto listing = util::case_insensitive_path::native_listing_over(folders);
  if (!listing) return std::unexpected(util::Error(listing.error()));
  return std::move(*listing);
}

util::Result<std::vector<SkirmishScenarioRecord>> client_records(const AssetStore& assets) {
  const auto roster = skirmish_modes::roster::skirmish_modes_from_assets(assets);
  if (!roster) return std::unexpected(util::Error(roster.error()));
  // The mod folder and the client install are both used without a test; the caller enters here
  // only when both are set.
  const std::filesystem::path mod = assets.mod_folder()->path();
  std::vector<SkirmishScenarioRecord> records;
  for (const auto& client_map : assets.client_install()->maps) {
    // A map is offered when at least one of its modes matches the map filter of a mode in the
    // roster, whatever the letter case.
    const bool offered = std::ranges::any_of(*roster, [&](const auto& mode) {
      return std::ranges::any_of(client_map.modes, [&](const std::string& name) {
        return util::ascii::equals_ignore_case(name, mode.map_filter);
      });
    });
    if (!offered) continue;
    const auto ini = map_lookup::read_map_ini_for_metadata(mod / client_map.path);
    if (!ini) continue;
    auto record = SkirmishScenarioRecord::concrete_from_ini(records.size(), ScenarioRecordSource{Kind::ClientMap, {}},
                                                            client_map.path, *ini);
    // What the client install says about a map replaces what was read from the map's own INI.
    if (client_map.description) record.display_name = *client_map.description;
    record.game_modes = client_map.modes;
    record.min_players = client_map.min_players;
    record.max_players = client_map.max_players;
    // The limit can lower the capacity but not raise it: a limit of 4 cuts a capacity of 8 to 4,
    // while a limit of 8 leaves a capacity of 4 alone.
    if (client_map.max_players && *client_map.max_players <= record.player_capacity)
      record.player_capacity = *client_map.max_players;
    records.push_back(std::move(record));
  }
  return records;
}

// Step of the loose map files: the game and mod folders' .mdm and .mpr
// maps, then the downloaded maps, each name once; a loose map of a listed
// folder shadows a same-named one of a lower folder or of the downloads.
util::Result<void> append_loose_maps(std::vector<SkirmishScenarioRecord>& records,
                                     std::span<const std::filesystem::path> folders, const AssetStore& assets) {
  TILMARK_TRY(const auto listing, list_folders(folders));
  // The rank of the listed folder that holds the file directly, or nothing for a path from
  // elsewhere, such as a downloaded map.
  const auto position_of = [&](const std::filesystem::path& path) -> std::optional<int> {
    for (std::size_t i = 0; i < folders.size(); ++i)
      if (same_folder(path.parent_path(), folders[i])) return static_cast<int>(i);
    return std::nullopt;
  };
  // Keeps the highest folder rank seen for each lowercase name. It is filled from the whole
  // listing before a candidate is judged, so the order of the listing does not decide which copy
  // wins.
  std::map<std::string, std::optional<int>> remembered;
  const auto remember = [&](const std::string& key, std::optional<int> position) {
    auto [it, inserted] = remembered.try_emplace(key, position);
    if (!inserted && position && (!it->second || *it->second <= *position)) it->second = position;
  };
  for (const auto& path : listing) {
    const auto name = utf8_file_name(path);
    if (!name || !map_lookup::is_loose_map_name(*name)) continue;
    const auto position = position_of(path);
    remember(util::ascii::lowercase(*name), position);
    remember(util::ascii::lowercase(path.stem().native()), position);
  }

  constexpr std::string_view kListedExtensions[] = {"mdm", "mpr"};
  auto candidates = loose_files_with_extensions(listing, kListedExtensions);
  // Downloads are optional: a folder that cannot be listed is logged and passed over, while a
  // failed listing of the game or mod folders ends the whole call. Plain .map files are taken from
  // here but not from those folders.
  if (const auto downloaded = map_lookup::downloaded_maps_dir(); downloaded && util::file_system::exists(*downloaded)) {
    auto listed = util::case_insensitive_path::native_listing(*downloaded);
    if (!listed) {
      util::log::warn(kTarget, "Could not list {}: {}", downloaded->string(), listed.error().message());
    } else {
      constexpr std::string_view kDownloadedExtensions[] = {"map", "mdm", "mpr"};
      for (auto& found : loose_files_with_extensions(*listed, kDownloadedExtensions))
        candidates.push_back(std::move(found));
    }
  }

  // Seeded with the maps of the catalog steps, so a loose file does not add a second record for a
  // name they already listed.
  std::set<std::string> known;
  for (const auto& record : records) known.insert(util::ascii::lowercase(record.file_name));
  for (const auto& [path, name] : candidates) {
    const std::string lower = util::ascii::lowercase(name);
    // With city.mpr in both folders the remembered rank is 1, so the game folder's copy at 0 is
    // skipped, as is a downloaded copy, which has no rank.
    if (const auto it = remembered.find(lower); it != remembered.end() && it->second) {
      const auto position = position_of(path);
      if (!position || *position < *it->second) continue;
    }
    // The name is claimed before the file is read, so a file that yields no record still keeps
    // later ones of the same name out.
    if (!known.insert(lower).second) continue;
    if (auto record = loose_map_record(path, name, records.size(), &assets)) records.push_back(std::move(*record));
  }
  return {};
}

util::Result<void> append_stock_fallback(std::vector<SkirmishScenarioRecord>& records,
                                         const std::filesystem::path& game_folder, const AssetStore& assets) {
  std::optional<SkirmishScenarioRecord> held;
  // When the loose copy of this one map is all that was found, it is set aside so that the list
  // counts as empty and the folder is searched. It returns in the loop below unless the search has
  // listed the same name.
  if (records.size() == 1 && util::ascii::equals_ignore_case(records.front().file_name, installed::kArcticMapName) &&
      records.front().source && records.front().source->kind == Kind::LooseMap) {
    held = std::move(records.front());
    records.clear();
  }
  if (records.empty()) {
    TILMARK_TRY(auto entries, list_available_maps_in(game_folder, &assets));
    for (auto& entry : entries)
      records.push_back(SkirmishScenarioRecord::from_map_menu_entry(records.size(), std::move(entry)));
  }
  // Makes sure both named maps are present: a listed one is left as it is, a held one is put back,
  // and otherwise the map is loaded and recorded with the kind of place it came from. One that
  // does not load is passed over.
  for (const std::string_view name : {map_lookup::kBuiltInMapName, installed::kArcticMapName}) {
    if (std::ranges::any_of(
            records, [&](const auto& record) { return util::ascii::equals_ignore_case(record.file_name, name); }))
      continue;
    if (held && util::ascii::equals_ignore_case(held->file_name, name)) {
      records.push_back(std::move(*held));
      held.reset();
      continue;
    }
    const auto loaded = map_lookup::load_map_ini_by_name_or_path_with_assets(game_folder, name, assets);
    if (!loaded) continue;
    std::optional<ScenarioRecordSource> source;
    if (std::holds_alternative<source::LoadedMapSource::Loose>(loaded->source.value)) {
      source = ScenarioRecordSource{Kind::LooseMap, std::string(name)};
    } else if (std::holds_alternative<source::LoadedMapSource::Mix>(loaded->source.value)) {
      source = ScenarioRecordSource{Kind::ArchivedMap, {}};
    } else if (std::holds_alternative<source::LoadedMapSource::Bundled>(loaded->source.value)) {
      source = ScenarioRecordSource{Kind::BuiltInMap, {}};
    } else {
      // A map from another kind of source gets no record.
      continue;
    }
    records.push_back(SkirmishScenarioRecord::concrete_from_ini(records.size(), std::move(source), name, loaded->ini));
  }
  return {};
}

}  // namespace

util::Result<std::vector<SkirmishScenarioRecord>> list_skirmish_scenario_records_with_assets(
    const std::filesystem::path& game_folder, AssetStore& assets, const assets::csf_file::CsfFile* strings) {
  // The client install is the full list here; none of the steps below run.
  if (assets.mod_folder() && assets.client_install()) return client_records(assets);

  std::vector<SkirmishScenarioRecord> records;
  const auto roots = roots_in_force(assets);
  const bool base_game = util::du2_launch::enabled();
  const auto folders = listed_folders(game_folder, assets);

  // A catalog that is missing or does not parse adds nothing and is not an error.
  if (const auto bytes = assets.get_ref(roots.map_catalog))
    if (const auto pkt = parse_bytes(*bytes))
      append_pkt_records(records, *pkt, ScenarioRecordSource{Kind::ArchivedCatalog, {}}, strings,
                         archived_only(assets));

  constexpr std::string_view kPkt[] = {"pkt"};
  {
    TILMARK_TRY(const auto listing, list_folders(folders));
    for (const auto& [path, name] : loose_files_with_extensions(listing, kPkt)) {
      // The catalog of the roots was already handled through the store above, so a loose file of
      // that name is not read again. The missions catalog is left out as well.
      if (util::ascii::equals_ignore_case(name, kMissionsCatalogName) ||
          util::ascii::equals_ignore_case(name, roots.map_catalog))
        continue;
      const auto pkt = map_lookup::read_map_ini_for_metadata(path);
      if (!pkt) continue;
      // Maps named by a loose PKT may lie beside it as loose files, so those are tried before the
      // archives.
      append_pkt_records(records, *pkt, ScenarioRecordSource{Kind::LoosePkt, name}, strings,
                         loose_then_archived(game_folder, assets));
    }
  }

  if (!base_game) {
    constexpr std::string_view kMdo[] = {"mdo"};
    TILMARK_TRY(const auto listing, list_folders(folders));
    for (const auto& [path, name] : loose_files_with_extensions(listing, kMdo)) {
      if (util::ascii::equals_ignore_case(name, kMissionsArchiveName)) continue;
      // The archive must be registered before the lookups below, which find its PKT and maps
      // through the store. This changes the store, which is why the function takes it as
      // non-const. An archive that fails or is not accepted is skipped.
      const auto registered = assets.register_loose_mdo_archive(path);
      if (!registered || !*registered) continue;
      // The catalog shares the archive's name: "Pack.mdo" is expected to hold "Pack.PKT".
      const std::string pkt_name = std::filesystem::path(name).replace_extension("PKT").native();
      const auto bytes = assets.get_ref(pkt_name);
      if (!bytes) continue;
      const auto pkt = parse_bytes(*bytes);
      if (!pkt) continue;
      append_pkt_records(records, *pkt, ScenarioRecordSource{Kind::LooseMdo, name}, strings, archived_only(assets));
    }
  }

  // Runs after the catalog steps because it checks names against the records they made.
  TILMARK_TRY_VOID(append_loose_maps(records, folders, assets));

  // Only the stock game gets the fallback: a mod, other INI roots or a base game launch may end
  // with an empty list.
  if (!assets.mod_folder() && roots.is_stock() && !base_game)
    TILMARK_TRY_VOID(append_stock_fallback(records, game_folder, assets));
  return records;
}

util::Result<std::vector<scenario_menu::MapMenuEntry>> list_available_maps(const AssetStore& assets) {
  auto config = util::config::GameConfig::load();
  if (!config) return std::unexpected(std::move(config.error()).context("load the game configuration"));
  return list_available_maps_in(config->paths.du2_dir, &assets);
}

util::Result<std::vector<scenario_menu::MapMenuEntry>> list_available_maps_in(const std::filesystem::path& folder,
                                                                              const AssetStore* assets) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return std::unexpected(util::Error(util::IoError::from_error_code(error)));
  std::vector<std::filesystem::path> listing;
  // A folder that cannot be opened is an error, but a failure during the walk only ends it, and
  // the files found so far are kept.
  for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(error)) {
    if (error) break;
    listing.push_back(it->path());
  }
  std::vector<scenario_menu::MapMenuEntry> entries;
  for (const auto& [path, name] : loose_files_with_extensions(listing, map_lookup::kMapExtensions)) {
    // An .mpr file must pass the multiplayer checks of loose_map_record or it is left out. Files
    // of the other extensions are listed even when unreadable, with the file name as title.
    if (lowercase_extension(name) == "mpr") {
      if (auto record = loose_map_record(path, name, entries.size(), assets))
        entries.push_back(record->to_map_menu_entry());
      continue;
    }
    if (const auto ini = map_lookup::read_map_ini_for_metadata(path)) {
      entries.push_back(scenario_menu::read_map_menu_entry_from_ini(*ini, name));
    } else {
      scenario_menu::MapMenuEntry entry;
      entry.file_name = name;
      entry.display_name = name;
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::optional<SkirmishScenarioRecord> loose_map_record(const std::filesystem::path& path, std::string_view name,
                                                       std::size_t catalog_index, const AssetStore* assets) {
  const auto extension = lowercase_extension(path.filename().native());
  std::optional<IniFile> ini;
  if (extension == "mpr") {
    // The effective reading is used only when the caller has a store; the store itself is not
    // passed on.
    ini = assets != nullptr ? map_lookup::read_effective_loose_map_ini(path)
                            : map_lookup::read_map_ini_for_metadata(path);
    // A missing MultiplayerOnly key reads as true, so only a map that sets it to false is turned
    // down here.
    if (!ini || !ini->section("Basic") || !ini->section("Map") ||
        !ini->section_or_empty("Basic").read_bool("MultiplayerOnly", true))
      return std::nullopt;
  } else {
    ini = map_lookup::read_map_ini_for_metadata(path);
    if (!ini) return std::nullopt;
  }
  return SkirmishScenarioRecord::concrete_from_ini(
      catalog_index, ScenarioRecordSource{Kind::LooseMap, std::string(name)}, utf8_file_name(path).value_or(""), *ini);
}

void append_pkt_records(std::vector<SkirmishScenarioRecord>& records, const IniFile& pkt,
                        const ScenarioRecordSource& source, const assets::csf_file::CsfFile* strings,
                        const MapIniFinder& find_map_ini) {
  const auto* multi = pkt.section("MultiMaps");
  if (multi == nullptr) return;
  // Each value of [MultiMaps] names both a section of the PKT and a map file: "city01" leads to
  // [city01] and "city01.MAP". The keys themselves do not matter.
  for (std::string_view key : multi->keys()) {
    const auto map_name = multi->read_name(key, 64);
    if (!map_name || map_name->empty()) continue;
    const std::string file_name = std::string(*map_name) + ".MAP";
    const auto ini = find_map_ini(file_name);
    // An entry whose map cannot be found or read is dropped, so each record has an INI behind it.
    if (!ini) continue;
    // An entry without its own section is still listed, with the default limits of 2 and 4 and a
    // title taken from the map.
    const auto& entry = pkt.section_or_empty(*map_name);
    auto title = pkt_display_name(pkt, *map_name, strings);
    skirmish_scenarios::PktEntryFields fields;
    fields.display_name = title ? title->name : display_name_from_basic_or_file(*ini, file_name);
    if (const auto modes = entry.read_trimmed_list("GameMode", 1023))
      for (std::string_view mode : *modes) fields.game_modes.emplace_back(mode);
    fields.min_players = byte_limit(entry.read_int("MinPlayers", 2));
    fields.max_players = byte_limit(entry.read_int("MaxPlayers", 4));
    // Copied first, because fields is moved away on the next line and the title is needed after
    // that.
    std::string display_name = fields.display_name;
    auto record = SkirmishScenarioRecord::pkt_from_ini(records.size(), source, file_name, *ini, std::move(fields));
    if (title) record.description_key = std::move(title->description_key);
    finish_pkt_title(record, display_name);
    records.push_back(std::move(record));
  }
}

std::optional<PktDisplayName> pkt_display_name(const IniFile& pkt, std::string_view map_name,
                                               const assets::csf_file::CsfFile* strings) {
  const auto* section = pkt.section(map_name);
  if (section == nullptr) return std::nullopt;
  // Literal text wins over a string key. It comes back without a key, so relabel_records leaves
  // such a title alone.
  if (section->get("DescriptionText")) {
    const std::string text = section->read_string("DescriptionText", "", 44);
    return PktDisplayName{std::string(util::native_string::decode_widened_utf8(text).view()), std::nullopt};
  }
  if (section->get("Description")) {
    std::string key = section->read_string("Description", "", 1024);
    std::optional<std::string_view> text;
    if (strings != nullptr) text = strings->get(key);
    // The key itself serves as the title when the table is absent or lacks it. It is returned in
    // both cases so that the title can be looked up again later.
    return PktDisplayName{text ? std::string(*text) : key, key};
  }
  return std::nullopt;
}

void finish_pkt_title(SkirmishScenarioRecord& record, std::string_view title) {
  // Only maps from loose MDO archives show their player counts: limits 2 and 4 add " (2-4)", and 2
  // and 2 add " (2)".
  if (record.source && record.source->kind == Kind::LooseMdo && record.min_players && record.max_players) {
    std::string full(title);
    if (*record.min_players == *record.max_players) {
      full += " (" + std::to_string(*record.min_players) + ")";
    } else {
      full += " (" + std::to_string(*record.min_players) + "-" + std::to_string(*record.max_players) + ")";
    }
    // The cut comes after the suffix is added, so a long title loses its player count first.
    record.display_name = first_characters(full, kPktTitleLength);
    return;
  }
  record.display_name = std::string(title);
}

// A map that is absent and one that does not parse look the same to the caller, which drops the
// entry.
std::optional<IniFile> archived_map_ini(const AssetStore& assets, std::string_view file_name) {
  const auto bytes = assets.get_ref(file_name);
  if (!bytes) return std::nullopt;
  auto ini = map_file::ini_from_file_bytes(*bytes);
  if (!ini) return std::nullopt;
  return std::move(*ini);
}

std::string display_name_from_basic_or_file(const IniFile& ini, std::string_view file_name) {
  const auto* basic = ini.section("Basic");
  // Trimming serves only to detect a blank name; the name is returned with its spaces.
  if (basic != nullptr)
    if (const auto name = basic->get("Name"); name && !util::ascii::trim(*name).empty()) return std::string(*name);
  return std::string(file_name);
}

void relabel_records(std::vector<SkirmishScenarioRecord>& records, const assets::csf_file::CsfFile* strings) {
  for (auto& record : records) {
    if (!record.description_key) continue;
    std::optional<std::string_view> text;
    if (strings != nullptr) text = strings->get(*record.description_key);
    // Starts again from the table's text, not from the shown title, so the player count is not
    // appended twice.
    const std::string title(text.value_or(*record.description_key));
    finish_pkt_title(record, title);
  }
}

// Keeps the order of the listing. The extensions must be given in lowercase without a dot, since
// they are compared with the lowercased one of each file.
std::vector<std::pair<std::filesystem::path, std::string>> loose_files_with_extensions(
    std::span<const std::filesystem::path> listing, std::span<const std::string_view> extensions) {
  std::vector<std::pair<std::filesystem::path, std::string>> out;
  for (const auto& path : listing) {
    auto name = utf8_file_name(path);
    if (!name) continue;
    const auto extension = lowercase_extension(*name);
    if (!extension || std::ranges::find(extensions, *extension) == extensions.end()) continue;
    if (!assets::asset_manager::retail_enumerated_file(path)) continue;
    out.emplace_back(path, std::move(*name));
  }
  return out;
}

}  // namespace map::scenario_sources
