/*
 * Turns the modes INI of an asset store into a checked list of game modes, or into an error that
 * says which stage failed. The store path picks the file name, fetches and parses the bytes, then
 * hands over to the function for parsed INIs, which applies overrides, filters for an outside
 * client and rejects an empty result. Callers that already hold a parsed INI can enter at that
 * second stage. The error type renders itself in two ways, as a sentence and as a dump of its
 * fields.
 */
#include "skirmish_modes/roster.h"

#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/log.h"

namespace skirmish_modes::roster {

namespace {

constexpr std::string_view kTarget = "skirmish_modes::roster";

}  // namespace

std::string SkirmishModeLoadError::message() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, MissingRoster>) {
          return fmt::format("{} is missing from the configured archive stack", e.name);
        } else if constexpr (std::is_same_v<T, InvalidRoster>) {
          return fmt::format("{} from {} could not be parsed: {}", e.name, e.archive, e.message);
        } else {
          // Reached by EmptyRoster through elimination. A further kind with the same two fields
          // would compile here and get this text, so give it a branch of its own.
          return fmt::format("{} from {} did not contain any usable mode rows", e.name, e.archive);
        }
      },
      value);
}

std::string SkirmishModeLoadError::debug() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, MissingRoster>) {
          // Doubled braces print as single ones, and {:?} quotes and escapes the strings.
          return fmt::format("MissingRoster {{ name: {:?} }}", e.name);
        } else if constexpr (std::is_same_v<T, InvalidRoster>) {
          return fmt::format("InvalidRoster {{ name: {:?}, archive: {:?}, message: {:?} }}", e.name, e.archive,
                             e.message);
        } else {
          return fmt::format("EmptyRoster {{ name: {:?}, archive: {:?} }}", e.name, e.archive);
        }
      },
      value);
}

std::string modes_ini_name(const assets::asset_manager::AssetStore& store) {
  if (const auto& room = store.room_inis()) {
    // A bound room whose pack yields no gameplay roots falls through to the store's own roots,
    // just as if no room were bound.
    if (const auto roots = room->gameplay_roots()) return roots->modes;
  }
  return store.ini_roots().modes;
}

std::expected<std::vector<SkirmishGameMode>, SkirmishModeLoadError> skirmish_modes_from_assets(
    const assets::asset_manager::AssetStore& store) {
  const std::string name = modes_ini_name(store);
  const auto found = store.get_with_source(name);
  if (!found) return std::unexpected(SkirmishModeLoadError(SkirmishModeLoadError::MissingRoster{name}));
  const std::span<const std::uint8_t> bytes = found->first;
  util::log::info(kTarget, "Loading {} ({} bytes) from {}", name, bytes.size(), found->second);
  const auto ini = rules::ini_parser::IniFile::from_bytes(bytes);
  if (!ini)
    return std::unexpected(
        SkirmishModeLoadError(SkirmishModeLoadError::InvalidRoster{name, found->second, ini.error().message()}));
  return skirmish_modes_from_selected_ini(store, *ini, found->second);
}

std::expected<std::vector<SkirmishGameMode>, SkirmishModeLoadError> skirmish_modes_from_selected_ini(
    const assets::asset_manager::AssetStore& store, const rules::ini_parser::IniFile& ini, std::string_view source) {
  // The lambda captures the store by reference and passes on borrowed bytes, which is enough
  // because the loader is used within this call.
  const game_mode::OverrideLoader loader = [&store](std::string_view name) -> std::optional<game_mode::OverrideFile> {
    const auto found = store.resolve_ref(name);
    if (!found) return std::nullopt;
    return game_mode::OverrideFile{found->bytes, found->source};
  };
  std::vector<SkirmishGameMode> modes = game_mode::parse_mpmodes_ini_with_overrides(ini, loader);
  // This runs before the empty check, so a client whose maps list none of the modes also ends in
  // EmptyRoster.
  if (const auto& client = store.client_install()) keep_client_modes(modes, *client);
  if (modes.empty())
    return std::unexpected(
        SkirmishModeLoadError(SkirmishModeLoadError::EmptyRoster{modes_ini_name(store), std::string(source)}));
  return modes;
}

void keep_client_modes(std::vector<SkirmishGameMode>& modes, const assets::client_install::ClientInstall& client) {
  const auto listed = [&client](std::string_view filter) {
    return std::ranges::any_of(client.maps, [filter](const assets::client_install::ClientMap& map) {
      return std::ranges::any_of(
          map.modes, [filter](const std::string& mode) { return util::ascii::equals_ignore_case(mode, filter); });
    });
  };
  // Both conditions must hold: a Siege mode goes even if a map lists its filter, and a client
  // without maps leaves nothing. erase_if keeps the remaining order, so a list sorted by id stays
  // sorted.
  std::erase_if(modes, [&](const SkirmishGameMode& mode) {
    return !mp_mode_class::is_open_battle(mode.mode_class) || !listed(mode.map_filter);
  });
  for (SkirmishGameMode& mode : modes) mode.random_maps_allowed = false;
}

}  // namespace skirmish_modes::roster
