#pragma once

// The list-processing steps of an outside match client's install reader:
// the table of known game modes, a map's game-mode list expanded through the
// client's aliases, the resource library names of the launch parameters and
// the UTF-8 components of a map path. The reader itself (`ClientInstall`,
// its INI reader and its records) is defined with the client install.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace assets::client_install {

// The install of an outside client program found in a mod folder.
class ClientInstall;

// The lower-case (ASCII) name of each known mode to the client's spelling;
// of names that differ only in ASCII case the last in the client's order
// gives the spelling.
using GameModeTable = std::map<std::string, std::string>;
GameModeTable game_mode_table(std::span<const std::string_view> mode_names);

// Looks a key up in the client INI's "GameModeAliases" section.
using AliasLookup = std::function<std::optional<std::string>(std::string_view key)>;

// A map's "GameModes" value (callers pass "Default" when the key is absent):
// each comma-separated item, trimmed, is replaced by its alias when it has
// one (aliases are not expanded twice); each comma-separated piece of that
// names a known mode or is dropped. Order is kept, duplicates too.
std::vector<std::string> map_game_modes(std::string_view value, const AliasLookup& alias, const GameModeTable& table);

// Takes one launch-parameter token; gives a library name or nothing.
using LibraryNameExtractor = std::function<std::optional<std::string>(std::string_view token)>;

// The launch parameters split at every single space (runs of spaces give
// empty tokens), each token handed to the extractor, the names it gives in
// order.
std::vector<std::string> resource_libraries(std::string_view parameters, const LibraryNameExtractor& extract);

inline constexpr std::string_view kMapPathNotUtf8 = "Client map path is not UTF-8";

// The path's components: the root as "/", "." and ".." as themselves, and
// each other component as its text; an error when one is not UTF-8.
util::Result<std::vector<std::string>> map_path_components(const std::filesystem::path& path);

}  // namespace assets::client_install
