#pragma once

// Kept maps: a map received over the network, copied into the
// downloaded-maps folder under a readable file name when the user keeps it.
// The name comes from the map's logical name and never clashes, in any
// letter case, with a map of the mod, game or downloaded-maps folder; a map
// already held byte for byte is reused instead of written again. Writes are
// whole or nothing and never replace a file; two keeps serialise on an
// exclusive flock of ".keep-map.lock" in the downloaded-maps folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"

namespace map::kept_maps {

inline constexpr std::string_view kKeepLockFileName = ".keep-map.lock";

// The stem of the logical name's last part + ".map". Fails with "invalid
// logical multiplayer map name", or with "received map has no file name"
// for a stem that is empty, starts with '.', ends with ' ' or '.', or holds
// one of < > | ? * ".
util::Result<std::string> kept_map_file_name(std::string_view logical_name);

// The file name, then its stem + "-" + the digest's first 8 characters +
// ".map".
std::pair<std::string, std::string> kept_map_names(std::string_view file_name, std::string_view sha256);

enum class WriteOutcome : std::uint8_t { Written, AlreadyExists };

// Creates the folder with its parents and writes the bytes as a new file;
// an existing file of that name is left as it is.
util::Result<WriteOutcome> write_kept_map(const std::filesystem::path& folder, std::string_view file_name,
                                          std::span<const std::uint8_t> bytes);

// A custom map file found by a scan; its digest is computed on first need.
struct MapCopy {
  std::filesystem::path path;
  // Outer: computed yet; inner: none when the file no longer reads whole.
  std::optional<std::optional<std::string>> sha256;
};

// What a scan of the map folders found.
class KeptMapFiles {
 public:
  // The folders in order; one that cannot be listed adds nothing.
  static KeptMapFiles scan(std::span<const std::filesystem::path> folders);

  // Whether the name, lower-cased, is an entry name or a map stem found.
  bool contains_name(std::string_view name) const;

  // Whether writing this file name would clash with a map found: a file of
  // that name, or a map whose stem is the name's stem, in any case.
  bool clashes(std::string_view file_name) const;

  // A copy with exactly these bytes: its path and file name.
  std::optional<std::pair<std::filesystem::path, std::string>> existing(std::uint64_t size, std::string_view sha256);

 private:
  std::set<std::string> names_;
  std::set<std::string> map_stems_;  // also in names_
  std::map<std::uint64_t, std::vector<MapCopy>> copies_by_size_;
};

// The caller's test of a file name another record already holds.
using NameTaken = std::function<bool(std::string_view file_name)>;

// Keeps the received bytes in `downloaded`, scanning the mod folder (when
// given), the game folder and `downloaded`: an identical copy is returned
// as it is; otherwise the first free one of the two names is written. Fails
// with "invalid received map length" for no bytes or more than a map
// transfer holds, and with "other maps already hold the names {} and its
// alternative" when neither name is free.
util::Result<std::pair<std::filesystem::path, std::string>> keep_received_map_with_names_in(
    const std::optional<std::filesystem::path>& mod_folder, const std::filesystem::path& downloaded,
    const std::filesystem::path& game_folder, std::string_view logical_name, std::span<const std::uint8_t> bytes,
    const NameTaken& name_taken);

}  // namespace map::kept_maps
