#pragma once

// The extension modules a map may carry: the rules module in
// [TilmWasmRulesPack] and the interface module in [TilmWasmUIPack], each the
// base64 (strict) of an LZO chunk stream on numbered lines, described by
// [TilmWasm]: Api (major.minor, 1.0 supported) and the exact module sizes
// RulesSize and UISize (1 to 8 MiB). Failures are messages for the caller;
// nothing is logged.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser/file.h"

namespace map::ext_module_pack {

inline constexpr std::uint32_t kApiMajor = 1;
inline constexpr std::uint32_t kApiMinor = 0;
inline constexpr std::uint32_t kMaxModuleSize = 8'388'608;

using ModuleBytes = util::Result<std::optional<std::vector<std::uint8_t>>>;

// The module of the pack section with the size key; none when the map has
// no such section.
ModuleBytes read(const rules::ini_parser::IniFile& ini, std::string_view pack_section, std::string_view size_key);

ModuleBytes rules_module(const rules::ini_parser::IniFile& ini);
ModuleBytes ui_module(const rules::ini_parser::IniFile& ini);

// Accepts an Api text of 1.0 (each part digits with an optional "+").
util::Result<> check_api(std::string_view text);

}  // namespace map::ext_module_pack
