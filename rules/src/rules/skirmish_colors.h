#pragma once

// The lobby colours of multiplayer and skirmish matches: the eight retail
// colours, then up to 22 further colours chosen from the colour schemes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/color_scheme.h"
#include "rules/ini_parser.h"
#include "util/error.h"

namespace rules::skirmish_colors {

inline constexpr std::size_t kMaxExtraColors = 22;

// The scheme indices of priorities 0 to 8.
inline constexpr std::array<std::int32_t, 9> kRetailSchemeIndices{3, 11, 21, 29, 13, 25, 17, 15, 5};

// The built-in colour INI ("Colors" and "SkirmishColors"), parsed once.
const ini_parser::IniFile& builtin_colors_ini();

// The names a [SkirmishColors] section lists, in key order; keys whose name
// (at most 63 characters, trimmed) is empty are skipped.
std::vector<std::string> listed_names(const ini_parser::IniSection& section);

struct SkirmishColorMode {
  bool unlimited = false;
  std::array<std::uint8_t, kMaxExtraColors> extra_entries{};
  std::uint8_t extra_count = 0;

  // May append built-in colours to `schemes` (when it has at least 15).
  static SkirmishColorMode from_ini(const ini_parser::IniFile& rules,
                                    std::vector<color_scheme::ColorSchemeEntry>& schemes);

  // 0 to 7, then 9 to 8 + extra_count.
  std::vector<std::int32_t> lobby_priorities() const;
  bool is_lobby_priority(std::int32_t priority) const;
  std::size_t lobby_color_count() const { return 8 + extra_count; }
  std::int32_t entry_for_priority(std::int32_t priority) const;
  std::int32_t scheme_index_for_priority(std::int32_t priority) const;

  friend bool operator==(const SkirmishColorMode&, const SkirmishColorMode&) = default;
};

// {"unlimited": bool, "extra_entries": [22 numbers], "extra_count": number}.
std::string to_json(const SkirmishColorMode& mode);
// Refuses a count above 22 and an entry list of another length.
util::Result<SkirmishColorMode> from_json(std::string_view text);

}  // namespace rules::skirmish_colors
