#pragma once

// Logical map names: map names that mean the same file on every machine and
// file system, as peers, replays, saved games and campaign manifests carry
// them. Folder parts are separated by '/' or '\'.

#include <expected>
#include <string_view>

#include "util/error.h"

namespace map::logical_name {

inline constexpr std::size_t kMaxLogicalNameLength = 1024;

// 1 to 1,024 bytes of valid UTF-8; no control character (below U+0020, or
// U+007F to U+009F) and no ':'; no part empty, "." or ".."; and no part whose
// base (before its first '.', trailing white space removed, ASCII upper-cased)
// is a reserved device name: CON, PRN, AUX, NUL, CONIN$, CONOUT$, or COM or
// LPT followed by one digit 0-9 or one of the superscripts one to three.
bool is_logical_name(std::string_view text);

// Fails with "invalid logical multiplayer map name" for a text that is not a
// logical map name.
std::expected<void, util::Error> validate_network_map_name(std::string_view text);

}  // namespace map::logical_name
