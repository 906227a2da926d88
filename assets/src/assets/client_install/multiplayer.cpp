/*
 * Reads the client's multiplayer catalog into the modes and maps that can be offered. The
 * [GameModes] pass has to come first, because the modes it keeps form the table that each map's
 * own mode list is resolved against in the [MultiMaps] pass. Both passes use `unsupported` to
 * leave out entries with keys that cannot be honoured, and the map pass uses `player_count` for
 * its limits. Entries that fail these tests or lack a file they need are left out quietly, but a
 * refused path or an unreadable catalog fails the whole read.
 */
#include "assets/client_install/multiplayer.h"

#include <set>
#include <string>

#include "assets/client_install.h"
#include "assets/client_install/client_paths.h"
#include "util/ascii.h"

namespace assets::client_install {
namespace multiplayer {
namespace {

// Any text in one of these rules the section out, even "0" or "no".
constexpr std::string_view kNonEmptyKeys[] = {
    "ForcedOptions",
    "ForcedSpawnIniOptions",
    "BaseSection",
    "AllowedStartingLocations",
    "DisallowedPlayerSides",
    "DisallowedHumanPlayerSides",
    "DisallowedComputerPlayerSides",
    "RandomizedMapCodeIniNames",
    "ExtraIniName",
    "MinPlayersOverride",
    "MaxPlayersOverride",
    "CoopDifficultyLevel",
    "Bases",
};
// These rule the section out when switched on; "0", "no", "false" and an empty value are fine.
constexpr std::string_view kEnabledKeys[] = {"MultiplayerOnly",      "ClientMultiplayerOnly",     "HumanPlayersOnly",
                                             "IsCoopMission",        "ForceRandomStartLocations", "ForceNoTeams",
                                             "UseDifficultyDropDown"};
// For these, "-1" means not set, the same as an empty value.
constexpr std::string_view kSetValueKeys[] = {"Credits", "UnitCount", "NeutralColor", "SpecialColor"};

}  // namespace

bool unsupported(const client_ini::ClientIni& catalog, std::string_view section, bool game_mode) {
  auto non_empty = [&](std::string_view key) {
    const auto value = catalog.value(section, key);
    return value && !value->empty();
  };
  for (std::string_view key : kNonEmptyKeys) {
    if (non_empty(key)) return true;
  }
  for (std::string_view key : kEnabledKeys) {
    if (catalog.enabled(section, key)) return true;
  }
  for (std::string_view key : kSetValueKeys) {
    const auto value = catalog.value(section, key);
    if (value && !value->empty() && *value != "-1") return true;
  }
  if (game_mode) {
    // On a map this key is no reason to drop it here; read_multiplayer weighs it against the map's
    // minimum.
    if (catalog.enabled(section, "EnforceMinPlayers")) return true;
    // The forced options of a mode sit in a section of their own: for "Battle" it is
    // [BattleForcedSpawnIniOptions]. One entry there is enough, whatever its value.
    return !catalog.entries(std::string(section) + "ForcedSpawnIniOptions").empty();
  }
  // A map with its own INI is ruled out, while for a mode the same key is followed by read_mode.
  return non_empty("CustomIniPath");
}

// The first key that is present decides, even when its value is bad; later keys are not tried as a
// substitute.
PlayerCount player_count(const client_ini::ClientIni& catalog, std::string_view section,
                         std::span<const std::string_view, 3> keys) {
  for (std::string_view key : keys) {
    const auto value = catalog.value(section, key);
    if (!value) continue;
    std::string_view digits = *value;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // An empty value or a lone '+' is Invalid and not Missing, so it drops the map instead of
    // leaving the limit open.
    if (digits.empty()) return {PlayerCount::State::Invalid, 0};
    unsigned count = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return {PlayerCount::State::Invalid, 0};
      count = count * 10 + static_cast<unsigned>(c - '0');
      // Tested after each digit, so `count` is at most 2559 here and cannot overflow however long
      // the text is. "256" becomes 25, then 256, and is refused.
      if (count > 255) return {PlayerCount::State::Invalid, 0};
    }
    return {PlayerCount::State::Count, static_cast<std::uint8_t>(count)};
  }
  return {};
}

}  // namespace multiplayer

namespace {

// The extension is put behind a map's name to form a path, so separators and dots must not get in
// through it.
bool plain_extension(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

constexpr std::string_view kMapCode = "INI/Map Code/";

// The mode's map-code INI, or nothing when the mode is dropped; `keep` says
// whether a mode without one stays.
util::Result<std::optional<ClientMode>> read_mode(const std::filesystem::path& root,
                                                  const client_ini::ClientIni& catalog, std::string_view name) {
  ClientMode mode{std::string(name), std::nullopt};
  const auto custom = catalog.value(name, "CustomIniPath");
  if (custom && !custom->empty()) {
    // CustomIniPath comes before the map-code folder and is taken relative to the client's root.
    TILMARK_TRY(const auto found, client_paths::resolve_file(root, *custom));
    if (found) {
      mode.ini = *found;
      return mode;
    }
    TILMARK_TRY(const auto parts, client_paths::path_parts(*custom));
    // A missing file directly in INI gets a second chance in the map-code folder: "INI/Foo.ini" is
    // then looked for as "INI/Map Code/Foo.ini". Any other missing path drops the mode.
    if (parts.size() != 2 || !util::ascii::equals_ignore_case(parts[0], "INI")) return std::nullopt;
    TILMARK_TRY(const auto beside, client_paths::resolve_file(root, std::string(kMapCode) + parts[1]));
    if (!beside) return std::nullopt;
    mode.ini = *beside;
    return mode;
  }
  const auto named = catalog.value(name, "MapCodeIniName");
  const bool given = named && !named->empty();
  // Without a MapCodeIniName the mode's own name is used, so "Battle" looks for "Battle.ini". That
  // file may be missing and the mode stays without an INI, but a file named by the catalog must
  // exist.
  const std::string file = given ? std::string(*named) : std::string(name) + ".ini";
  TILMARK_TRY_VOID(client_paths::path_parts(file));
  TILMARK_TRY(const auto found, client_paths::resolve_file(root, std::string(kMapCode) + file));
  if (found) {
    mode.ini = *found;
  } else if (given) {
    return std::nullopt;
  }
  return mode;
}

}  // namespace

util::Result<std::optional<MultiplayerCatalog>> read_multiplayer(const std::filesystem::path& root,
                                                                 const client_ini::ClientIni& definitions) {
  const auto configured = definitions.value("Settings", "MPMapsPath");
  const bool custom_path = configured && !configured->empty();
  const std::string_view path = custom_path ? *configured : std::string_view("INI/MPMaps.ini");
  TILMARK_TRY(const auto file, client_paths::resolve_file(root, path));
  if (!file) {
    // The default catalog may be absent, which means no multiplayer. One that the definitions name
    // has to be there.
    if (!custom_path) return std::nullopt;
    return util::fail("Client map catalog is unavailable: {}", path);
  }
  TILMARK_TRY(const client_ini::ClientIni catalog, client_ini::ClientIni::read(*file));
  const std::string_view extension = definitions.value("Settings", "MapFileExtension").value_or("map");
  if (!plain_extension(extension)) return util::fail("[Settings] MapFileExtension must be a plain file extension");

  MultiplayerCatalog result;
  std::set<std::string> seen;
  for (const auto& [key, name] : catalog.entries("GameModes")) {
    if (name.empty() || multiplayer::unsupported(catalog, name, true)) continue;
    // Mode names are compared in lower case and the first one listed wins. The name is noted
    // before read_mode runs, so a mode dropped there is not tried again under a second entry.
    if (!seen.insert(util::ascii::lowercase(name)).second) continue;
    TILMARK_TRY(std::optional<ClientMode> mode, read_mode(root, catalog, name));
    if (mode) result.modes.push_back(std::move(*mode));
  }

  std::vector<std::string_view> mode_names;
  // The views point into the names in result.modes, so the list must be complete by now: adding a
  // mode could move the names.
  for (const ClientMode& mode : result.modes) mode_names.push_back(mode.name);
  const GameModeTable table = game_mode_table(mode_names);
  const AliasLookup alias = [&](std::string_view item) -> std::optional<std::string> {
    const auto value = catalog.value("GameModeAliases", item);
    return value ? std::optional<std::string>(*value) : std::nullopt;
  };
  // In order of preference, as player_count stops at the first key present.
  static constexpr std::string_view kMinKeys[] = {"ClientMinPlayer", "MinPlayers", "MinPlayer"};
  static constexpr std::string_view kMaxKeys[] = {"ClientMaxPlayer", "MaxPlayers", "MaxPlayer"};
  using multiplayer::PlayerCount;
  for (const auto& [key, name] : catalog.entries("MultiMaps")) {
    if (name.empty() || multiplayer::unsupported(catalog, name, false)) continue;
    TILMARK_TRY(const auto map_file, client_paths::resolve_file(root, name + "." + std::string(extension)));
    if (!map_file) continue;
    ClientMap map;
    // A map without the GameModes key belongs to "Default". One that ends up with none of the kept
    // modes is left out below.
    map.modes = map_game_modes(catalog.value(name, "GameModes").value_or("Default"), alias, table);
    if (map.modes.empty()) continue;
    const PlayerCount least = multiplayer::player_count(catalog, name, kMinKeys);
    const PlayerCount most = multiplayer::player_count(catalog, name, kMaxKeys);
    // A bad number drops the map, while a missing one just leaves that limit unset.
    if (least.state == PlayerCount::State::Invalid || most.state == PlayerCount::State::Invalid) continue;
    if (least.state == PlayerCount::State::Count) map.min_players = least.count;
    if (most.state == PlayerCount::State::Count) map.max_players = most.count;
    if (map.min_players && map.max_players && *map.max_players < *map.min_players) continue;
    // With an enforced minimum, a map stays only when that minimum is known and below 3: 2 passes,
    // 3 or no minimum does not.
    if (catalog.enabled(name, "EnforceMinPlayers") && !(map.min_players && *map.min_players < 3)) continue;
    // Taken from the file found, so the path has the spelling on disk and not the catalog's.
    TILMARK_TRY(map.path, client_paths::relative_file_name(root, *map_file));
    const auto description = catalog.value(name, "Description");
    if (description && !description->empty()) map.description = std::string(*description);
    result.maps.push_back(std::move(map));
  }
  return result;
}

}  // namespace assets::client_install
