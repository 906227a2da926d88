/*
 * Builds the list of skirmish game modes from a roster INI and picks modes out of it. Each section
 * stands for one mode class and each usable row becomes a mode with default dialog settings, which
 * the override INI named in the row may then replace. A missing or unreadable override is logged
 * and leaves the defaults, so the mode stays in the list. The finished list is sorted by id, and
 * the lookups return pointers into the caller's storage, which must outlive them.
 */
#include "skirmish_modes/game_mode.h"

#include <algorithm>
#include <expected>
#include <map>
#include <string>

#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/log.h"

namespace skirmish_modes::game_mode {

namespace {

constexpr std::string_view kTarget = "skirmish_modes::game_mode";
constexpr std::size_t kRowBuffer = 1024;  // 1023 bytes of value

// The dialog settings an override INI gives a row with the native defaults.
struct DialogSettings {
  // These defaults match the ones from_roster_row_native_defaults sets. They have to stay equal,
  // or an override that leaves a key out would change that setting.
  bool wonline_tournament_allowed = true;
  bool wonline_clan_tournament_allowed = true;
  bool allies_allowed = true;
  bool must_ally = false;
};

// Parsed overrides by file name: many rows may name one file, which is
// parsed once.
using OverrideCache = std::map<std::string, util::Result<DialogSettings>, std::less<>>;

util::Result<DialogSettings> read_override(std::span<const std::uint8_t> bytes) {
  const auto ini = rules::ini_parser::IniFile::from_bytes(bytes);
  // The error is returned as a value so that the cache can hold it like a good result.
  if (!ini) return std::unexpected(util::Error(ini.error()));
  const auto& section = ini->section_or_empty("MultiplayerDialogSettings");
  DialogSettings settings;
  settings.wonline_tournament_allowed =
      section.read_bool("QonlineTournamentAllowed", settings.wonline_tournament_allowed);
  settings.wonline_clan_tournament_allowed =
      section.read_bool("QonlineClanTournamentAllowed", settings.wonline_clan_tournament_allowed);
  settings.allies_allowed = section.read_bool("AlliesAllowed", settings.allies_allowed);
  // Has to follow the read of AlliesAllowed: forced alliances are dropped when alliances are not
  // allowed, so MustAlly=yes with AlliesAllowed=no gives false.
  settings.must_ally = section.read_bool("MustAlly", settings.must_ally) && settings.allies_allowed;
  return settings;
}

void apply_override(SkirmishGameMode& mode, const OverrideLoader& loader, OverrideCache& cache) {
  // The loader runs for each row, even when the file is already in the cache; the cache saves only
  // the parsing.
  const auto found = loader(mode.override_file);
  if (!found) {
    util::log::warn(kTarget, "Skirmish MPMode override {} is missing; using native constructor defaults",
                    mode.override_file);
    return;
  }
  util::log::debug(kTarget, "Loading Skirmish MPMode override {} ({} bytes) from {}", mode.override_file,
                   found->bytes.size(), found->source);
  auto cached = cache.find(mode.override_file);
  // Keyed by name alone, so the bytes of the first load decide for later rows too. A failed parse
  // is kept as well: it is not tried again, but each row naming the file logs the warning.
  if (cached == cache.end()) cached = cache.emplace(mode.override_file, read_override(found->bytes)).first;
  if (!cached->second) {
    util::log::warn(kTarget,
                    "Failed to parse Skirmish MPMode override {} from {}; using native constructor defaults: {}",
                    mode.override_file, found->source, cached->second.error());
    return;
  }
  const DialogSettings& settings = *cached->second;
  mode.wonline_tournament_allowed = settings.wonline_tournament_allowed;
  mode.wonline_clan_tournament_allowed = settings.wonline_clan_tournament_allowed;
  mode.allies_allowed = settings.allies_allowed;
  mode.must_ally = settings.must_ally;
}

}  // namespace

std::optional<SkirmishGameMode> SkirmishGameMode::from_roster_row_native_defaults(
    MpModeClass mode_class, std::int32_t id, const rules::ini_parser::IniSection& section, std::string_view key) {
  const auto pieces = section.read_trimmed_list(key, kRowBuffer);
  // A row needs the name key, tooltip key, override file, map filter and random map flag; pieces
  // after the fifth are ignored.
  if (!pieces || pieces->size() < 5) return std::nullopt;
  const auto& p = *pieces;
  // Only the word false, in any case, turns random maps off. Other text, such as "no" or "0",
  // leaves them on.
  return SkirmishGameMode{
      .mode_class = mode_class,
      .id = id,
      .ui_name_key = std::string(p[0]),
      .tooltip_key = std::string(p[1]),
      .override_file = std::string(p[2]),
      .map_filter = std::string(p[3]),
      .random_maps_allowed = !util::ascii::equals_ignore_case(p[4], "false"),
      .allies_allowed = true,
      .must_ally = false,
      .wonline_tournament_allowed = true,
      .wonline_clan_tournament_allowed = true,
  };
}

std::vector<SkirmishGameMode> parse_mpmodes_ini_with_overrides(const rules::ini_parser::IniFile& ini,
                                                               const OverrideLoader& loader) {
  std::vector<SkirmishGameMode> modes;
  OverrideCache cache;
  for (const MpModeClass mode_class : mp_mode_class::kMpModeClasses) {
    const auto* section = ini.section(mp_mode_class::section(mode_class));
    if (section == nullptr) continue;
    for (const std::string_view key : section->keys()) {
      auto mode =
          SkirmishGameMode::from_roster_row_native_defaults(mode_class, rules::ini_value::crt_atoi(key), *section, key);
      // A row with too few pieces is left out without a log line, and its override is not loaded.
      if (!mode) continue;
      apply_override(*mode, loader, cache);
      modes.push_back(std::move(*mode));
    }
  }
  // Stable, so modes that share an id keep the order of their classes and then of their keys.
  // mode_by_id returns the first match and so depends on this order.
  std::ranges::stable_sort(modes, {}, &SkirmishGameMode::id);
  return modes;
}

// The pointer refers to an element of the span, so it dangles once the underlying list is
// destroyed or reallocated.
const SkirmishGameMode* mode_by_id(std::span<const SkirmishGameMode> modes, std::int32_t id) {
  const auto found = std::ranges::find(modes, id, &SkirmishGameMode::id);
  return found == modes.end() ? nullptr : &*found;
}

// Id 1 wins if it is an open battle; otherwise the first open battle in list order is taken. If id
// 1 is of another class and ids 2 and 5 are open battles, a sorted list gives 2. Null means there
// is no open battle at all, and callers must allow for it.
const SkirmishGameMode* default_skirmish_mode(std::span<const SkirmishGameMode> modes) {
  const SkirmishGameMode* first = mode_by_id(modes, 1);
  if (first != nullptr && mp_mode_class::is_open_battle(first->mode_class)) return first;
  const auto found = std::ranges::find_if(
      modes, [](const SkirmishGameMode& mode) { return mp_mode_class::is_open_battle(mode.mode_class); });
  return found == modes.end() ? nullptr : &*found;
}

}  // namespace skirmish_modes::game_mode
