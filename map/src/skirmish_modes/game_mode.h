#pragma once

// The multiplayer game modes of the modes INI: one row per key of a class
// section ("name key, tooltip key, override INI, map filter, random maps"),
// each with the dialog settings of its override INI, sorted by id.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser/file.h"
#include "skirmish_modes/mp_mode_class.h"

namespace skirmish_modes::game_mode {

using mp_mode_class::MpModeClass;

// One roster row; a plain value.
struct SkirmishGameMode {
  MpModeClass mode_class = MpModeClass::Battle;
  std::int32_t id = 0;
  std::string ui_name_key;
  std::string tooltip_key;
  std::string override_file;
  std::string map_filter;  // the game-mode name maps must list
  bool random_maps_allowed = true;
  bool allies_allowed = true;
  bool must_ally = false;
  bool wonline_tournament_allowed = true;
  bool wonline_clan_tournament_allowed = true;

  // The row of `key` in the class's section with the native defaults;
  // nothing for an absent or empty value or fewer than five pieces.
  static std::optional<SkirmishGameMode> from_roster_row_native_defaults(MpModeClass mode_class, std::int32_t id,
                                                                         const rules::ini_parser::IniSection& section,
                                                                         std::string_view key);

  friend bool operator==(const SkirmishGameMode&, const SkirmishGameMode&) = default;
};

// A file the override loader found, borrowed for the call, and the name of
// the source that holds it.
struct OverrideFile {
  std::span<const std::uint8_t> bytes;
  std::string_view source;
};
using OverrideLoader = std::function<std::optional<OverrideFile>(std::string_view name)>;

// Every usable row, class by class in index order and keys in file order,
// with its override applied, stably sorted by id. Never fails: a missing or
// unreadable override keeps the row's defaults (logged).
std::vector<SkirmishGameMode> parse_mpmodes_ini_with_overrides(const rules::ini_parser::IniFile& ini,
                                                               const OverrideLoader& loader);

// The first mode with the id.
const SkirmishGameMode* mode_by_id(std::span<const SkirmishGameMode> modes, std::int32_t id);

// Mode 1 when it is a Battle or FreeForAll mode, else the first such mode.
const SkirmishGameMode* default_skirmish_mode(std::span<const SkirmishGameMode> modes);

}  // namespace skirmish_modes::game_mode
