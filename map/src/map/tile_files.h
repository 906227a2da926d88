#pragma once

// The terrain tile files a game folder changes: every tile file of the six
// theaters (with its lettered variants) as the installed game supplies it,
// compared with the retail archives' copy, and a SHA-256 digest over exactly
// the differences, so that peers can agree on the terrain they draw.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assets::asset_manager {
class AssetStore;
}

namespace map::tile_files {

// The digest's leading tag; a zero byte follows it.
inline constexpr std::string_view kDigestTag = "TILMARK theater tiles v1";

struct ChangedTiles {
  std::vector<std::string> files;     // labels of the changed files, first-seen order, each once
  std::optional<std::string> digest;  // 64 lowercase hex digits; none when nothing differs
  friend bool operator==(const ChangedTiles&, const ChangedTiles&) = default;
};

// The name and its contiguous lettered variants that `exists` accepts;
// empty when the name itself does not exist.
std::vector<std::string> tile_files(std::string_view name, const std::function<bool(std::string_view)>& exists);

ChangedTiles changed_tiles(const assets::asset_manager::AssetStore& store);

}  // namespace map::tile_files
