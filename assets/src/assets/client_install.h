#pragma once

// The list-processing steps of an outside match client's install reader:
// the table of known game modes, a map's game-mode list expanded through the
// client's aliases, the resource library names of the launch parameters and
// the UTF-8 components of a map path. The reader itself (`ClientInstall`,
// its INI reader and its records) is defined with the client install.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/client_install/resource_dlls.h"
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

namespace assets::client_install {

namespace client_ini {
class ClientIni;
}

// One game mode of the client's multiplayer catalog.
struct ClientMode {
  std::string name;
  std::optional<std::filesystem::path> ini;  // the mode's map-code INI

  friend bool operator==(const ClientMode&, const ClientMode&) = default;
};

// One multiplayer map of the client's catalog.
struct ClientMap {
  std::string path;                // below the client folder, '/'-joined, as stored on disk
  std::vector<std::string> modes;  // mode names, in order, duplicates kept
  std::optional<std::string> description;
  std::optional<std::uint8_t> min_players;
  std::optional<std::uint8_t> max_players;

  friend bool operator==(const ClientMap&, const ClientMap&) = default;
};

struct MultiplayerCatalog {
  std::vector<ClientMode> modes;
  std::vector<ClientMap> maps;
};

// Reads the client's multiplayer catalog inside the canonical root: nothing
// when the default catalog file does not exist; an error drops the whole
// catalog. Unsupported or unusable modes and maps are left out silently.
util::Result<std::optional<MultiplayerCatalog>> read_multiplayer(const std::filesystem::path& root,
                                                                 const client_ini::ClientIni& definitions);

}  // namespace assets::client_install

namespace assets::client_install {

// One mission row of the client's campaign menus.
struct ClientCampaign {
  std::string section;  // the mission's section, the campaign's id
  std::string chapter;
  std::string group;
  std::string description;
  std::string scenario;  // a path below the client folder when loose, else a map name
  std::string final_movie;
  std::int32_t cd = 0;
  bool loose = false;
  bool enabled = true;
  bool no_difficulty = false;
  bool build_off_ally = false;

  // The loose scenario inside the folder, still where and as it was found.
  util::Result<std::filesystem::path> loose_path(const std::filesystem::path& folder) const;

  friend bool operator==(const ClientCampaign&, const ClientCampaign&) = default;
};

}  // namespace assets::client_install

namespace assets::client_install {

// What an outside match client installed in a mod folder offers; immutable
// once read, and every path in it lies inside the folder.
class ClientInstall {
 public:
  struct ReadResult;

  // Reads the client in the folder: no install when the folder has no client
  // or the client has no catalog, and the library policy its launch
  // settings give (AllHosted without a client).
  static util::Result<ReadResult> read_with_resource_dlls(const std::filesystem::path& folder);

  // The first loose campaign whose scenario equals the path ('\' read as
  // '/', ASCII case ignored).
  std::optional<ClientCampaign> loose_campaign(std::string_view path) const;

  std::vector<ClientMap> maps;
  std::vector<ClientMode> modes;
  std::optional<std::vector<ClientCampaign>> campaigns;
  std::optional<std::filesystem::path> splash;
  std::optional<std::filesystem::path> lobby_background;
};

struct ClientInstall::ReadResult {
  std::shared_ptr<const ClientInstall> install;  // null when there is none
  resource_dlls::ResourceDlls dlls;
};

}  // namespace assets::client_install
